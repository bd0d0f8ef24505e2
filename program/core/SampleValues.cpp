/*
 * One integer per whole element of 1, 2 or 4 bytes, as the bits per sample need, read in host byte
 * order; each is masked to the sample width, except at 32 bits or more, where it stays signed.
 */
#include "SampleValues.h"

#include <cstring>

namespace zentrim {

std::vector<int64_t> SampleValues(std::span<const uint8_t> bytes, uint32_t bitsPerSample) {
    const uint32_t bits = bitsPerSample;
    const size_t size = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
    std::vector<int64_t> values;
    values.reserve(bytes.size() / size);
    // A trailing partial element fails this test, so 7 bytes of 16-bit samples give 3 values.
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        if (size == 1) {
            const auto element = static_cast<int8_t>(bytes[at]);
            values.push_back(static_cast<uint32_t>(int32_t{element}) & ((1u << bits) - 1));
        } else if (size == 2) {
            int16_t element = 0;
            std::memcpy(&element, &bytes[at], size);
            values.push_back(static_cast<uint32_t>(int32_t{element}) & ((1u << bits) - 1));
        } else if (bits < 32) {
            uint32_t element = 0;
            std::memcpy(&element, &bytes[at], size);
            values.push_back(element & ((1u << bits) - 1));
        } else {
            int32_t element = 0;
            std::memcpy(&element, &bytes[at], size);
            values.push_back(element);
        }
    }
    return values;
}

}  // namespace zentrim
