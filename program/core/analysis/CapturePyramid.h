// SPDX-License-Identifier: GPL-3.0-or-later
// A stored capture's channel as a pyramid and the reader its queries take the ends of ranges from:
// what a view of a capture opened from disk needs.
#pragma once

#include <cstdint>

#include "MinMaxPyramid.h"
#include "StoredCapture.h"

namespace ryn::analysis {

// Reads the channel's signed values; the capture must outlive the reader.
SampleReader ChannelReader(const StoredCapture& capture, uint32_t channel);

// The pyramid of the channel's signed values, read through in blocks (a mapped capture is never
// copied whole).
MinMaxPyramid BuildPyramid(const StoredCapture& capture, uint32_t channel);

}  // namespace ryn::analysis
