// SPDX-License-Identifier: LGPL-2.1-or-later
// A file's bytes, mapped read-only for as long as the object lives. The pages are those of the
// system's file cache: a file that was just written or read costs no copy and no fresh memory,
// which a buffer of hundreds of megabytes would (every new page is faulted in and zeroed first).
//
// A mapping reads the file as it is: a file that another program cuts short while it is mapped
// ends this one (SIGBUS) when the lost pages are read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ryn::platform {

class MappedFile {
public:
    enum class Status {
        kMapped,      // Data() and Size() hold the file (Data() is null for an empty file)
        kNotRegular,  // a directory, device or pipe: not mapped
        kTooLarge,    // larger than the caller takes: not mapped
        kFailed,      // cannot be opened or mapped
    };

    MappedFile(const char* path, uint64_t maxBytes);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Status GetStatus() const { return m_status; }
    const uint8_t* Data() const { return m_pData; }
    uint64_t Size() const { return m_nSize; }

private:
    Status m_status = Status::kFailed;
    const uint8_t* m_pData = nullptr;
    uint64_t m_nSize = 0;
};

}  // namespace ryn::platform
