// SPDX-License-Identifier: GPL-3.0-or-later
// A whole file mapped read-only into memory: captures of any size are read in place, and the
// pages see only what they touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ryn::analysis {

class MappedFile {
public:
    // Throws CaptureFileError naming the file and the system's reason. `wholeSoon`: the caller
    // reads every byte at once (text), so the pages are read in ahead rather than faulted in
    // one at a time.
    explicit MappedFile(const std::string& path, bool wholeSoon = false);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace ryn::analysis
