// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn412 page's module steps, without a window: configuring the converters and clock chip,
// and arming and storing one capture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AcquisitionFiles.h"
#include "IFRyn412.h"

namespace zentrim {

inline constexpr uint32_t kRyn412ChannelA = 1;
inline constexpr uint32_t kRyn412ChannelB = 2;
inline constexpr uint32_t kRyn412ChannelsAB = 3;
inline constexpr uint32_t kRyn412TestMode = 3;
inline constexpr uint32_t kRyn412SettleMs = 1000;

// The DAC fields' ranges.
inline constexpr int32_t kRyn412GainMax = 4095;
inline constexpr int32_t kRyn412OffsetMax = 2047;

inline constexpr const char* kRyn412ConfigureHeading = "\r\n* Configuring ADCs ...";
inline constexpr const char* kRyn412ConfigureFailed = "ERROR: Failed to configure ADCs";
inline constexpr const char* kRyn412Configured = "ADCs configured";
inline constexpr const char* kRyn412AcquireHeading = "\r\n* Acquire data ...";
inline constexpr const char* kRyn412AcquireFailed = "ERROR: Failed to acquire data";
inline constexpr const char* kRyn412Acquired = "Acquisition done.";

struct Ryn412Acquisition {
    std::string saveFile = "data.txt";
    uint32_t hostLink = kRynLinkComport;
    FieldCount bytes = 1024;
    FieldCount bytesToAvoid = 0;
};

// Everything the two flows send, as the page reads it from its controls.
struct Ryn412Parameters {
    Ryn412Control control{0, 0, 0, 0, static_cast<int32_t>(kRyn412ChannelsAB), 0};
    Ryn412Levels levels{0, kRyn412GainMax, 0, kRyn412GainMax};
    Ryn412Dividers dividers{2, 1};
    uint32_t testMode = 0;
    uint32_t vcxo = 1;
    uint32_t clockChip = kRyn412ClockChipCdcm7005;
    Ryn412Acquisition acquisition;
};

using WaitMs = std::function<void(uint32_t ms)>;

// Reset of the devices, the control word and the converter and clock-chip words, then the
// settling wait. A module failure is logged as "ERROR: <text>" and ends the step. 0 or 1.
int Ryn412ConfigureModule(IFRyn412* module, IAcquisitionHost& host, const Ryn412Parameters& p,
                          const WaitMs& wait);

// Arms a capture and stores it: one file for one channel, the two channel files for both.
int Ryn412AcquireData(IFRyn412* module, IAcquisitionHost& host, const Ryn412Parameters& p);

}  // namespace zentrim
