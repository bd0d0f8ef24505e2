// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a long transfer's progress, the same in the window and in ryn.
#pragma once

#include <cstdint>
#include <string>

namespace zentrim {

// "512 bytes", "12.5 KiB", "3.0 MiB".
std::string SizeText(double bytes);
// "12.0 MiB of 64.0 MiB, 35.2 MiB/s, 2 s left" ("time left unknown" before a rate is known).
std::string ReadProgressText(uint64_t done, uint64_t total, double seconds);
// "Configuring FPGA: 1.2 s".
std::string ConfigureProgressText(double seconds);

}  // namespace zentrim
