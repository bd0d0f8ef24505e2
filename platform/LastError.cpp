// SPDX-License-Identifier: LGPL-2.1-or-later
#include "LastError.h"

namespace ryn::platform {

namespace {
// thread_local, so each thread reads only the code it set itself, starting at 0.
thread_local uint32_t t_lastError = 0;
}

uint32_t LastError() {
    return t_lastError;
}

void SetLastError(uint32_t code) {
    t_lastError = code;
}

}  // namespace ryn::platform
