// The generated ADC input and the byte layouts of the capture streams, which tests use to know
// what a capture must hold.
#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::CaptureLayout;
using rynsim::Signal;
using rynsim::Waveform;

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

}  // namespace
}  // namespace ryntest
