// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "LastError.h"
#include "TemporaryFile.h"

namespace zentrim {

namespace {

constexpr int kMaxLinks = 40;  // as the system's own limit on a chain of links
constexpr size_t kBlockBytes = 64 * 1024;

// "dir/" of "dir/name", "" of "name".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The name the data must end up under: the path, or the file at the end of its chain of links
// (which need not exist yet). 0, or the system's error.
int FinalTarget(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), link, sizeof link - 1);
        if (size < 0) {
            return errno;
        }
        const std::string next(link, static_cast<size_t>(size));
        current = next.starts_with('/') ? next : FolderOf(current) + next;
    }
    return ELOOP;
}

}  // namespace

OutputFile::~OutputFile() {
    Abandon();
}

bool OutputFile::Fail(int error) {
    m_failed = true;
    m_error = std::strerror(error);
    return false;
}

bool OutputFile::Open(const std::string& path) {
    Abandon();
    m_failed = false;
    m_error.clear();
    if (const int error = FinalTarget(path, &m_target); error != 0) {
        return Fail(error);
    }
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        return Fail(errno);
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        return Fail(EISDIR);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return m_fd >= 0 || Fail(errno);
    }
    // A new file takes the permissions the system gives new files; a replaced one keeps its own.
    m_fd = ryn::platform::CreateNewFile(FolderOf(m_target), NameOf(m_target) + ".", ".part", 0666,
                                        &m_beside);
    if (m_fd < 0) {
        m_beside.clear();
        return Fail(static_cast<int>(ryn::platform::LastError()));
    }
    if (exists && ::fchmod(m_fd, existing.st_mode & 07777) != 0) {
        const int error = errno;
        Abandon();
        return Fail(error);
    }
    return true;
}

bool OutputFile::Write(std::span<const uint8_t> bytes) {
    if (m_fd < 0 || m_failed) {
        return m_failed ? false : Fail(EBADF);
    }
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    while (left != 0) {
        const ssize_t written = ::write(m_fd, at, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing and reports no error would never end.
            return Fail(written < 0 ? errno : EIO);
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::Commit() {
    if (m_fd < 0 || m_failed) {
        const bool failed = m_failed;
        Abandon();
        return failed ? false : Fail(EBADF);
    }
    // A device or a fifo has nothing to flush to a disk and says so (EINVAL).
    if (::fsync(m_fd) != 0 && !(m_beside.empty() && (errno == EINVAL || errno == EROFS))) {
        const int error = errno;
        Abandon();
        return Fail(error);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        Abandon();
        return Fail(error);
    }
    if (!m_beside.empty() && ::rename(m_beside.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        Abandon();
        return Fail(error);
    }
    m_beside.clear();
    return true;
}

void OutputFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_beside.empty()) {
        ::unlink(m_beside.c_str());
        m_beside.clear();
    }
}

OutputFileBuffer::OutputFileBuffer(OutputFile& file) : m_file(file), m_block(kBlockBytes) {
    setp(m_block.data(), m_block.data() + m_block.size());
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputFileBuffer::sync() {
    return Drain() ? 0 : -1;
}

bool OutputFileBuffer::Drain() {
    const auto bytes = static_cast<size_t>(pptr() - pbase());
    if (bytes != 0 && !m_file.Write({reinterpret_cast<const uint8_t*>(pbase()), bytes})) {
        return false;
    }
    setp(m_block.data(), m_block.data() + m_block.size());
    return true;
}

}  // namespace zentrim
