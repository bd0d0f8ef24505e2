// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Waveform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr double kTwoPi = 6.283185307179586;

// n * amplitude as the 32-bit integer the module takes: it wraps like two's complement instead of
// overflowing.
int32_t ScaledAmplitude(int32_t amplitude, uint32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(amplitude) * n);
}

// Truncation toward zero into a 32-bit sample. A value beyond the range (an amplitude near the
// limit) is clipped to it and a NaN (from a NaN or zero period) gives 0, where a plain conversion
// would be undefined.
int32_t ToSample(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) [[likely]] {
        return static_cast<int32_t>(value);
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value > 0 ? INT32_MAX : INT32_MIN;
}

// Brings the phase back into [0, P) by subtracting the period. With P >= 1 the phase never
// exceeds P + 1, so one subtraction does it, exactly. A shorter period would need t / P steps per
// sample, and none at all would help once P is below the precision of t, so there the remainder
// is taken at once. P is never negative here, and a NaN period never wraps.
double WrapPhase(double t, double period) {
    if (!(t >= period)) {
        return t;
    }
    if (period >= 1.0) {
        do {
            t -= period;
        } while (t >= period);
        return t;
    }
    return std::fmod(t, period);
}

void Sine(int32_t amplitude, double period, int32_t* out, uint32_t count) {
    const double a = amplitude;
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = ToSample(a * std::sin((i * kTwoPi) / period) + a);
    }
}

// The other four signals carry a phase from sample to sample, and the phase (after its wrap or
// restart) is all that a sample depends on. Once it comes back to its first value, the samples
// repeat exactly, so the rest of the buffer is copied from that first cycle instead of being
// computed again. A phase that never returns (a period that is not a whole number of samples,
// or a NaN one) is simply computed to the end.
template <typename Sample, typename Advance>
void GeneratePhased(int32_t* out, uint32_t count, double firstPhase, Sample sample,
                    Advance advance) {
    double phase = firstPhase;
    uint32_t i = 0;
    while (i < count) {
        out[i++] = sample(phase);
        phase = advance(phase);
        if (phase == firstPhase) {
            break;
        }
    }
    for (uint32_t filled = i; filled < count;) {
        const uint32_t chunk = std::min(filled, count - filled);
        std::memcpy(out + filled, out, chunk * sizeof(int32_t));
        filled += chunk;
    }
}

void Triangle(int32_t amplitude, double period, int32_t* out, uint32_t count) {
    const double slope = ScaledAmplitude(amplitude, 4) / period;
    const double half = 0.5 * period;
    GeneratePhased(
        out, count, WrapPhase(0.0, period),
        [=](double t) { return ToSample(t < half ? slope * t : slope * (period - t)); },
        [=](double t) { return WrapPhase(t + 1.0, period); });
}

void Square(int32_t amplitude, double period, int32_t* out, uint32_t count) {
    const int32_t high = ScaledAmplitude(amplitude, 2);
    const double half = 0.5 * period;
    GeneratePhased(
        out, count, WrapPhase(0.0, period), [=](double t) { return t < half ? high : 0; },
        [=](double t) { return WrapPhase(t + 1.0, period); });
}

// The ramps restart at 0 or at P instead of wrapping, dropping the fraction.
void RisingRamp(int32_t amplitude, double period, int32_t* out, uint32_t count) {
    const double slope = ScaledAmplitude(amplitude, 2) / period;
    const auto restart = [=](double t) { return t >= period ? 0.0 : t; };
    GeneratePhased(
        out, count, restart(0.0), [=](double t) { return ToSample(slope * t); },
        [=](double t) { return restart(t + 1.0); });
}

void FallingRamp(int32_t amplitude, double period, int32_t* out, uint32_t count) {
    const double slope = ScaledAmplitude(amplitude, 2) / period;
    const auto restart = [=](double t) { return t <= 0.0 ? period : t; };
    GeneratePhased(
        out, count, restart(period), [=](double t) { return ToSample(slope * t); },
        [=](double t) { return restart(t - 1.0); });
}

}  // namespace

namespace ryn {

void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate, float signalFreq,
                      int32_t* buffer, uint32_t bytes) {
    if (type > kWaveFallingRamp) {
        return;
    }
    if (buffer == nullptr || bytes == 0) {
        RYN_RAISE(kErrBuffer);
    }
    if (sampleRate == 0.0f || signalFreq == 0.0f) {
        std::memset(buffer, 0, bytes);
        return;
    }
    const uint32_t count = bytes / 4;
    // The period is divided in single precision and only then widened; everything after it is
    // double. Both decide on which side of an integer a truncated sample falls.
    const float periodSingle = sampleRate / signalFreq;
    const double period = periodSingle;
    // A negative period (rate and frequency of opposite signs) would never wrap the phase of the
    // triangle and the square, so those two run on the period's magnitude and give the same
    // signal as for the positive period. The sine and the ramps are well defined with the sign as
    // it is (a mirrored sine, ramps that stay at their restart value).
    const double phasePeriod = std::fabs(period);
    switch (type) {
        case kWaveSine:
            Sine(amplitude, period, buffer, count);
            break;
        case kWaveTriangle:
            Triangle(amplitude, phasePeriod, buffer, count);
            break;
        case kWaveSquare:
            Square(amplitude, phasePeriod, buffer, count);
            break;
        case kWaveRisingRamp:
            RisingRamp(amplitude, period, buffer, count);
            break;
        default:
            FallingRamp(amplitude, period, buffer, count);
            break;
    }
}

}  // namespace ryn
