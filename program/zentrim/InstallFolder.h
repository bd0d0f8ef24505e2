// SPDX-License-Identifier: GPL-3.0-or-later
// Where Zentrim finds the files of its installation: the default bitstreams under examples/ and
// the user guide.
#pragma once

#include <string>

namespace zentrim {

// The folder the settings name as "InstallDir"; when they name none (a package cannot write a
// user's settings), the data folder installed with the program, ending in "/".
std::string InstallFolder(const std::string& storedInstallDir);

// The data folder installed with the program (<prefix>/share/ryn7712/ beside <prefix>/bin).
std::string DataFolder();

// The user guide in an installation folder.
std::string GuidePath(const std::string& installDir);

}  // namespace zentrim
