// SPDX-License-Identifier: GPL-3.0-or-later
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "StoredCapture.h"

namespace ryn::analysis {

namespace {

// The system's reason comes from strerror, so a missing file reads as "path: No such file or
// directory".
[[noreturn]] void Fail(const std::string& path, int error) {
    throw CaptureFileError(path + ": " + std::strerror(error));
}

}  // namespace

MappedFile::MappedFile(const std::string& path, bool wholeSoon) : m_path(path) {
    // O_CLOEXEC keeps the descriptor from passing into programs started by exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, error);
    }
    // Directories, devices and pipes are refused because their st_size gives no byte count to map.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw CaptureFileError(path + ": not a regular file");
    }
    m_size = static_cast<size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file keeps a null Data() and a Size() of 0.
    if (m_size != 0) {
        // The mapping outlives the descriptor, which is closed right after; MAP_POPULATE reads
        // every page in now instead of at first touch.
        void* data =
            ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | (wholeSoon ? MAP_POPULATE : 0), fd, 0);
        if (data == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            Fail(path, error);
        }
        m_data = static_cast<const uint8_t*>(data);
    }
    ::close(fd);
}

// Only a non-empty file was mapped.
MappedFile::~MappedFile() {
    if (m_data != nullptr) {
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
    }
}

}  // namespace ryn::analysis
