// Threads, the re-entrant lock and sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ryn::platform {

// A thread that runs at once and is joined by Join() or by the destructor.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body) : m_thread(std::move(body)) {}
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&) = default;
    ~Thread() { Join(); }

    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
};

// A lock its owner may take again while it holds it.
using ReentrantLock = std::recursive_mutex;
using ReentrantGuard = std::lock_guard<std::recursive_mutex>;

void SleepMs(uint32_t milliseconds);

}  // namespace ryn::platform
