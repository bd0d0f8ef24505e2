// SPDX-License-Identifier: LGPL-2.1-or-later
// CRC-32 (IEEE 802.3, as zlib and Ethernet compute it) of the configuration streams and of the
// state files' binary parts.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace rynsim::detail {

// The CRC of data, continued from the CRC of what came before it (0 for a start).
inline uint32_t Crc32(const void* data, size_t bytes, uint32_t before = 0) {
    return static_cast<uint32_t>(crc32_z(before, static_cast<const Bytef*>(data), bytes));
}

}  // namespace rynsim::detail
