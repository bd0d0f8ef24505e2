// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn455 page's module steps as plain code: configure the converters and clock chip, and arm
// a capture and store it in one or two files. The page (or the command-line program) logs the
// heading and the final line around them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AcquisitionFiles.h"
#include "IFRyn455.h"

namespace zentrim {

// The page's values as its controls give them.
struct Ryn455Parameters {
    std::string saveFile = "data.txt";
    uint32_t hostLink = kRynLinkComport;
    FieldCount bytes = 1024;
    FieldCount bytesToAvoid = 0;
    // Both pairs always get the same values; 3 selects both channels.
    Ryn455Control control{0, 0, 0, 0, 0, 0, 3, 3, 0, 0};
    uint32_t vcxo = kRyn455Vcxo100MHz;
    uint32_t testMode = 0;
    // As an empty field reads; the page's Default Values put 2 in the field.
    uint32_t clockDivider = 1;
};

inline constexpr uint32_t kRyn455BothChannels = 3;
// The module's byte counter has 31 bits.
inline constexpr uint32_t kRyn455MaxCount = 0x7FFFFFFF;
inline constexpr const char* kRyn455CountLine =
    "ERROR: The RYN455 counts at most 2147483647 bytes (bytes to acquire and to avoid together)";
inline constexpr uint32_t kRyn455SettleMs = 1000;

// Waits the given milliseconds (the clock chip's settling time).
using WaitMs = std::function<void(uint32_t)>;
void SleepMs(uint32_t ms);

// Resets the converters, writes the control record and the converter and clock-chip words, then
// waits for the clock to settle. A failure is logged as "ERROR: <text>" and ends the step.
// Returns 0 or 1 (1 without a line when there is no module).
int Ryn455ConfigureAdcStep(IFRyn455* module, IAcquisitionHost& host, const Ryn455Parameters& p,
                           const WaitMs& wait = SleepMs);

// Arms a capture of every byte that is then read (bytes to keep and bytes to avoid, so that a
// module that honours its count sends them all) and stores the kept bytes: both channels in two
// files named with "A" and "B", one channel in the save file. Counts that cannot be read are
// refused before anything is sent. Returns 0 or 1.
int Ryn455AcquireStep(IFRyn455* module, IAcquisitionHost& host, const Ryn455Parameters& p);

// The clock divider field when it loses the focus: a leading unsigned number of 0 or 1 becomes
// "2"; any other text stays. Returns whether the text was replaced.
bool ApplyDividerMinimum(std::string* text);

}  // namespace zentrim
