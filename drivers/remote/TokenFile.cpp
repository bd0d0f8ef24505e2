// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ryn::remote {

namespace {

constexpr size_t kMaxTokenBytes = 4096;

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw std::runtime_error("token file " + path + ": " + reason);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string ReadTokenFile(const std::string& path) {
    // Opened first and checked through the descriptor, so what is checked is what is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // O_NOFOLLOW makes the open fail when the path's last component is a symbolic link, so such a
    // file is refused here with the system's error text.
    if (fd < 0) {
        Refuse(path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Refuse(path, "not a regular file");
    }
    // Any bit of group or others refuses the file: mode 0640 or 0604 fails, 0600 or 0400 passes.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        Refuse(path, "its group or others have access (chmod 600 " + path + ")");
    }
    // One byte past the limit tells a file of exactly 4096 bytes, which passes, from a longer one,
    // which fills the buffer and is refused without reading the rest.
    std::string text(kMaxTokenBytes + 1, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        // A read interrupted by a signal is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            Refuse(path, std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    if (filled > kMaxTokenBytes) {
        Refuse(path, "longer than 4096 bytes");
    }
    text.resize(filled);
    size_t begin = 0;
    size_t end = text.size();
    // Spaces, tabs and line ends are trimmed at both ends, so "  abc\n" gives abc; a file of white
    // space alone leaves begin equal to end.
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        Refuse(path, "empty");
    }
    return text.substr(begin, end - begin);
}

bool SameToken(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is visited whatever the given one holds.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (size_t i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    // An empty expected token never matches, not even an empty given one.
    return difference == 0 && !expected.empty();
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    // The stream is binary and rdbuf copies every byte, so line ends arrive unchanged.
    text << in.rdbuf();
    return text.str();
}

}  // namespace ryn::remote
