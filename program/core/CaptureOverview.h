// SPDX-License-Identifier: GPL-3.0-or-later
// What a streamed capture leaves for a view beside its files: each channel's min/max pyramid,
// built from the blocks as they pass on their way to the files, so that a view shows the capture
// at once without reading it again and without holding its samples. The report names the files
// put in place and the values each holds; it comes only when every file went through.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CaptureStream.h"
#include "MinMaxPyramid.h"
#include "SampleCoding.h"
#include "TextLineIndex.h"

namespace zentrim {

struct WrittenChannel {
    std::string file;
    uint64_t values = 0;                                           // values the file holds
    std::shared_ptr<const ryn::analysis::MinMaxPyramid> overview;  // of the signed values
    std::shared_ptr<const TextLineIndex> lines;                    // where the file's lines start
};

struct CaptureWritten {
    std::vector<WrittenChannel> channels;  // in channel order (A, B)
    uint32_t sampleBits = 0;
    uint32_t elementBytes = 0;
    ryn::analysis::SampleCoding coding = ryn::analysis::SampleCoding::kOffsetBinary;
};

using CaptureWrittenReport = std::function<void(const CaptureWritten& capture)>;

// The code of one stored element as the text files show it: the element's bytes (little-endian,
// `elementBytes` of them: 1, 2 or 4) masked to `sampleBits`. Inline, with a fixed-size copy for
// each size: it runs once per stored value.
inline uint32_t ElementCode(const uint8_t* element, uint32_t elementBytes, uint32_t sampleBits) {
    uint32_t code = 0;
    if (elementBytes == 1) {
        code = element[0];
    } else if (elementBytes == 2) {
        uint16_t half = 0;
        std::memcpy(&half, element, sizeof half);
        code = half;
    } else {
        std::memcpy(&code, element, sizeof code);
    }
    return sampleBits >= 32 ? code : code & ((1u << sampleBits) - 1);
}
// Its signed value, read after `coding`.
int32_t ElementValue(const uint8_t* element, uint32_t elementBytes, uint32_t sampleBits,
                     ryn::analysis::SampleCoding coding);

// `inner`, which writes the pages' text files, with the overview beside it: every byte goes on to
// `inner` unchanged, and once its Finish has put the files in place, `report` gets them with
// their pyramids and line indexes.
std::unique_ptr<CaptureSink> MakeOverviewSink(std::unique_ptr<CaptureSink> inner,
                                              const CaptureShape& shape,
                                              const std::vector<std::string>& files,
                                              ryn::analysis::SampleCoding coding,
                                              CaptureWrittenReport report);

}  // namespace zentrim
