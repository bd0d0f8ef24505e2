// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ryntest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix) {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        const char* named = std::getenv("TMPDIR");
        throw std::runtime_error("cannot make the scratch folder " + std::string(prefix) +
                                 "-XXXXXX: no temporary directory" +
                                 (named != nullptr ? " at " + std::string(named) : "") + ": " +
                                 error.message());
    }
    const std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes its tries into the pattern, so the message takes the pattern as asked.
    std::string made = pattern;
    if (::mkdtemp(made.data()) == nullptr) {
        throw std::runtime_error("cannot make the scratch folder " + pattern + ": " +
                                 std::strerror(errno));
    }
    m_path = made;
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    fs::remove_all(m_path, error);
    if (error) {
        // A destructor cannot fail the test; a folder left behind is at least said.
        std::fprintf(stderr, "scratch folder %s left behind: %s\n", m_path.c_str(),
                     error.message().c_str());
    }
}

}  // namespace ryntest
