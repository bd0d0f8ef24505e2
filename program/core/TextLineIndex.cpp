// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLineIndex.h"

#include <charconv>
#include <stdexcept>

#include "StoredCapture.h"

namespace zentrim {

uint64_t TextLineIndex::FileBytes() const {
    // Every line but the last has a line end, so the file is the counted bytes less one line end;
    // an empty index gives 0.
    return m_values == 0 ? 0 : m_bytes - ryn::text::kLineEndBytes;
}

MappedTextChannel::MappedTextChannel(const std::string& path,
                                     std::shared_ptr<const TextLineIndex> index,
                                     uint32_t sampleBits, ryn::analysis::SampleCoding coding)
    : m_file(path), m_index(std::move(index)), m_sampleBits(sampleBits), m_coding(coding) {
    // A size other than the lines counted means the file no longer matches the index.
    if (m_file.Size() != m_index->FileBytes()) {
        throw ryn::analysis::CaptureFileError(path + ": changed since it was written (" +
                                              std::to_string(m_file.Size()) + " bytes, not " +
                                              std::to_string(m_index->FileBytes()) + ")");
    }
}

void MappedTextChannel::Read(uint64_t from, std::span<int32_t> out) const {
    if (from + out.size() > Values()) {
        throw std::out_of_range("values beyond the capture");
    }
    const uint64_t stride = from / TextLineIndex::kStride;
    const auto* begin = reinterpret_cast<const char*>(m_file.Data());
    const char* at = begin + m_index->StrideStart(stride);
    const char* end = begin + m_file.Size();
    uint64_t line = stride * TextLineIndex::kStride;
    const uint64_t last = from + out.size();
    for (; line < last; ++line) {
        uint64_t code = 0;
        // from_chars reads the digits and leaves next at the line end.
        const auto [next, error] = std::from_chars(at, end, code);
        if (error != std::errc()) {
            throw ryn::analysis::CaptureFileError(m_file.Path() + ": line " +
                                                  std::to_string(line + 1) + ": not a number");
        }
        if (line >= from) {
            out[line - from] =
                ryn::analysis::SignedValue(static_cast<uint32_t>(code), m_sampleBits, m_coding);
        }
        at = next;
        // Any run of CR and LF is skipped, so either line-end form parses.
        while (at < end && (*at == '\r' || *at == '\n')) {
            ++at;
        }
    }
}

}  // namespace zentrim
