// SPDX-License-Identifier: GPL-3.0-or-later
// A status callback that holds its first call until released, for tests of what waits for a
// running callback; bounded so that nothing hangs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>

namespace ryntest {

struct HeldCallback {
    std::promise<void> entered;
    std::shared_future<void> release;
    std::atomic<int> calls{0};

    static void Hold(uint32_t, void* context) {
        auto* held = static_cast<HeldCallback*>(context);
        if (++held->calls == 1) {
            held->entered.set_value();
        }
        held->release.wait_for(std::chrono::seconds(5));
    }
};

}  // namespace ryntest
