#pragma once

#include <ctime>

namespace ryn::platform {

// The current local date and time.
std::tm LocalTimeNow();

}  // namespace ryn::platform
