// The Ryn412 settings ryn takes as named arguments, with the Ryn412 page's "Default Values", and
// the page's parameters they become.
#pragma once

#include <cstdint>
#include <string>

#include "Ryn412Flows.h"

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

    zentrim::Ryn412Parameters Parameters() const;
};

// Divider code of a ratio ("3" -> 2), -1 for a ratio the clock chip has not.
int32_t DividerCode(uint32_t ratio);
uint32_t DividerRatio(int32_t code);

}  // namespace ryn::cli
