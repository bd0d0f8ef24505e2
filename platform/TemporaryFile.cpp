// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "LastError.h"

namespace ryn::platform {

namespace {

// Each attempt draws a fresh name, and the loop gives up after this many names that were all
// taken.
constexpr int kAttempts = 100;
constexpr size_t kRandomCharacters = 6;

std::string RandomPart() {
    static constexpr char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Each thread has its own generator, seeded once from the system's random device, so
    // concurrent callers do not share its state.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the closing NUL, so the 62 characters have indexes 0 to sizeof - 2, which is
    // 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
    std::string part(kRandomCharacters, ' ');
    for (char& c : part) {
        c = kCharacters[pick(generator)];
    }
    return part;
}

}  // namespace

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

int CreateNewFile(const std::string& directory, const std::string& prefix,
                  const std::string& suffix, unsigned mode, std::string* path) {
    // A slash is added only when the directory lacks one; an empty directory leaves the name
    // relative to the working directory.
    const std::string folder =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = folder + prefix + RandomPart() + suffix;
        // O_EXCL with O_CREAT also refuses a symbolic link under the name, dangling or not.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        // A failure other than a taken name (no permission, a missing folder) will not change with
        // another name, so the loop stops with errno still holding it.
        if (errno != EEXIST) {
            break;
        }
    }
    // After every attempt found its name taken, errno is EEXIST here.
    SetLastError(static_cast<uint32_t>(errno));
    return -1;
}

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& suffix) {
    std::string path;
    // 0600 with the umask applied keeps the file to its owner.
    const int fd = CreateNewFile(TemporaryDirectory(), prefix, suffix, 0600, &path);
    if (fd < 0) {
        return;
    }
    m_hStream = ::fdopen(fd, "w+b");
    if (m_hStream == nullptr) {
        // errno is saved before close and unlink can change it; removing the new file and leaving
        // m_hStream null makes IsOpen report the failure.
        SetLastError(static_cast<uint32_t>(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return;
    }
    // The path is kept only on success, so the destructor unlinks only a file this object created.
    m_sPath = path;
}

TemporaryFile::~TemporaryFile() {
    // A failed construction leaves nothing to close or remove.
    if (m_hStream != nullptr) {
        std::fclose(m_hStream);
        ::unlink(m_sPath.c_str());
    }
}

}  // namespace ryn::platform
