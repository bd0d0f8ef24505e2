// SPDX-License-Identifier: LGPL-2.1-or-later
// The Ryn427 module's memory: 32-bit words by word index (the byte address / 4), 0 where never
// written. It is kept in flat pages of 64 Ki words, each made when first written, so a block costs
// the memory it covers wherever it lies in the 16 GiB the word index reaches, and writes and
// playback run through whole pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace rynsim::detail {

class ModuleMemory {
public:
    static constexpr uint32_t kPageBits = 16;
    static constexpr uint32_t kPageWords = 1u << kPageBits;
    static constexpr size_t kPageBytes = size_t{kPageWords} * 4;
    using Page = std::unique_ptr<uint32_t[]>;

    void Write(uint32_t word, uint32_t value);
    std::vector<uint32_t> Words(uint32_t first, uint32_t count) const;
    // The bytes the words from `first` on make (each little-endian), from byte `offset` of them
    // on; the word index wraps at 2^32.
    void CopyBytes(uint32_t first, uint64_t offset, uint8_t* out, size_t bytes) const;

    bool Empty() const { return m_pages.empty(); }
    // The pages by page index (word index >> kPageBits), for the state file.
    const std::map<uint32_t, Page>& Pages() const { return m_pages; }
    void AddPage(uint32_t index, Page page);

private:
    uint32_t* PageFor(uint32_t word);

    std::map<uint32_t, Page> m_pages;
    uint32_t m_lastIndex = 0;
    uint32_t* m_lastPage = nullptr;  // the page written last, where the next write usually goes
};

}  // namespace rynsim::detail
