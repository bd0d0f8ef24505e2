// The deterministic input signal of the simulated ADCs and the byte layouts of the capture
// streams. Tests call the same functions to know what a capture must contain.
#include <algorithm>
#include <cmath>
#include <numbers>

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
    const Frame frame = FrameOf(layout);
    if (frame.size == 0) {
        return {};
    }
    std::vector<uint8_t> out(bytes);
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
                    OutputCode(signal, format, frame.channels[s], index, frame.bits);
                for (uint32_t b = 0; b < sampleBytes; ++b) {
                    frameBytes[s * sampleBytes + b] = static_cast<uint8_t>(code >> (8 * b));
                }
            }
        }
        out[i] = frameBytes[position % frame.size];
    }
    return out;
}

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
