// SPDX-License-Identifier: GPL-3.0-or-later
// Where every 256th value line of a page's text file starts, worked out from the codes as they are
// written (each line is the code's decimal digits and a line end; the last has none), so that the
// file's detail is read in place from a mapping: any range costs at most 255 lines skipped, and
// the index keeps 8 bytes per 256 values. A capture shown after an acquisition is read this way
// rather than parsed whole into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DecimalText.h"
#include "SampleCoding.h"
#include "analysis/MappedFile.h"  // the analysis code's, not the platform layer's of that name

namespace zentrim {

class TextLineIndex {
public:
    static constexpr uint64_t kStride = 256;

    // The next values' codes, as their lines show them: a run at a time, so that the counts stay
    // in registers while it runs.
    void AddRun(std::span<const uint32_t> codes) {
        uint64_t bytes = m_bytes;
        uint64_t values = m_values;
        for (const uint32_t code : codes) {
            if (values % kStride == 0) {
                m_starts.push_back(bytes);
            }
            bytes += ryn::text::DecimalDigits(code) + ryn::text::kLineEndBytes;
            ++values;
        }
        m_bytes = bytes;
        m_values = values;
    }
    uint64_t Values() const { return m_values; }
    // The size of the file these lines make.
    uint64_t FileBytes() const;
    // The byte where the line of value `stride * kStride` starts.
    uint64_t StrideStart(uint64_t stride) const { return m_starts[stride]; }
    size_t Bytes() const { return m_starts.capacity() * sizeof(uint64_t); }

private:
    std::vector<uint64_t> m_starts;
    uint64_t m_bytes = 0;
    uint64_t m_values = 0;
};

// One channel's text file mapped and read through its index.
class MappedTextChannel {
public:
    // Throws ryn::analysis::CaptureFileError when the file cannot be mapped or is no longer the
    // size the index was built for (written again since).
    MappedTextChannel(const std::string& path, std::shared_ptr<const TextLineIndex> index,
                      uint32_t sampleBits, ryn::analysis::SampleCoding coding);

    uint64_t Values() const { return m_index->Values(); }
    // The signed values [from, from + out.size()); the range lies inside the file. Throws
    // CaptureFileError naming the line when a line is not a number.
    void Read(uint64_t from, std::span<int32_t> out) const;

private:
    ryn::analysis::MappedFile m_file;
    std::shared_ptr<const TextLineIndex> m_index;
    uint32_t m_sampleBits;
    ryn::analysis::SampleCoding m_coding;
};

}  // namespace zentrim
