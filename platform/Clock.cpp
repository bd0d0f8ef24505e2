// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Clock.h"

namespace ryn::platform {

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

}  // namespace ryn::platform
