// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ModuleMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rynsim::detail {

// Pages hold the words as the memory's bytes, which are little-endian, like this host's words.
static_assert(std::endian::native == std::endian::little);

uint32_t* ModuleMemory::PageFor(uint32_t word) {
    // Word 0x12345 lies on page 1, at slot 0x2345.
    const uint32_t index = word >> kPageBits;
    // Caching the last page lets consecutive writes to one page skip the map lookup.
    if (m_lastPage == nullptr || index != m_lastIndex) {
        Page& page = m_pages[index];
        if (!page) {
            // make_unique of an array value-initialises, so a new page reads as zeros.
            page = std::make_unique<uint32_t[]>(kPageWords);
        }
        m_lastIndex = index;
        m_lastPage = page.get();
    }
    return m_lastPage;
}

void ModuleMemory::Write(uint32_t word, uint32_t value) {
    PageFor(word)[word & (kPageWords - 1)] = value;
}

void ModuleMemory::AddPage(uint32_t index, Page page) {
    m_pages[index] = std::move(page);
    // The page replaced here may be the cached one, whose memory the move just freed.
    m_lastPage = nullptr;
}

void ModuleMemory::CopyBytes(uint32_t first, uint64_t offset, uint8_t* out, size_t bytes) const {
    while (bytes != 0) {
        // The uint32_t cast wraps the word index at 2^32; for example, offset 5 reads byte 1 of
        // word first+1.
        const auto word = static_cast<uint32_t>(first + offset / 4);
        const size_t inPage = size_t{word & (kPageWords - 1)} * 4 + offset % 4;
        // Each run stops at a page edge, and pages never written are read as zeros.
        const size_t run = std::min(bytes, kPageBytes - inPage);
        const auto found = m_pages.find(word >> kPageBits);
        if (found == m_pages.end()) {
            std::memset(out, 0, run);
        } else {
            std::memcpy(out, reinterpret_cast<const uint8_t*>(found->second.get()) + inPage, run);
        }
        out += run;
        offset += run;
        bytes -= run;
    }
}

std::vector<uint32_t> ModuleMemory::Words(uint32_t first, uint32_t count) const {
    std::vector<uint32_t> words(count);
    // Words come out in host order, which the static_assert above makes little-endian like the
    // pages.
    CopyBytes(first, 0, reinterpret_cast<uint8_t*>(words.data()), size_t{count} * 4);
    return words;
}

}  // namespace rynsim::detail
