// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <ctime>

namespace ryn::platform {

// The current local date and time.
std::tm LocalTimeNow();

}  // namespace ryn::platform
