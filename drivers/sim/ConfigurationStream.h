// SPDX-License-Identifier: LGPL-2.1-or-later
// The bytes an unconfigured FPGA takes as configuration data, up to the end word 0xBCBCBC00 (at
// any byte position, also split across writes). They are counted and checksummed as they come and
// never kept: a stream of hundreds of megabytes costs no memory of its size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rynsim::detail {

class ConfigurationStream {
public:
    struct Summary {
        uint64_t bytes = 0;      // before the end word, start word included
        uint32_t checksum = 0;   // CRC-32 of those bytes
        bool startWord = false;  // they began with 0xBCBCBCBC
    };

    // Takes bytes of the stream up to and including the end word; returns how many it took (all
    // of them when the end word did not come). Once the end word came, Ended() holds until
    // Finish().
    size_t Take(const uint8_t* data, size_t bytes);
    bool Ended() const { return m_ended; }
    // The finished stream; the next byte begins a new one.
    Summary Finish();
    // Drops what came so far (a module reset).
    void Clear() { *this = ConfigurationStream{}; }

private:
    static constexpr size_t kHeld = 3;  // an end word may begin in the last three bytes

    void Count(const uint8_t* data, size_t bytes);

    uint64_t m_bytes = 0;
    uint32_t m_checksum = 0;
    uint8_t m_head[4] = {};
    uint8_t m_held[kHeld] = {};
    size_t m_heldCount = 0;
    bool m_ended = false;
};

}  // namespace rynsim::detail
