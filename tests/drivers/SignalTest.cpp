// SPDX-License-Identifier: GPL-3.0-or-later
// The generated ADC input and the byte layouts of the capture streams, which tests use to know
// what a capture must hold.
#include <cmath>
#include <numbers>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::CaptureLayout;
using rynsim::Carrier;
using rynsim::SampleFormat;
using rynsim::Signal;
using rynsim::TestPattern;
using rynsim::Waveform;

// Every sample computed on its own, as the module did before it copied repeating streams from a
// table of one period: the reference its bytes must equal, bit for bit (signals without noise).
uint32_t ReferenceCode(const Signal& signal, const SampleFormat& format, uint32_t channel,
                       uint64_t n, uint32_t bits) {
    const uint32_t mask = (1u << bits) - 1;
    uint32_t code = 0;
    switch ((channel & 1) == 0 ? format.testA : format.testB) {
        case TestPattern::kOff: {
            double phase =
                std::fmod(signal.frequency * static_cast<double>(n) + 0.25 * channel, 1.0);
            if (phase < 0.0) {
                phase += 1.0;
            }
            double wave = 1.0;
            switch (signal.waveform) {
                case Waveform::kSine:
                    wave = std::sin(2.0 * std::numbers::pi * phase);
                    break;
                case Waveform::kSquare:
                    wave = phase < 0.5 ? 1.0 : -1.0;
                    break;
                case Waveform::kTriangle:
                    wave = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                    break;
                case Waveform::kRamp:
                    wave = 2.0 * phase - 1.0;
                    break;
                case Waveform::kConstant:
                    break;
            }
            const double mid = static_cast<double>(1u << (bits - 1));
            const double top = static_cast<double>((1u << bits) - 1);
            code = static_cast<uint32_t>(
                std::clamp(std::round(mid + (mid - 1.0) * signal.amplitude * wave), 0.0, top));
            break;
        }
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

std::vector<uint8_t> ReferenceBytes(CaptureLayout layout, const Signal& signal, uint64_t offset,
                                    size_t bytes, const SampleFormat& format = {}) {
    struct Frame {
        uint32_t size;
        std::vector<uint32_t> channels;
        uint32_t bits;
    };
    const Frame frame = [&]() -> Frame {
        switch (layout) {
            case CaptureLayout::kWordsAB:
                return {4, {0, 1}, 14};
            case CaptureLayout::kWordsCD:
                return {4, {2, 3}, 14};
            case CaptureLayout::kSamplesA:
                return {2, {0}, 14};
            case CaptureLayout::kSamplesB:
                return {2, {1}, 14};
            case CaptureLayout::kBytesI:
                return {1, {0}, 8};
            default:
                return {2, {0, 1}, 8};
        }
    }();
    const uint32_t sampleBytes = frame.bits > 8 ? 2 : 1;
    std::vector<uint8_t> out;
    for (uint64_t position = offset; position < offset + bytes; ++position) {
        const uint64_t n = position / frame.size;
        const uint32_t within = static_cast<uint32_t>(position % frame.size);
        const uint32_t channel = frame.channels[within / sampleBytes];
        const uint32_t code = ReferenceCode(signal, format, channel, n, frame.bits);
        out.push_back(static_cast<uint8_t>(code >> (8 * (within % sampleBytes))));
    }
    return out;
}

TEST(SampleCode, WaveformsAtKnownPhases) {
    Signal square{Waveform::kSquare, 0.25, 0.5, 0.0, 1};
    EXPECT_EQ(rynsim::SampleCode(square, 0, 0, 14), 8192u + 4096u);  // high half
    EXPECT_EQ(rynsim::SampleCode(square, 0, 2, 14), 8192u - 4095u);  // low half, rounded up
    Signal sine{Waveform::kSine, 0.25, 1.0, 0.0, 1};
    EXPECT_EQ(rynsim::SampleCode(sine, 0, 0, 14), 8192u);
    EXPECT_EQ(rynsim::SampleCode(sine, 0, 1, 14), 16383u);
    EXPECT_EQ(rynsim::SampleCode(sine, 0, 3, 8), 1u);
    // Channel c lags by c quarter periods: B at sample 0 is A at sample 1.
    EXPECT_EQ(rynsim::SampleCode(sine, 1, 0, 14), rynsim::SampleCode(sine, 0, 1, 14));
    Signal ramp{Waveform::kRamp, 0.125, 1.0, 0.0, 1};
    EXPECT_EQ(rynsim::SampleCode(ramp, 0, 0, 8), 1u);
    EXPECT_EQ(rynsim::SampleCode(ramp, 0, 4, 8), 128u);
}

TEST(SampleCode, NoiseIsBoundedAndRepeatableForItsSeed) {
    const Signal quiet{Waveform::kConstant, 0.0, 0.0, 0.0, 1};
    const Signal noisy{Waveform::kConstant, 0.0, 0.0, 0.01, 7};
    const Signal otherSeed{Waveform::kConstant, 0.0, 0.0, 0.01, 8};
    int differences = 0;
    for (uint64_t n = 0; n < 200; ++n) {
        const uint32_t code = rynsim::SampleCode(noisy, 0, n, 14);
        EXPECT_NEAR(static_cast<double>(code), rynsim::SampleCode(quiet, 0, n, 14), 82.0);
        EXPECT_EQ(code, rynsim::SampleCode(noisy, 0, n, 14));
        differences += code != rynsim::SampleCode(otherSeed, 0, n, 14) ? 1 : 0;
    }
    EXPECT_GT(differences, 150);
}

TEST(CaptureBytes, LayoutsPutEachChannelWhereTheModelDoes) {
    const Signal signal{Waveform::kTriangle, 0.01, 0.9, 0.0, 1};
    const auto code = [&](uint32_t channel, uint64_t n, uint32_t bits) {
        return rynsim::SampleCode(signal, channel, n, bits);
    };
    const auto u16 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
    };
    const auto words = rynsim::CaptureBytes(CaptureLayout::kWordsAB, signal, 0, 8);
    EXPECT_EQ(u16(words, 4), code(0, 1, 14));
    EXPECT_EQ(u16(words, 6), code(1, 1, 14));
    const auto cd = rynsim::CaptureBytes(CaptureLayout::kWordsCD, signal, 0, 4);
    EXPECT_EQ(u16(cd, 0), code(2, 0, 14));
    EXPECT_EQ(u16(cd, 2), code(3, 0, 14));
    const auto onlyB = rynsim::CaptureBytes(CaptureLayout::kSamplesB, signal, 0, 4);
    EXPECT_EQ(u16(onlyB, 2), code(1, 1, 14));
    const auto bytes = rynsim::CaptureBytes(CaptureLayout::kBytesI, signal, 0, 3);
    EXPECT_EQ(bytes[2], code(0, 2, 8));
    const auto pairs = rynsim::CaptureBytes(CaptureLayout::kBytePairsIQ, signal, 0, 4);
    EXPECT_EQ(pairs[2], code(0, 1, 8));
    EXPECT_EQ(pairs[3], code(1, 1, 8));
    // A stream read in pieces is the same stream.
    const auto whole = rynsim::CaptureBytes(CaptureLayout::kWordsAB, signal, 0, 12);
    const auto tail = rynsim::CaptureBytes(CaptureLayout::kWordsAB, signal, 3, 9);
    EXPECT_EQ(std::vector<uint8_t>(whole.begin() + 3, whole.end()), tail);
    EXPECT_TRUE(rynsim::CaptureBytes(CaptureLayout::kNone, signal, 0, 4).empty());
}

// Streams that repeat are copied from a table of one period; they must still be the reference's
// bytes: the default signal and other frequencies p / 2^m over several periods and from odd
// offsets (also just below and beyond the sample index up to which the period holds exactly),
// every layout and format, and the streams that are computed sample by sample.
TEST(CaptureBytes, RepeatingStreamsAreTheSamplesComputedOneByOne) {
    const Signal defaults{};
    const Signal fine{Waveform::kSine, 12345.0 / 65536, 0.97, 0.0, 1};
    // Frames of `fine` from this index on are no longer repeated from its table.
    const uint64_t fineExact = ((1ull << 53) - 3 * (1ull << 14) - 1) / 12345 + 1;
    const struct {
        const char* name;
        Signal signal;
        uint64_t offset;
        size_t bytes;
    } signals[] = {
        {"default", defaults, 0, 3 * 256 + 7},
        {"default, odd offset", defaults, 1001, 5 * 256 + 3},
        {"default, past the table", defaults, 3, (200 << 10) + 5},
        {"default, far on", defaults, (1ull << 42) + 13, 999},
        {"square 1/8", {Waveform::kSquare, 0.125, 1.0, 0.0, 1}, 7, 301},
        {"triangle 3/256", {Waveform::kTriangle, 3.0 / 256, 0.9, 0.0, 1}, 5, 4099},
        {"ramp 1/4", {Waveform::kRamp, 0.25, 1.0, 0.0, 1}, 1, 101},
        {"constant", {Waveform::kConstant, 0.0, 0.5, 0.0, 1}, 3, 77},
        {"sine at 0", {Waveform::kSine, 0.0, 1.0, 0.0, 1}, 0, 40},
        {"period 65536", fine, 11, (256 << 10) + 9},
        {"period 65536, up to its limit", fine, (fineExact - 65536) * 4 - 4, 256 << 10},
        {"period 65536, across its limit", fine, fineExact * 4 - 1001, 3001},
        {"period 131072 (computed)", {Waveform::kSine, 1.0 / 131072, 0.9, 0.0, 1}, 9, 999},
        {"0.01 (computed)", {Waveform::kTriangle, 0.01, 0.8, 0.0, 1}, 17, 999},
    };
    const struct {
        CaptureLayout layout;
        SampleFormat format;
    } streams[] = {
        {CaptureLayout::kWordsAB, {}},
        {CaptureLayout::kWordsAB, {true, TestPattern::kOff, TestPattern::kOff}},
        {CaptureLayout::kWordsAB, {false, TestPattern::kRamp, TestPattern::kOff}},
        {CaptureLayout::kWordsAB, {true, TestPattern::kOff, TestPattern::kCheckerboard}},
        {CaptureLayout::kWordsCD, {}},
        {CaptureLayout::kSamplesA, {false, TestPattern::kMidScale, TestPattern::kOff}},
        {CaptureLayout::kSamplesB, {}},
        {CaptureLayout::kBytesI, {}},
        {CaptureLayout::kBytePairsIQ, {}},
    };
    for (const auto& c : signals) {
        for (const auto& stream : streams) {
            const bool large = c.bytes > 100000;
            const bool oneOfItsWidth = stream.layout == CaptureLayout::kWordsAB ||
                                       stream.layout == CaptureLayout::kSamplesB ||
                                       stream.layout == CaptureLayout::kBytesI ||
                                       stream.layout == CaptureLayout::kBytePairsIQ;
            if (large && (!oneOfItsWidth || stream.format.testA != TestPattern::kOff)) {
                continue;  // the long ones once per frame layout and sample width is enough
            }
            EXPECT_TRUE(
                rynsim::CaptureBytes(stream.layout, c.signal, c.offset, c.bytes, stream.format) ==
                ReferenceBytes(stream.layout, c.signal, c.offset, c.bytes, stream.format))
                << c.name << ", " << rynsim::CaptureLayoutName(stream.layout) << ", format "
                << stream.format.twosComplement << static_cast<int>(stream.format.testA)
                << static_cast<int>(stream.format.testB);
        }
    }
}

// What a running capture delivers, read in pieces of odd sizes past the end of the module's table,
// is the reference stream.
TEST_F(DriverTest, ACaptureOfTheDefaultSignalDeliversTheReferenceSamples) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
    IRynBoard* board = OpenPci();
    for (const bool twosComplement : {false, true}) {
        const uint16_t control = twosComplement ? 0x030C : 0x0308;
        WriteRegisters(board, {{0x1C, 0x0300}, {0, 0x0040}, {0, 0x0000}, {0x1C, control}});
        std::vector<uint8_t> read;
        for (const uint32_t piece : {1u, 3u, 250u, 4093u, 65537u, 70001u, 255u}) {
            const std::vector<uint8_t> part = ReadComport(board, piece);
            read.insert(read.end(), part.begin(), part.end());
        }
        EXPECT_TRUE(read == ReferenceBytes(CaptureLayout::kWordsAB, Signal{}, 0, read.size(),
                                           {twosComplement, TestPattern::kOff, TestPattern::kOff}))
            << "two's complement " << twosComplement;
    }
}

// The same for the Ryn479's 8-bit streams, channel I alone and both channels, whose period is
// not a multiple of any piece.
TEST_F(DriverTest, ARyn479CaptureDeliversTheReferenceSamples) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn479);
    IRynBoard* board = OpenPci();
    const struct {
        uint16_t adcWord0;
        CaptureLayout layout;
    } streams[] = {{0x0000, CaptureLayout::kBytesI}, {0x0010, CaptureLayout::kBytePairsIQ}};
    for (const auto& stream : streams) {
        WriteRegisters(board, {{0x80B, 0}, {0x80C, stream.adcWord0}, {0, 6}, {0, 0}});
        ASSERT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), stream.layout);
        std::vector<uint8_t> read;
        for (const uint32_t piece : {1u, 3u, 61u, 4093u, 65537u, 70001u, 255u}) {
            const std::vector<uint8_t> part = ReadComport(board, piece);
            read.insert(read.end(), part.begin(), part.end());
        }
        EXPECT_TRUE(read == ReferenceBytes(stream.layout, Signal{}, 0, read.size()))
            << rynsim::CaptureLayoutName(stream.layout);
        // The stop leaves the stream's next four words on the link it was read on.
        WriteRegisters(board, {{0, 6}});
        EXPECT_TRUE(ReadComport(board, 16) ==
                    ReferenceBytes(stream.layout, Signal{}, read.size(), 16));
    }
}

}  // namespace
}  // namespace ryntest
