// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DriverSearch.h"

#include <cstdlib>

namespace {

// Below the module library's folder; the install rules use the same names
// (cmake/InstallLayout.cmake).
constexpr const char* kRemoteDriverFolder = "rynfpga/remote/";
constexpr const char* kSimDriverFolder = "rynfpga/sim/";

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

std::vector<std::string> DriverSearchFolders(const std::string& libraryFolder,
                                             DriverSearch search) {
    std::vector<std::string> folders;
    if (const char* path = std::getenv("RYN_DRIVER_PATH"); IsSet(path)) {
        std::string folder = path;
        if (folder.back() != '/') {
            folder += '/';
        }
        folders.push_back(folder);
    }
    if (search == DriverSearch::kModuleLibrary && IsSet(std::getenv("RYN_REMOTE"))) {
        folders.push_back(libraryFolder + kRemoteDriverFolder);
    }
    folders.emplace_back();
    folders.push_back(libraryFolder + kSimDriverFolder);
    return folders;
}

ryn::platform::LibraryHandle LoadDriverLibrary(const char* name, DriverSearch search) {
    const std::string binaryFolder =
        ryn::platform::DirectoryOfBinary(reinterpret_cast<const void*>(&LoadDriverLibrary));
    std::vector<std::string> folders = DriverSearchFolders(binaryFolder, search);
    if (search == DriverSearch::kBoardsHere) {
        // ryn-server is a program: installed, the library folder lies on the way from the
        // programs' folder to it; in the build tree programs and library share one folder.
        folders.push_back(binaryFolder + RYN_BIN_TO_LIB "/" + kSimDriverFolder);
    }
    return ryn::platform::LoadLibraryFromFolders(name, folders);
}
