// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch directory for the benchmarks' files, removed when the program ends. It lives in memory
// (/dev/shm) where there is one, so that the figures measure the code and not the disk; set
// RYN_BENCH_DIR to measure on another file system.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace rynbench {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (BaseDir() / "ryn-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    static std::filesystem::path BaseDir() {
        if (const char* chosen = std::getenv("RYN_BENCH_DIR")) {
            return chosen;
        }
        if (std::filesystem::is_directory("/dev/shm")) {
            return "/dev/shm";
        }
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path m_path;
};

// One scratch directory per benchmark program.
inline const ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

}  // namespace rynbench
