// SPDX-License-Identifier: GPL-3.0-or-later
#include "StderrCapture.h"

#include <unistd.h>

namespace ryntest {

StderrCapture::StderrCapture() {
    // Flushed first so output buffered earlier reaches the real standard error, not the capture.
    std::fflush(stderr);
    m_pFile = std::tmpfile();
    // When no temporary file can be made nothing is redirected and Text() returns empty.
    if (m_pFile != nullptr) {
        m_nSavedFd = ::dup(STDERR_FILENO);
        ::dup2(::fileno(m_pFile), STDERR_FILENO);
    }
}

StderrCapture::~StderrCapture() {
    Text();
}

std::string StderrCapture::Text() {
    // A null file marks the capture as already ended, so later calls and the destructor return the
    // text kept.
    if (m_pFile == nullptr) {
        return m_sText;
    }
    std::fflush(stderr);
    ::dup2(m_nSavedFd, STDERR_FILENO);
    ::close(m_nSavedFd);
    std::rewind(m_pFile);
    char block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, m_pFile)) > 0) {
        m_sText.append(block, n);
    }
    std::fclose(m_pFile);
    m_pFile = nullptr;
    return m_sText;
}

}  // namespace ryntest
