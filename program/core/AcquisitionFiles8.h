// SPDX-License-Identifier: GPL-3.0-or-later
// Captures of 8-bit samples stored in one text file, or as two channels interleaved byte by byte
// in two files. They run on the same read, store and log services as the 16-bit captures.
#pragma once

#include <cstdint>

#include "AcquisitionFiles.h"

namespace zentrim {

inline constexpr const char* kNegativeCountLine =
    "ERROR: Bytes to acquire and bytes to avoid cannot be negative";
inline constexpr const char* kBytesTooLargeLine =
    "ERROR: Bytes to acquire cannot exceed 4294967295";
inline constexpr const char* kAvoidTooLargeLine = "ERROR: Bytes to avoid cannot exceed 4294967295";

// Counts as a page's fields give them: each must be one that the library's 32-bit byte counts
// take. Logs the refusal; returns 0 or 1.
int CheckFieldCounts(IAcquisitionHost& host, FieldCount bytes, FieldCount bytesToAvoid);

// Reads bytes + bytesToAvoid bytes and stores the `bytes` bytes after the avoided ones, one
// sample per byte. Returns 0 or 1.
int StoreOneFile8(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                  uint32_t bytesToAvoid);

// Channels A and B interleaved byte by byte (A, B, A, B, ...): each file gets bytes / 2 samples
// after its bytesToAvoid / 2 avoided samples. A capture without one whole pair to keep is refused
// before anything is read. Returns 0 or 1.
int StoreTwoFiles8(IAcquisitionHost& host, const char* fileA, const char* fileB, uint32_t link,
                   uint32_t bytes, uint32_t bytesToAvoid);

}  // namespace zentrim
