// SPDX-License-Identifier: LGPL-2.1-or-later
// The bytes of one capture stream (its layout, the signal and the sample format) from any offset
// on, as the module delivers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RynSim.h"

namespace rynsim::detail {

// Most streams repeat exactly: a signal without noise whose frequency is p / 2^m cycles per sample
// (the default 1/64 among them) gives the same phase, bit for bit, every 2^m samples, and the test
// patterns repeat too. Such a stream is computed for one period, once, and then copied; any other
// stream (noise, a frequency such as 0.01) is computed frame by frame. Both give the same bytes.
class CaptureStream {
public:
    CaptureStream(CaptureLayout layout, const Signal& signal, const SampleFormat& format);

    void Fill(uint8_t* out, uint64_t offset, size_t bytes);
    // Bytes after which the stream repeats (0: it is computed frame by frame).
    uint64_t PeriodBytes() const { return m_periodBytes; }

private:
    void Compute(uint8_t* out, uint64_t offset, size_t bytes) const;

    CaptureLayout m_layout;
    Signal m_signal;
    SampleFormat m_format;
    uint32_t m_frameBytes = 0;
    uint64_t m_periodBytes = 0;
    uint64_t m_exactFrames = 0;    // frames below this index repeat the period exactly
    std::vector<uint8_t> m_table;  // whole periods, made on first use
};

}  // namespace rynsim::detail
