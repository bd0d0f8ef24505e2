// The Ryn412 settings ryn sends, with the Ryn412 page's "Default Values", and its Configure ADC
// and arm steps.
#pragma once

#include <cstdint>
#include <string>

#include "IFRyn412.h"
#include "ModuleFlows.h"

namespace ryn::cli {

struct Ryn412Settings {
    uint32_t clockChip = kRyn412ClockChipCdcm7005;
    uint32_t vcxo = 0;       // 0: 100 MHz, 1: 245.76 MHz
    int32_t adcDivider = 2;  // divider codes: 0 /1, 1 /2, 2 /3, 3 /4, 4 /6, 5 /8, 6 /16
    int32_t dacDivider = 1;
    int32_t channels = 3;  // 1 A, 2 B, 3 AB
    bool twosComplement = false;
    int32_t gain = 4095;
    int32_t offset = 0;
    bool externalClock = false;
    bool externalTrigger = false;
    bool triggerInverting = false;
    bool test = false;

    Ryn412Control Control() const;
};

// Divider code of a ratio ("3" -> 2), -1 for a ratio the clock chip has not.
int32_t DividerCode(uint32_t ratio);
uint32_t DividerRatio(int32_t code);

// ResetDevices, SetControl, ConfigureConverters, then 1000 ms for the chips to settle; logs as the
// page does. 0 on success, 1 on failure (the record in *error).
int ConfigureRyn412(IFRyn412& module, const Ryn412Settings& settings, zentrim::ILogSink& log,
                    RYNExc* error);

}  // namespace ryn::cli
