// SPDX-License-Identifier: GPL-3.0-or-later
// The kept units of a streamed read, block by block: a unit holds one element of each channel. A
// unit that a block boundary cuts is put together from both blocks. Every consumer of a streamed
// capture (the files, the overview a view draws) walks the same units.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "CaptureStream.h"

namespace zentrim {

inline constexpr size_t kMaxUnitBytes = 8;

class UnitWalker {
public:
    explicit UnitWalker(const CaptureShape& shape)
        : m_unit(shape.UnitBytes()),
          m_begin(shape.skipBytes),
          m_end(shape.skipBytes + shape.elements * shape.UnitBytes()) {}

    template <typename EachUnit>
    void Walk(uint64_t offset, const uint8_t* data, size_t bytes, EachUnit&& each) {
        WalkRuns(offset, data, bytes, [&each, this](const uint8_t* units, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                each(units + i * m_unit);
            }
        });
    }

    // The same a run at a time: each(units, count) takes `count` whole units laid out one after
    // the other, for writers that do better with many at once.
    template <typename EachRun>
    void WalkRuns(uint64_t offset, const uint8_t* data, size_t bytes, EachRun&& each) {
        const uint64_t from = std::max(offset, m_begin);
        const uint64_t to = std::min(offset + bytes, m_end);
        if (from >= to) {
            return;
        }
        const uint8_t* at = data + (from - offset);
        size_t left = static_cast<size_t>(to - from);
        if (m_carried != 0) {
            const size_t take = std::min<size_t>(m_unit - m_carried, left);
            std::copy_n(at, take, m_carry.begin() + static_cast<std::ptrdiff_t>(m_carried));
            m_carried += take;
            at += take;
            left -= take;
            if (m_carried < m_unit) {
                return;
            }
            each(m_carry.data(), size_t{1});
            m_carried = 0;
        }
        const size_t whole = left / m_unit;
        if (whole != 0) {
            each(at, whole);
        }
        m_carried = left - whole * m_unit;
        std::copy_n(at + whole * m_unit, m_carried, m_carry.begin());
    }

private:
    size_t m_unit;
    uint64_t m_begin;
    uint64_t m_end;
    std::array<uint8_t, kMaxUnitBytes> m_carry{};
    size_t m_carried = 0;
};

}  // namespace zentrim
