// SPDX-License-Identifier: GPL-3.0-or-later
// Captures what the process writes on standard error while it is alive (C streams and plain
// writes alike) by pointing descriptor 2 at a file of its own.
#pragma once

#include <cstdio>
#include <string>

namespace ryntest {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops the capture (once) and returns what was written.
    std::string Text();

private:
    int m_nSavedFd = -1;
    std::FILE* m_pFile = nullptr;
    std::string m_sText;
};

}  // namespace ryntest
