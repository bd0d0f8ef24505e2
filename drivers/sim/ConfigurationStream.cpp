// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ConfigurationStream.h"

#include <algorithm>
#include <cstring>

#include "Checksum.h"

namespace rynsim::detail {

namespace {

constexpr uint8_t kEndWord[4] = {0x00, 0xBC, 0xBC, 0xBC};
constexpr uint8_t kStartWord[4] = {0xBC, 0xBC, 0xBC, 0xBC};

// Eight 16-bit lanes; written with vector types, so the search runs as vector code at any
// optimisation level.
using Pairs = uint16_t __attribute__((vector_size(16)));
constexpr size_t kPairsBytes = sizeof(Pairs);
constexpr uint16_t kBcBc = 0xBCBC;

bool EndWordAt(const uint8_t* data) {
    return std::memcmp(data, kEndWord, sizeof kEndWord) == 0;
}

// The first end word in data, or null. Of the three 0xBC bytes of an end word, two always form a
// pair at an even offset, so the search looks for such pairs a vector at a time and checks the
// end words that could hold each block's pairs; in configuration data they are rare.
const uint8_t* FindEndWord(const uint8_t* data, size_t bytes) {
    if (bytes < sizeof kEndWord) {
        return nullptr;
    }
    const size_t last = bytes - sizeof kEndWord;  // the last position an end word can begin at
    size_t block = 0;
    for (; block + kPairsBytes <= bytes; block += kPairsBytes) {
        Pairs pairs;
        std::memcpy(&pairs, data + block, kPairsBytes);
        const Pairs hits = pairs == kBcBc;
        uint64_t any[2];
        std::memcpy(any, &hits, sizeof any);
        if ((any[0] | any[1]) == 0) {
            continue;
        }
        // An end word whose even pair lies in this block begins two bytes before it at the most.
        const size_t from = block >= 2 ? block - 2 : 0;
        for (size_t at = from; at < block + kPairsBytes && at <= last; ++at) {
            if (EndWordAt(data + at)) {
                return data + at;
            }
        }
    }
    for (size_t at = block >= 2 ? block - 2 : 0; at <= last; ++at) {
        if (EndWordAt(data + at)) {
            return data + at;
        }
    }
    return nullptr;
}

}  // namespace

void ConfigurationStream::Count(const uint8_t* data, size_t bytes) {
    if (m_bytes < sizeof m_head) {
        const size_t head = std::min<size_t>(bytes, sizeof m_head - m_bytes);
        std::memcpy(m_head + m_bytes, data, head);
    }
    m_checksum = Crc32(data, bytes, m_checksum);
    m_bytes += bytes;
}

size_t ConfigurationStream::Take(const uint8_t* data, size_t bytes) {
    if (m_ended) {
        return 0;
    }
    // The held bytes and the first new ones: an end word that begins among the held bytes.
    uint8_t joint[2 * kHeld];
    const size_t held = m_heldCount;
    const size_t front = std::min(bytes, kHeld);
    std::memcpy(joint, m_held, held);
    std::memcpy(joint + held, data, front);
    for (size_t i = 0; i < held && i + sizeof kEndWord <= held + front; ++i) {
        if (EndWordAt(joint + i)) {
            Count(joint, i);
            m_heldCount = 0;
            m_ended = true;
            return i + sizeof kEndWord - held;
        }
    }
    if (bytes < kHeld) {
        // Too few new bytes to search on their own: the last three of the joint stay held.
        const size_t total = held + bytes;
        const size_t keep = std::min(total, kHeld);
        Count(joint, total - keep);
        std::memmove(m_held, joint + total - keep, keep);
        m_heldCount = keep;
        return bytes;
    }
    Count(joint, held);
    m_heldCount = 0;
    if (const uint8_t* hit = FindEndWord(data, bytes)) {
        const auto at = static_cast<size_t>(hit - data);
        Count(data, at);
        m_ended = true;
        return at + sizeof kEndWord;
    }
    Count(data, bytes - kHeld);
    std::memcpy(m_held, data + bytes - kHeld, kHeld);
    m_heldCount = kHeld;
    return bytes;
}

ConfigurationStream::Summary ConfigurationStream::Finish() {
    Summary summary;
    summary.bytes = m_bytes;
    summary.checksum = m_checksum;
    summary.startWord =
        m_bytes >= sizeof kStartWord && std::memcmp(m_head, kStartWord, sizeof kStartWord) == 0;
    Clear();
    return summary;
}

}  // namespace rynsim::detail
