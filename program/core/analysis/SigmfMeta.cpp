// SPDX-License-Identifier: GPL-3.0-or-later
#include "SigmfMeta.h"

namespace ryn::analysis {

// The prefix is "ri" for two's complement and "ru" otherwise; 2 offset-binary bytes give
// "ru16_le", while one byte gives "ru8" with no "_le" since it has no byte order.
std::string SigmfDatatype(uint32_t elementBytes, SampleCoding coding) {
    const std::string sign = coding == SampleCoding::kTwosComplement ? "ri" : "ru";
    const std::string width = std::to_string(elementBytes * 8);
    return elementBytes == 1 ? sign + width : sign + width + "_le";
}

std::optional<SigmfType> ParseSigmfDatatype(const std::string& datatype) {
    // Tries each of the six names SigmfDatatype makes, with exact matching, so any other width or
    // a "_be" suffix gives nothing.
    for (const uint32_t bytes : {1u, 2u, 4u}) {
        for (const SampleCoding coding :
             {SampleCoding::kOffsetBinary, SampleCoding::kTwosComplement}) {
            if (datatype == SigmfDatatype(bytes, coding)) {
                return SigmfType{bytes, coding};
            }
        }
    }
    return std::nullopt;
}

nlohmann::json SigmfMeta(const SigmfRecording& recording) {
    // core:extensions declares the "ryn" namespace as optional, so a reader that lacks it may skip
    // the ryn: keys.
    nlohmann::json global = {
        {"core:datatype", SigmfDatatype(recording.elementBytes, recording.coding)},
        {"core:version", kSigmfVersion},
        {"core:num_channels", recording.channels},
        {"core:extensions",
         nlohmann::json::array(
             {{{"name", kSigmfExtension}, {"version", "1.0.0"}, {"optional", true}}})},
    };
    // Optional keys are left out when they are unknown or empty.
    if (recording.sampleRateHz) {
        global["core:sample_rate"] = *recording.sampleRateHz;
    }
    if (!recording.hw.empty()) {
        global["core:hw"] = recording.hw;
    }
    if (!recording.description.empty()) {
        global["core:description"] = recording.description;
    }
    if (!recording.programVersion.empty()) {
        global["core:recorder"] = "ryn " + recording.programVersion;
    }
    global[std::string(kSigmfExtension) + ":sample_bits"] = recording.sampleBits;
    global[std::string(kSigmfExtension) + ":coding"] = std::string(CodingName(recording.coding));
    // The bench members are written after ryn:sample_bits and ryn:coding, so a member with either
    // name would replace that key.
    for (const auto& [name, value] : recording.bench.items()) {
        global[std::string(kSigmfExtension) + ":" + name] = value;
    }
    // One capture segment that starts at sample 0 covers the whole data file.
    nlohmann::json capture = {{"core:sample_start", 0}};
    if (!recording.datetime.empty()) {
        capture["core:datetime"] = recording.datetime;
    }
    return {{"global", global},
            {"captures", nlohmann::json::array({capture})},
            {"annotations", nlohmann::json::array()}};
}

void ToSigmfElement(uint8_t* element, uint32_t elementBytes, uint32_t sampleBits,
                    SampleCoding coding) {
    if (sampleBits == 0 || sampleBits > 32 || elementBytes > 4) {
        return;  // no width to mask to: the element stays as stored
    }
    uint32_t value = 0;
    // The element is assembled little-endian: bytes 0x01, 0x20 give 0x2001.
    for (uint32_t b = 0; b < elementBytes; ++b) {
        value |= uint32_t{element[b]} << (8 * b);
    }
    // At 32 bits the mask is set directly, since a shift of 1u by 32 is undefined.
    const uint32_t mask = sampleBits >= 32 ? 0xFFFFFFFFu : (1u << sampleBits) - 1;
    value &= mask;
    // For example, with 14 bits of two's complement, 0x2001 has bit 13 set, so it becomes
    // 0xFFFFE001, and its low two bytes read as int16 -8191.
    if (coding == SampleCoding::kTwosComplement && sampleBits < 32 &&
        (value >> (sampleBits - 1)) != 0) {
        value |= ~mask;  // the sign carried up through the element
    }
    // Only the low elementBytes bytes are written back, in the same little-endian order.
    for (uint32_t b = 0; b < elementBytes; ++b) {
        element[b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

}  // namespace ryn::analysis
