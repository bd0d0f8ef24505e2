// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn479 page's module steps as plain code: set the sampling clock and the ADC, and capture
// 8-bit samples into one or two files, always stopping the capture afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "AcquisitionFiles.h"
#include "IFRyn479.h"

namespace zentrim {

struct Ryn479Parameters {
    Ryn479AdcSettings settings{1, 128, 0, 0, 7};
    std::string saveFile = "data.txt";
    uint32_t hostLink = kRynLinkComport;
    FieldCount bytes = 1024;
    FieldCount bytesToAvoid = 0;
    // In MHz; replaced by the frequency the module reports.
    uint32_t samplingFrequency = 0;
    uint8_t onBoardClock = 1;
};

inline constexpr uint32_t kRyn479DrdaMax = 7;
inline constexpr int32_t kRyn479FieldMax = 255;
inline constexpr const char* kRyn479BadFrequencyLine =
    "ERROR: The sampling frequency must be a positive number of MHz";

// Sets the sampling clock (p.samplingFrequency becomes what the module reports) and the ADC. A
// frequency of 0 or one read from a negative number is refused before anything is sent. A module
// failure is logged as "ERROR: <text>" and ends the step. Returns 0 or 1 (1 without a line when
// there is no module).
int Ryn479ConfigureAdcStep(IFRyn479* module, IAcquisitionHost& host, Ryn479Parameters& p);

// The whole capture after the page has read its controls: arm, read and store (two files named
// with "A" and "B" when twoFiles), its result line, then "* Stop acquisition ..." with the stop
// step and its result line, which run after every attempt. Returns the capture's result.
int Ryn479AcquireAndStop(IFRyn479* module, IAcquisitionHost& host, const Ryn479Parameters& p,
                         bool twoFiles);

// The analog gain and offset fields whenever their text changes: a leading number above 255
// becomes "255" and one below 0 becomes "0"; text that does not begin with a number stays.
// Returns whether the text was replaced.
bool ApplyFieldLimit(std::string* text);

}  // namespace zentrim
