// SPDX-License-Identifier: LGPL-2.1-or-later
#include "MessageBox.h"

#include <cstdio>

namespace ryn::platform {

void ShowMessageBox(const char* text, const char* title) {
    // A null title prints "Error" and a null text prints nothing; the flush shows the line at
    // once.
    std::fprintf(stderr, "%s: %s\n", title ? title : "Error", text ? text : "");
    std::fflush(stderr);
}

}  // namespace ryn::platform
