#include "Ryn412Settings.h"

#include <chrono>
#include <thread>

namespace ryn::cli {

namespace {

constexpr uint32_t kRatios[] = {1, 2, 3, 4, 6, 8, 16};

}  // namespace

Ryn412Control Ryn412Settings::Control() const {
    Ryn412Control control{};
    control.externalClock = externalClock ? 1 : 0;
    control.triggerInverting = triggerInverting ? 1 : 0;
    control.externalTrigger = externalTrigger ? 1 : 0;
    control.channelSelection = channels;
    control.dataFormat = twosComplement ? 1 : 0;
    return control;
}

int32_t DividerCode(uint32_t ratio) {
    for (int32_t code = 0; code < 7; ++code) {
        if (kRatios[code] == ratio) {
            return code;
        }
    }
    return -1;
}

uint32_t DividerRatio(int32_t code) {
    return code >= 0 && code < 7 ? kRatios[code] : 0;
}

int ConfigureRyn412(IFRyn412& module, const Ryn412Settings& settings, zentrim::ILogSink& log,
                    RYNExc* error) {
    log.AppendLog("\r\n* Configuring ADCs ...");
    const Ryn412Control control = settings.Control();
    const Ryn412Levels levels{settings.offset, settings.gain, settings.offset, settings.gain};
    const Ryn412Dividers dividers{settings.adcDivider, settings.dacDivider};
    int result = 0;
    try {
        module.ResetDevices(settings.clockChip);
        module.SetControl(&control);
        module.ConfigureConverters(settings.test ? 3 : 0, &levels, settings.clockChip, &dividers,
                                   settings.vcxo);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    } catch (RYNExc& record) {
        log.AppendLog(std::string("ERROR: ") + record.szText);
        *error = record;
        result = 1;
    }
    log.AppendLog(result == 0 ? "ADCs configured" : "ERROR: Failed to configure ADCs");
    return result;
}

}  // namespace ryn::cli
