// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Thread.h"

#include <pthread.h>

#include <chrono>
#include <string>

namespace ryn::platform {

Thread::Thread(const char* name, std::function<void()> body) : m_hThread(std::move(body)) {
    if (name != nullptr) {
        // Named from here, so the name is there as soon as the constructor returns.
        ::pthread_setname_np(m_hThread.native_handle(), std::string(name).substr(0, 15).c_str());
    }
}

void SleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ryn::platform
