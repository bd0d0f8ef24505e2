// SPDX-License-Identifier: LGPL-2.1-or-later
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ryn::platform {

// Every early return keeps the status kFailed unless it was set to kNotRegular or kTooLarge, and
// the descriptor is closed on each path.
MappedFile::MappedFile(const char* path, uint64_t maxBytes) {
    if (path == nullptr) {
        return;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        m_status = Status::kNotRegular;
        return;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) {
        ::close(fd);
        m_status = Status::kTooLarge;
        return;
    }
    // An empty file is not mapped, since mmap rejects a zero length, so it ends up kMapped with
    // Data() null and Size() 0.
    if (size != 0) {
        // All pages at once: one call instead of a fault per page.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED) {
            ::close(fd);
            return;
        }
        m_pData = static_cast<const uint8_t*>(mapped);
    }
    ::close(fd);  // the mapping keeps the file
    m_nSize = size;
    m_status = Status::kMapped;
}

MappedFile::~MappedFile() {
    // Only a non-empty mapped file has data, and m_nSize is the length that was mapped.
    if (m_pData != nullptr) {
        ::munmap(const_cast<uint8_t*>(m_pData), m_nSize);
    }
}

}  // namespace ryn::platform
