// SPDX-License-Identifier: GPL-3.0-or-later
// Converter figures of sines made here with known figures: quantised to a width, with white noise
// of a chosen power, with a harmonic of a chosen level, coherent and not.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "ConverterFigures.h"
#include "SampleCoding.h"

namespace ryn::analysis {
namespace {

constexpr size_t kSize = 16384;

struct Sine {
    uint32_t bits = 14;
    double cycles = 1021;     // over kSize samples; a prime count is coherent and visits every code
    double amplitude = 1.0;   // share of full scale
    double noiseRms = 0;      // share of full scale
    double thirdDbc = -1000;  // third harmonic level
    uint32_t seed = 7;
};

// Signed values of the sine, rounded to the width's codes and clipped to its range.
std::vector<int32_t> Make(const Sine& s) {
    const double half = std::ldexp(1.0, static_cast<int>(s.bits) - 1);
    // Amplitude 1 spans the codes from the lowest to the highest, centred between two codes.
    const double peak = s.amplitude * (half - 0.5);
    const double third = peak * std::pow(10.0, s.thirdDbc / 20);
    std::mt19937 random(s.seed);
    std::normal_distribution<double> noise(0.0, s.noiseRms * half);
    std::vector<int32_t> values(kSize);
    for (size_t i = 0; i < kSize; ++i) {
        const double phase = 2 * std::numbers::pi * s.cycles * static_cast<double>(i) / kSize;
        const double x = peak * std::sin(phase + 0.3) + third * std::sin(3 * (phase + 0.3)) +
                         (s.noiseRms > 0 ? noise(random) : 0.0) - 0.5;
        values[i] = static_cast<int32_t>(std::clamp(std::round(x), -half, half - 1));
    }
    return values;
}

SineFigures Figures(const Sine& s, WindowKind window) {
    AnalysisOptions options;
    options.spectrum.window = window;
    options.spectrum.fftSize = kSize;
    const ChannelFigures figures = AnalyseChannel(Make(s), s.bits, options);
    EXPECT_TRUE(figures.sine.has_value());
    return figures.sine.value_or(SineFigures{});
}

TEST(ConverterFigures, IdealQuantisedSineGivesTheWidthsEnobAndSnr) {
    for (const WindowKind window :
         {WindowKind::kRectangular, WindowKind::kHann, WindowKind::kBlackmanHarris4}) {
        SCOPED_TRACE(std::string(WindowName(window)));
        const SineFigures f = Figures({}, window);
        EXPECT_NEAR(f.enob, 14.0, 0.1);
        EXPECT_NEAR(f.snrDb, 86.0, 0.3);
        EXPECT_NEAR(f.frequencyBins, 1021.0, 0.01);
        EXPECT_NEAR(f.amplitudeDbfs, 0.0, 0.01);
    }
}

TEST(ConverterFigures, WhiteNoiseOfAChosenPowerGivesThatSnr) {
    // 16-bit codes so that quantisation adds little to the noise asked; its share is added to
    // the expectation.
    for (const double snr : {40.0, 60.0, 75.0}) {
        SCOPED_TRACE(snr);
        Sine s;
        s.bits = 16;
        s.amplitude = 0.5;
        const double signal = std::pow(0.5, 2) / 2;
        const double noisePower = signal / std::pow(10.0, snr / 10);
        s.noiseRms = std::sqrt(noisePower);
        const double quantisation = std::pow(std::ldexp(1.0, -15), 2) / 12;
        const double expected = 10 * std::log10(signal / (noisePower + quantisation));
        EXPECT_NEAR(Figures(s, WindowKind::kBlackmanHarris4).snrDb, expected, 0.3);
        EXPECT_NEAR(Figures(s, WindowKind::kHann).snrDb, expected, 0.3);
    }
}

TEST(ConverterFigures, ThirdHarmonicGivesThdAndSfdr) {
    Sine s;
    s.bits = 16;
    s.amplitude = 0.9;
    s.thirdDbc = -60;
    for (const double cycles : {1021.0, 3001.0}) {  // 3 x 3001 folds back below fs/2
        s.cycles = cycles;
        SCOPED_TRACE(cycles);
        const SineFigures f = Figures(s, WindowKind::kBlackmanHarris4);
        EXPECT_NEAR(f.thdDb, -60, 0.3);
        EXPECT_NEAR(f.sfdrDb, 60, 0.3);
        ASSERT_FALSE(f.harmonics.empty());
        EXPECT_NEAR(f.harmonics[1].bin, cycles * 3 < kSize / 2 ? cycles * 3 : kSize - cycles * 3,
                    0.01);
        EXPECT_LT(f.sinadDb, 60.1);
    }
}

// A 12-bit sine between bins through the 4-term Blackman-Harris window, whose main lobe is 8
// bins wide: the figures integrate 11 bins (5 on each side of the peak) and match the coherent
// sine's.
TEST(ConverterFigures, NonCoherentSineThroughBlackmanHarrisMatchesCoherent) {
    Sine coherent;
    coherent.bits = 12;
    coherent.amplitude = 0.95;
    const SineFigures reference = Figures(coherent, WindowKind::kBlackmanHarris4);
    for (const double offset : {0.25, 0.5, 0.37}) {
        Sine s = coherent;
        s.cycles += offset;
        SCOPED_TRACE(offset);
        const SineFigures f = Figures(s, WindowKind::kBlackmanHarris4);
        EXPECT_NEAR(f.snrDb, reference.snrDb, 0.5);
        EXPECT_NEAR(f.sinadDb, reference.sinadDb, 0.5);
        EXPECT_NEAR(f.amplitudeDbfs, reference.amplitudeDbfs, 0.05);
        EXPECT_NEAR(f.frequencyBins, s.cycles, 0.05);
    }
}

TEST(ConverterFigures, StatisticsAndAConstantChannel) {
    AnalysisOptions options;
    const std::vector<int32_t> constant(4096, -5);
    const ChannelFigures figures = AnalyseChannel(constant, 12, options);
    EXPECT_EQ(figures.min, -5);
    EXPECT_EQ(figures.max, -5);
    EXPECT_DOUBLE_EQ(figures.mean, -5);
    EXPECT_DOUBLE_EQ(figures.rms, 5);
    EXPECT_FALSE(figures.sine.has_value());  // nothing above DC
    options.spectrum.fftSize = 8192;
    EXPECT_THROW(AnalyseChannel(constant, 12, options), std::invalid_argument);
}

TEST(ConverterFigures, AveragingSegmentsKeepsTheFigures) {
    Sine s;
    s.bits = 16;
    s.amplitude = 0.5;
    s.noiseRms = 1e-3;
    s.cycles = 1021.3;
    AnalysisOptions options;
    options.spectrum.fftSize = 4096;
    options.spectrum.averages = 4;
    options.sampleRateHz = 1e6;
    options.fullScaleVpp = 4.0;  // +-2 V
    Spectrum spectrum;
    const ChannelFigures averaged = AnalyseChannel(Make(s), s.bits, options, &spectrum);
    ASSERT_TRUE(averaged.sine.has_value());
    EXPECT_EQ(spectrum.averages, 4u);
    const double expected = 10 * std::log10(0.125 / 1e-6);
    EXPECT_NEAR(averaged.sine->snrDb, expected, 0.5);
    EXPECT_NEAR(*averaged.sine->frequencyHz, 1021.3 / kSize * 1e6, 1e6 / 4096 * 0.05);
    EXPECT_NEAR(averaged.sine->amplitudeVolts.value_or(0), 1.0, 0.01);  // half of 2 V
    EXPECT_NEAR(averaged.rmsVolts.value_or(0), 1.0 / std::sqrt(2.0), 0.01);
    // The plot's dBFS reads the tone's amplitude at its peak bin: -6 dBFS for half scale, less the
    // scalloping of a tone between bins.
    const std::vector<double> dbfs = spectrum.Dbfs();
    const auto peak = std::max_element(dbfs.begin() + 5, dbfs.end());
    EXPECT_NEAR(*peak, -6.02, 0.5);
}

TEST(ConverterFigures, FiguresAsCsv) {
    NamedFigures row{"cap,1.txt", AnalyseChannel(Make({}), 14, {})};
    row.figures.channel = "A";
    const std::string csv = FiguresCsv(std::span(&row, 1));
    const size_t header = csv.find('\n');
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(csv.substr(0, 17), "file,channel,samp");
    EXPECT_EQ(csv.substr(header + 1, 14), "\"cap,1.txt\",A,");
    // Header and row have the same number of columns.
    const std::string line = csv.substr(header + 1);
    EXPECT_EQ(std::count(csv.begin(), csv.begin() + header, ','),
              std::count(line.begin(), line.end(), ',') - 1);  // one comma inside the quotes
}

}  // namespace
}  // namespace ryn::analysis
