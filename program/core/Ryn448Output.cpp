// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn448Output.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "NumberText.h"
#include "RynErrorCodes.h"
#include "RynExc.h"

namespace zentrim {

namespace {

// Keeps the record with the sink before the text line is appended. Both module failures and the
// burst-size refusal in ConfigureMemoryData go through here.
void LogError(ILogSink& log, const RYNExc& error) {
    log.KeepRecord(error);
    log.AppendLog(std::string("ERROR: ") + error.szText);
}

}  // namespace

// Points = trunc(2·fs / f / 8), computed in double. For example, fs = 500 and f = 20.83 gives 1000
// / 20.83 = 48.008, and 48.008 × 0.125 = 6.001, so the result is 6.
bool Ryn448WaveformPoints(uint32_t samplingFrequency, float signalFrequency, uint32_t* points) {
    const double twice = 2.0 * samplingFrequency;
    const double exact = std::trunc(twice / static_cast<double>(signalFrequency) * 0.125);
    // A zero signal frequency divides to infinity and a NaN stays NaN, so both fail isfinite. A
    // negative frequency gives a negative count. Exactly 2048 points is still accepted.
    if (!std::isfinite(exact) || exact < 0.0 || exact > kRyn448MaxPoints) {
        return false;
    }
    *points = exact < 1.0 ? 1 : static_cast<uint32_t>(exact);
    return true;
}

// The first precision, from 2 up to 9 decimals, whose text reads back to the same count is kept.
// When the count itself fails, the 2-decimal text is returned. When no precision matches, the
// 9-decimal text is returned.
std::string Ryn448SignalText(uint32_t samplingFrequency, float signalFrequency) {
    constexpr int kFewest = 2;
    constexpr int kMost = 9;
    uint32_t wanted = 0;
    const bool counted = Ryn448WaveformPoints(samplingFrequency, signalFrequency, &wanted);
    std::string text;
    for (int digits = kFewest; digits <= kMost; ++digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(signalFrequency));
        text = buffer;
        uint32_t again = 0;
        // At fs = 500, 20.83 gives 6 points, while a frequency just above 20.8333 gives 5. Two
        // decimals would change the count in that case, so more digits are tried.
        if (!counted || (Ryn448WaveformPoints(samplingFrequency, ParseLeadingFloat(text), &again) &&
                         again == wanted)) {
            break;
        }
    }
    return text;
}

// A memoryData value other than the two known ones returns 1 without touching the module or
// writing a log line.
uint32_t ConfigureOutput(IFRyn448* module, ILogSink& log, uint32_t memoryData,
                         uint32_t* samplingFrequency, float* signalFrequency,
                         uint32_t signalSelection, bool onBoardClock) {
    switch (memoryData) {
        case kRyn448DirectData:
            return ConfigureDirectData(module, log, samplingFrequency, onBoardClock);
        case kRyn448MemoryData:
            return ConfigureMemoryData(module, log, samplingFrequency, signalFrequency,
                                       signalSelection, onBoardClock);
        default:
            return 1;
    }
}

uint32_t ConfigureDirectData(IFRyn448* module, ILogSink& log, uint32_t* samplingFrequency,
                             bool onBoardClock) {
    // A null module fails without a log line.
    if (module == nullptr) {
        return 1;
    }
    try {
        module->EnableOutput(false);
        module->SetControl(true, true, true);
        *samplingFrequency = module->SetSamplingClock(*samplingFrequency, onBoardClock);
        // Mode 0 with no samples; the memory path below passes mode 1 with its pattern.
        module->ConfigureDac(0, nullptr, 0);
        module->SetControl(true, true, true);
        module->SetControl(false, true, false);
        module->EnableOutput(true);
    } catch (const RYNExc& error) {
        LogError(log, error);
        return 1;
    }
    return 0;
}

uint32_t ConfigureMemoryData(IFRyn448* module, ILogSink& log, uint32_t* samplingFrequency,
                             float* signalFrequency, uint32_t signalSelection, bool onBoardClock) {
    if (module == nullptr) {
        return 1;
    }
    try {
        module->SetControl(true, true, false);
        module->SetControl(true, false, false);
        *samplingFrequency = module->SetSamplingClock(*samplingFrequency, onBoardClock);
        module->SetControl(true, true, true);

        // Refused before anything is allocated: a tiny signal frequency asks for more points
        // than the memory holds, and their byte count would wrap.
        uint32_t points = 0;
        // Counted from the frequency the module reported, not the one that was asked for.
        if (!Ryn448WaveformPoints(*samplingFrequency, *signalFrequency, &points)) {
            LogError(log,
                     MakeRynError(ryn::kErrBurstSize, "Zentrim", static_cast<uint32_t>(__LINE__)));
            return 1;
        }
        const double twice = 2.0 * *samplingFrequency;
        // One period spans exactly 8 x points samples.
        *signalFrequency = static_cast<float>(twice / (8.0 * points));

        std::vector<int32_t> samples;
        std::vector<int16_t> narrow;
        try {
            // Zeros stay where a selection the generator does not know writes nothing.
            samples.assign(size_t{8} * points, 0);
            narrow.resize(samples.size());
        } catch (const std::bad_alloc&) {
            return 1;
        }
        // The generator is given twice the sampling frequency as its rate. Its size argument is
        // 32·points, the byte size of the int32 buffer (8·points samples × 4 bytes). With at most
        // 2048 points this is at most 65536.
        module->GenerateWaveform(signalSelection, kRyn448Amplitude,
                                 static_cast<float>(*samplingFrequency * 2.0), *signalFrequency,
                                 samples.data(), 32 * points);
        // The DAC takes 16-bit samples: the low half of each.
        for (size_t i = 0; i < samples.size(); ++i) {
            // Going through uint32_t keeps the low 16 bits of a negative sample too. For example,
            // 32767 stays 32767, and −1 becomes 0xFFFF.
            narrow[i] = static_cast<int16_t>(static_cast<uint32_t>(samples[i]) & 0xFFFF);
        }
        // Given the point count, not the sample count.
        module->ConfigureDac(1, narrow.data(), points);
    } catch (const RYNExc& error) {
        LogError(log, error);
        return 1;
    }
    return 0;
}

}  // namespace zentrim
