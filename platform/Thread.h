// SPDX-License-Identifier: LGPL-2.1-or-later
// Threads, the re-entrant lock and sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ryn::platform {

// A thread that runs at once and is joined by Join() or by the destructor. Its name (at most 15
// characters) shows in debuggers and in the process's task list.
class Thread {
public:
    Thread() = default;
    Thread(const char* name, std::function<void()> body);
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&) = default;
    ~Thread() { Join(); }

    void Join() {
        if (m_hThread.joinable()) {
            m_hThread.join();
        }
    }

private:
    std::thread m_hThread;
};

// A lock its owner may take again while it holds it.
using ReentrantLock = std::recursive_mutex;
using ReentrantGuard = std::lock_guard<std::recursive_mutex>;

void SleepMs(uint32_t milliseconds);

}  // namespace ryn::platform
