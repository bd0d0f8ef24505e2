// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace ryntest {

FileReplacements::FileReplacements(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The kernel folds an event into the one queued just before it when both are alike and
    // unread. Each save closes its new file between two renames onto the file, so watching the
    // closing too keeps every rename apart.
    if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        throw std::runtime_error("cannot watch " + folder);
    }
}

FileReplacements::~FileReplacements() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int FileReplacements::Take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return count;
        }
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            if ((event.mask & IN_MOVED_TO) != 0 && event.len > 0 && m_name == name) {
                ++count;
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

}  // namespace ryntest
