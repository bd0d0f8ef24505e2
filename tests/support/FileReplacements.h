// SPDX-License-Identifier: GPL-3.0-or-later
// Counts how often a file is written the way the settings store writes it: a new file renamed over
// the old one. The kernel reports every such rename as it happens (inotify), so the count is of
// real writes, whoever made them.
#pragma once

#include <string>

namespace ryntest {

class FileReplacements {
public:
    // Starts watching the file's folder; the folder must exist.
    explicit FileReplacements(const std::string& path);
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // The renames onto the file since the last call (or since watching started).
    int Take();

private:
    int m_fd = -1;
    std::string m_name;
};

}  // namespace ryntest
