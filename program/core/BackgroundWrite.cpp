// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundWrite.h"

namespace zentrim {

BackgroundWrite::~BackgroundWrite() {
    {
        const std::lock_guard lock(m_lock);
        // Set under the lock so Run's wait cannot miss it; a block already started is still
        // written before Run returns.
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.Join();
}

void BackgroundWrite::Start(std::span<const uint8_t> bytes) {
    // Waiting first keeps at most one block in flight, so the span is never replaced while it is
    // being written.
    Wait();
    {
        const std::lock_guard lock(m_lock);
        m_bytes = bytes;
        m_busy = true;
    }
    m_changed.notify_all();
    if (!m_started) {
        m_started = true;
        // Only the first block starts the thread; later blocks reuse it.
        m_thread = ryn::platform::Thread("ryn-write", [this] { Run(); });
    }
}

void BackgroundWrite::Wait() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void BackgroundWrite::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_quit; });
        // Busy is tested before quit, so a pending block is written before the thread ends.
        if (!m_busy) {
            return;
        }
        const std::span<const uint8_t> bytes = m_bytes;
        // The lock is released for the write so the caller can make its next block meanwhile.
        lock.unlock();
        m_file.Write(bytes);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace zentrim
