// SPDX-License-Identifier: LGPL-2.1-or-later
// The deterministic input signal of the simulated ADCs and the byte layouts of the capture
// streams. Tests call the same functions to know what a capture must contain.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "CaptureStream.h"
#include "RynSim.h"

namespace rynsim {

namespace {

// Uniform in [-1, 1), the same for the same seed, channel and sample.
double NoiseValue(uint32_t seed, uint32_t channel, uint64_t n) {
    uint64_t x = (static_cast<uint64_t>(seed) << 32 | channel) * 0x9E3779B97F4A7C15ull ^ n;
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) * 0x1.0p-52 - 1.0;
}

double WaveValue(Waveform waveform, double phase) {
    switch (waveform) {
        case Waveform::kSine:
            return std::sin(2.0 * std::numbers::pi * phase);
        case Waveform::kSquare:
            return phase < 0.5 ? 1.0 : -1.0;
        case Waveform::kTriangle:
            return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        case Waveform::kRamp:
            return 2.0 * phase - 1.0;
        case Waveform::kConstant:
            return 1.0;
    }
    return 0.0;
}

struct Frame {
    uint32_t size;
    uint32_t channels[2];
    uint32_t count;  // samples per frame
    uint32_t bits;
};

Frame FrameOf(CaptureLayout layout) {
    switch (layout) {
        case CaptureLayout::kWordsAB:
            return {4, {0, 1}, 2, 14};
        case CaptureLayout::kWordsCD:
            return {4, {2, 3}, 2, 14};
        case CaptureLayout::kSamplesA:
            return {2, {0, 0}, 1, 14};
        case CaptureLayout::kSamplesB:
            return {2, {1, 0}, 1, 14};
        case CaptureLayout::kBytesI:
            return {1, {0, 0}, 1, 8};
        case CaptureLayout::kBytePairsIQ:
            return {2, {0, 1}, 2, 8};
        default:
            return {0, {0, 0}, 0, 0};
    }
}

}  // namespace

uint32_t SampleCode(const Signal& signal, uint32_t channel, uint64_t n, uint32_t bits) {
    bits = std::clamp(bits, 2u, 16u);
    double phase = std::fmod(signal.frequency * static_cast<double>(n) + 0.25 * channel, 1.0);
    if (phase < 0.0) {
        phase += 1.0;
    }
    double value = signal.amplitude * WaveValue(signal.waveform, phase);
    if (signal.noise > 0.0) {
        value += signal.noise * NoiseValue(signal.seed, channel, n);
    }
    const double mid = static_cast<double>(1u << (bits - 1));
    const double top = static_cast<double>((1u << bits) - 1);
    const double code = std::clamp(std::round(mid + (mid - 1.0) * value), 0.0, top);
    return static_cast<uint32_t>(code);
}

namespace {

// The code a converter puts out for sample n: the signal or its test pattern, then the format.
// Two's complement flips the top bit of the offset-binary code; the field bits above the sample
// stay 0.
uint32_t OutputCode(const Signal& signal, const SampleFormat& format, uint32_t channel, uint64_t n,
                    uint32_t bits) {
    const uint32_t mask = (1u << bits) - 1;
    uint32_t code = 0;
    switch ((channel & 1) == 0 ? format.testA : format.testB) {
        case TestPattern::kOff:
            code = SampleCode(signal, channel, n, bits);
            break;
        case TestPattern::kMidScale:
            code = 1u << (bits - 1);
            break;
        case TestPattern::kCheckerboard:
            code = (n % 2 == 0 ? 0x5555u : 0xAAAAu) & mask;
            break;
        case TestPattern::kRamp:
            code = static_cast<uint32_t>(n) & mask;
            break;
    }
    if (format.twosComplement) {
        code ^= 1u << (bits - 1);
    }
    return code & mask;
}

}  // namespace

std::vector<uint8_t> CaptureBytes(CaptureLayout layout, const Signal& signal, uint64_t offset,
                                  size_t bytes, const SampleFormat& format) {
    if (FrameOf(layout).size == 0) {
        return {};
    }
    std::vector<uint8_t> out(bytes);
    detail::CaptureStream(layout, signal, format).Fill(out.data(), offset, bytes);
    return out;
}

namespace detail {

namespace {

constexpr int kMaxPeriodBits = 16;           // periods of up to 65536 frames
constexpr size_t kMinTableBytes = 64 << 10;  // the table holds whole periods, at least this much
constexpr uint64_t kExactIntegers = 1ull << 53;

// The period, in samples, after which a signal repeats exactly, and the sample index below which
// it does: with frequency p / 2^m, the phase frequency * n + c / 4 (c up to 3) is a multiple of
// 2^-M, M = max(m, 2), and is computed without rounding as long as its numerator stays below
// 2^53; the fmod that takes its fraction is always exact. Period 0: no such period.
struct SignalPeriod {
    uint64_t samples = 0;
    uint64_t exactBelow = 0;
};

SignalPeriod PeriodOf(const Signal& signal) {
    const double frequency = signal.frequency;
    if (signal.noise != 0.0 || !std::isfinite(frequency) || frequency < 0.0) {
        return {};
    }
    double scaled = frequency;
    int m = 0;
    while (scaled != std::floor(scaled)) {
        if (m == kMaxPeriodBits) {
            return {};
        }
        scaled *= 2.0;  // exact
        ++m;
    }
    if (scaled >= static_cast<double>(kExactIntegers)) {
        return {};
    }
    const int M = std::max(m, 2);
    const auto p = static_cast<uint64_t>(scaled);
    const uint64_t unit = p << (M - m);
    const uint64_t room = kExactIntegers - 3 * (1ull << (M - 2));
    const uint64_t exactBelow = unit == 0 ? kExactIntegers : (room - 1) / unit + 1;
    return {1ull << m, std::min(exactBelow, kExactIntegers)};
}

}  // namespace

CaptureStream::CaptureStream(CaptureLayout layout, const Signal& signal, const SampleFormat& format)
    : m_layout(layout), m_signal(signal), m_format(format) {
    const Frame frame = FrameOf(layout);
    m_frameBytes = frame.size;
    if (frame.size == 0) {
        return;
    }
    const SignalPeriod signalPeriod = PeriodOf(signal);
    uint64_t frames = 1;
    uint64_t exactFrames = UINT64_MAX;
    for (uint32_t s = 0; s < frame.count; ++s) {
        uint64_t samples = 0;
        switch ((frame.channels[s] & 1) == 0 ? format.testA : format.testB) {
            case TestPattern::kOff:
                samples = signalPeriod.samples;
                exactFrames = std::min(exactFrames, signalPeriod.exactBelow);
                break;
            case TestPattern::kMidScale:
                samples = 1;
                break;
            case TestPattern::kCheckerboard:
                samples = 2;
                break;
            case TestPattern::kRamp:
                samples = 1ull << frame.bits;
                break;
        }
        if (samples == 0) {
            return;
        }
        frames = std::max(frames, samples);  // powers of two: the largest is their multiple
    }
    m_periodBytes = frames * frame.size;
    m_exactFrames = exactFrames;
}

void CaptureStream::Fill(uint8_t* out, uint64_t offset, size_t bytes) {
    if (bytes == 0 || m_frameBytes == 0) {
        return;
    }
    const uint64_t lastFrame = (offset + bytes - 1) / m_frameBytes;
    const bool repeats = m_periodBytes != 0 && lastFrame < m_exactFrames;
    if (!repeats || (m_table.empty() && bytes < m_periodBytes)) {
        Compute(out, offset, bytes);
        return;
    }
    if (m_table.empty()) {
        const uint64_t periods = std::max<uint64_t>(1, kMinTableBytes / m_periodBytes);
        m_table.resize(periods * m_periodBytes);
        Compute(m_table.data(), 0, m_periodBytes);
        for (uint64_t p = 1; p < periods; ++p) {
            std::memcpy(m_table.data() + p * m_periodBytes, m_table.data(), m_periodBytes);
        }
    }
    uint64_t at = offset % m_table.size();
    while (bytes != 0) {
        const size_t run = static_cast<size_t>(std::min<uint64_t>(bytes, m_table.size() - at));
        std::memcpy(out, m_table.data() + at, run);
        out += run;
        bytes -= run;
        at = 0;
    }
}

void CaptureStream::Compute(uint8_t* out, uint64_t offset, size_t bytes) const {
    const Frame frame = FrameOf(m_layout);
    const uint32_t sampleBytes = frame.bits > 8 ? 2 : 1;
    uint64_t current = UINT64_MAX;
    uint8_t frameBytes[4] = {};
    for (size_t i = 0; i < bytes; ++i) {
        const uint64_t position = offset + i;
        const uint64_t index = position / frame.size;
        if (index != current) {
            current = index;
            for (uint32_t s = 0; s < frame.count; ++s) {
                const uint32_t code =
                    OutputCode(m_signal, m_format, frame.channels[s], index, frame.bits);
                for (uint32_t b = 0; b < sampleBytes; ++b) {
                    frameBytes[s * sampleBytes + b] = static_cast<uint8_t>(code >> (8 * b));
                }
            }
        }
        out[i] = frameBytes[position % frame.size];
    }
}

}  // namespace detail

const char* CaptureLayoutName(CaptureLayout layout) {
    switch (layout) {
        case CaptureLayout::kNone:
            return "none";
        case CaptureLayout::kWordsAB:
            return "words AB";
        case CaptureLayout::kSamplesA:
            return "samples A";
        case CaptureLayout::kSamplesB:
            return "samples B";
        case CaptureLayout::kWordsCD:
            return "words CD";
        case CaptureLayout::kBytesI:
            return "bytes I";
        case CaptureLayout::kBytePairsIQ:
            return "byte pairs IQ";
        case CaptureLayout::kPlayback:
            return "playback";
    }
    return "?";
}

}  // namespace rynsim
