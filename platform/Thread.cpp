#include "Thread.h"

#include <chrono>

namespace ryn::platform {

void SleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ryn::platform
