/*
 * Turns the Ryn412 settings into the page's parameters and converts between clock-chip divider
 * ratios and codes, where a code is its ratio's index in one seven-entry table.
 */
#include "Ryn412Settings.h"

namespace ryn::cli {

namespace {

constexpr uint32_t kRatios[] = {1, 2, 3, 4, 6, 8, 16};

}  // namespace

// Unlike the command options, channels and dividers are already codes here and pass through
// unchanged.
zentrim::Ryn412Parameters Ryn412Settings::Parameters() const {
    zentrim::Ryn412Parameters p;
    p.control.externalClock = externalClock ? 1 : 0;
    p.control.triggerInverting = triggerInverting ? 1 : 0;
    p.control.externalTrigger = externalTrigger ? 1 : 0;
    p.control.channelSelection = channels;
    p.control.dataFormat = twosComplement ? 1 : 0;
    p.levels = Ryn412Levels{offset, gain, offset, gain};
    p.dividers = Ryn412Dividers{adcDivider, dacDivider};
    p.testMode = test ? zentrim::kRyn412TestMode : 0;
    p.vcxo = vcxo;
    p.clockChip = clockChip;
    return p;
}

// For example, 16 gives 6. A ratio not in the table gives -1.
int32_t DividerCode(uint32_t ratio) {
    for (int32_t code = 0; code < 7; ++code) {
        if (kRatios[code] == ratio) {
            return code;
        }
    }
    return -1;
}

// A code outside 0 to 6 gives 0.
uint32_t DividerRatio(int32_t code) {
    return code >= 0 && code < 7 ? kRatios[code] : 0;
}

}  // namespace ryn::cli
