// SPDX-License-Identifier: LGPL-2.1-or-later
// A C stream that is closed on every path out of the scope that opened it.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Closes the stream now and tells whether everything written to it reached the file.
[[nodiscard]] inline bool CloseChecked(UniqueFile& file) {
    std::FILE* stream = file.release();
    if (stream == nullptr) {
        return true;
    }
    const bool writeFailed = std::ferror(stream) != 0;
    return std::fclose(stream) == 0 && !writeFailed;
}
