// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading shared libraries by the names this system knows them by ("RynDrv.dll"), resolving their
// exports, and unloading them.
#pragma once

#include <string>
#include <vector>

namespace ryn::platform {

using LibraryHandle = void*;

// This platform's file name for a library name: "RynDrv.dll" -> "libRynDrv.so". Names that are
// already paths or platform file names are kept.
std::string LibraryFileName(const std::string& name);
// The runtime file of a library with an ABI version: ("RynFPGA.dll", "2") -> "libRynFPGA.so.2",
// which a program needs without the development files' unversioned link.
std::string LibraryFileName(const std::string& name, const std::string& abiVersion);

// Loads a library, looking first in the directory of the binary that contains this code (the
// library or program that asks), then in the system's order. Null on failure; LastError() then
// tells why.
LibraryHandle LoadLibraryByName(const char* name);
// Loads a library from the first of the folders (each ending in "/") that holds its file; "" in
// the list stands for the system's library search path. A file that is there but does not load
// ends the search: a broken driver is reported, never silently replaced by one found later.
// Null on failure; LastError() then tells why (ENOENT when no folder holds the file).
LibraryHandle LoadLibraryFromFolders(const char* name, const std::vector<std::string>& folders);
// The system's own words for the calling thread's last failed load (which file, which missing
// dependency or symbol), or "" after none.
std::string LastLoadFailure();

// The export's address, or null when the library has no such export.
void* ResolveExport(LibraryHandle library, const char* name);

template <typename Fn>
Fn ResolveFunction(LibraryHandle library, const char* name) {
    return reinterpret_cast<Fn>(ResolveExport(library, name));
}

void UnloadLibrary(LibraryHandle library);

// Directory of the binary that contains the given address, with a trailing slash, or "".
std::string DirectoryOfBinary(const void* address);

}  // namespace ryn::platform
