// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLibrary.h"

namespace ryntest {

std::string BinaryDir() {
    // RYN_BIN_DIR is a string literal given at build time, joined here with the slash.
    return RYN_BIN_DIR "/";
}

std::string SimDriverDir() {
    return BinaryDir() + "rynfpga/sim/";
}

ModuleLibrary::ModuleLibrary(const std::string& path)
    : m_hLibrary(ryn::platform::LoadLibraryByName(path.c_str())) {
    // A failed load throws at once, so no object ever holds a null handle.
    if (m_hLibrary == nullptr) {
        throw std::runtime_error("cannot load " + path);
    }
}

ModuleLibrary::~ModuleLibrary() {
    ryn::platform::UnloadLibrary(m_hLibrary);
}

ModuleLibrary& BuiltLibrary() {
    // Loaded on the first call and unloaded at program exit.
    static ModuleLibrary library;
    return library;
}

}  // namespace ryntest
