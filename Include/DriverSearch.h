// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the module library looks for the carrier driver libraries, in this order:
//   1. the folder that RYN_DRIVER_PATH names;
//   2. when RYN_REMOTE is set, the network driver's private folder (<library
//   folder>/rynfpga/remote);
//   3. the system's library search path, where a vendor's drivers are installed;
//   4. the simulated drivers' private folder (<library folder>/rynfpga/sim), last.
// The first folder that holds a driver's file is the one it is loaded from.
#pragma once

#include <string>
#include <vector>

#include "Library.h"

// Who searches: the module library, or ryn-server, which serves the boards beside it and so never
// takes the network driver's folder (RYN_REMOTE may be set in its environment for other reasons).
enum class DriverSearch { kModuleLibrary, kBoardsHere };

// The folders in search order, each ending in "/"; "" stands for the system's library path.
// libraryFolder is the folder of the module library itself.
std::vector<std::string> DriverSearchFolders(const std::string& libraryFolder,
                                             DriverSearch search = DriverSearch::kModuleLibrary);

// Loads a carrier driver library ("RynDrv.dll") from the search folders of the binary that
// contains this code.
ryn::platform::LibraryHandle LoadDriverLibrary(const char* name,
                                               DriverSearch search = DriverSearch::kModuleLibrary);

// The export that marks a network carrier driver.
inline constexpr const char* kRemoteDriverMark = "RynRemoteDriver";
