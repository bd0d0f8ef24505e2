// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallFolder.h"

#include <filesystem>

#include "Library.h"

namespace zentrim {

std::string DataFolder() {
    // The way from the programs' folder to the data folder, as installed (RYN_BIN_TO_DATA).
    const std::filesystem::path program =
        ryn::platform::DirectoryOfBinary(reinterpret_cast<const void*>(&DataFolder));
    std::string folder = (program / RYN_BIN_TO_DATA).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string InstallFolder(const std::string& storedInstallDir) {
    return storedInstallDir.empty() ? DataFolder() : storedInstallDir;
}

std::string GuidePath(const std::string& installDir) {
    const bool slash = !installDir.empty() && installDir.back() == '/';
    return installDir + (slash ? "" : "/") + "Ryn7712.html";
}

}  // namespace zentrim
