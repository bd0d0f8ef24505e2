// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressText.h"

#include <cstdio>

namespace zentrim {

// Each value is printed in the largest unit it reaches. For example, 1536 bytes is at least 1 <<
// 10 but below 1 << 20, so it prints "1.5 KiB"; 1048576 prints "1.0 MiB".
std::string SizeText(double bytes) {
    char text[32];
    if (bytes >= 1 << 20) {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1 << 20));
    } else if (bytes >= 1 << 10) {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / (1 << 10));
    } else {
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    }
    return text;
}

std::string ReadProgressText(uint64_t done, uint64_t total, double seconds) {
    const auto moved = static_cast<double>(done);
    // With no elapsed time the rate stays 0, which shows "0 bytes/s" and keeps "time left
    // unknown".
    const double rate = seconds > 0 ? moved / seconds : 0;
    char left[32] = "time left unknown";
    // total >= done keeps the unsigned subtraction from wrapping. For example, 12 MiB done of 64
    // MiB at 26 MiB/s gives 52 / 26 = "2 s left".
    if (rate > 0 && total >= done) {
        std::snprintf(left, sizeof left, "%.0f s left", static_cast<double>(total - done) / rate);
    }
    return SizeText(moved) + " of " + SizeText(static_cast<double>(total)) + ", " + SizeText(rate) +
           "/s, " + left;
}

std::string ConfigureProgressText(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "Configuring FPGA: %.1f s", seconds);
    return text;
}

}  // namespace zentrim
