// The values of stored samples as the library's text files give them, for writers of other forms
// (ryn's csv) that must agree with those files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zentrim {

// One value per whole element of 1 byte (up to 8 bits per sample), 2 bytes (up to 16) or 4 bytes
// (up to 32): elements of up to 16 bits are widened with their sign and masked to the width, wider
// ones masked, 32 bits signed. Bytes after the last whole element are ignored.
std::vector<int64_t> SampleValues(std::span<const uint8_t> bytes, uint32_t bitsPerSample);

}  // namespace zentrim
