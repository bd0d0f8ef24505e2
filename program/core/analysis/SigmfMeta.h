// SPDX-License-Identifier: GPL-3.0-or-later
// SigMF 1.x recordings: the datatype of what was stored, the metadata document, and the
// conversion of stored elements into the recording's samples. The data file holds the kept
// elements of every channel interleaved, each converted so that its datatype reads it without
// knowing the converter: offset binary codes masked to the sample width as unsigned integers,
// two's complement codes sign-extended from the sample width as signed integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "SampleCoding.h"

namespace ryn::analysis {

inline constexpr const char* kSigmfVersion = "1.2.0";
// This program's extension namespace: the bench settings go in keys "ryn:...".
inline constexpr const char* kSigmfExtension = "ryn";
inline constexpr const char* kSigmfDataSuffix = ".sigmf-data";
inline constexpr const char* kSigmfMetaSuffix = ".sigmf-meta";

// "ru16_le" (offset binary) or "ri16_le" (two's complement) for 2-byte elements, "ru8"/"ri8" for
// one byte, "ru32_le"/"ri32_le" for four.
std::string SigmfDatatype(uint32_t elementBytes, SampleCoding coding);
// The element size and coding of a datatype SigmfDatatype gives (real integer types only);
// nothing for anything else (complex, floating point, big-endian).
struct SigmfType {
    uint32_t elementBytes = 2;
    SampleCoding coding = SampleCoding::kOffsetBinary;
};
std::optional<SigmfType> ParseSigmfDatatype(const std::string& datatype);

// What a recording's metadata says.
struct SigmfRecording {
    uint32_t elementBytes = 2;
    uint32_t sampleBits = 14;
    SampleCoding coding = SampleCoding::kOffsetBinary;
    uint32_t channels = 1;
    uint64_t samples = 0;                // per channel
    std::optional<double> sampleRateHz;  // left out of the document when unknown
    std::string hw;                      // "Ryn412 on board 0"
    std::string description;
    std::string datetime;        // ISO 8601 UTC of the capture's start, or empty
    std::string programVersion;  // ryn's version, as core:recorder
    // Bench settings (model, board, link, bitstream and its CRC-32, sampling clock, ...): each
    // member becomes a global key "ryn:<name>".
    nlohmann::json bench = nlohmann::json::object();
};

// The metadata document: global (with core:datatype, core:version, core:num_channels,
// core:sample_rate when known, core:hw, core:extensions declaring "ryn"), one captures segment
// from sample 0, and annotations (empty).
nlohmann::json SigmfMeta(const SigmfRecording& recording);

// One stored element of `elementBytes` bytes (little-endian), masked or sign-extended from
// `sampleBits` as the coding asks, written back in place.
void ToSigmfElement(uint8_t* element, uint32_t elementBytes, uint32_t sampleBits,
                    SampleCoding coding);

}  // namespace ryn::analysis
