// SPDX-License-Identifier: LGPL-2.1-or-later
// Captured samples as a text file, one decimal value per line, for other tools to read and plot.
#pragma once

#include <cstdint>

namespace ryn {

// options (may be null): low byte on = append, high byte on = a date and time line first. Lines
// end in CR LF whatever the platform. Raises 0x000C0003 for a null buffer, 0x000C0004 when the
// file cannot be opened or written, 0x000C0005 for a sample width of 0 or above 64 bits.
void StoreSamplesToFile(const char* fileName, const void* data, uint32_t bytes,
                        uint32_t bitsPerSample, const uint16_t* options);

}  // namespace ryn
