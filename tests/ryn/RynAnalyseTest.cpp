// SPDX-License-Identifier: GPL-3.0-or-later
// ryn capture --format sigmf and ryn analyse on captures the simulated module delivered: the
// recording's metadata and bytes, every format opening to the same samples, the figures of a
// known sine, and the errors of files that are not captures.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "RynRun.h"
#include "SigmfMeta.h"
#include "StoredCapture.h"

namespace {

using ryntest::RynBench;

// A sine of known frequency and level, little noise, on a Ryn412 that runs a configuration.
constexpr const char* kSineRyn412 =
    "[pci 0]\nmodel = Ryn412\nconfigured = yes\nsignal = sine\nfrequency = 0.0123\n"
    "amplitude = 0.8\nnoise = 0.002\n";
// Each value takes 2 bytes and there are two channels, so 65536 bytes give 65536 / 2 / 2 = 16384
// values per channel. That is also the FFT size expected further down.
constexpr int kBytes = 65536;  // 16384 samples of each channel

// With the converter set-up (whose settling wait takes a while) the run knows its sampling clock.
std::vector<std::string> CaptureArgs(const std::string& format, const std::string& output,
                                     const std::string& dataFormat, bool setUp = true) {
    // The short argument list skips the converter set-up. It is used where the sampling clock is
    // not checked, which keeps those runs quick.
    if (!setUp) {
        return {"-q",       "capture", "Ryn412", "--bytes", std::to_string(kBytes),
                "--format", format,    "-o",     output,    "--data-format",
                dataFormat};
    }
    // A 245.76 MHz VCXO divided by 2 gives the 122.88e6 samples per second that the SigMF
    // sample_rate and the analysis's frequency_hz are checked against.
    return {"-q",
            "capture",
            "Ryn412",
            "--bytes",
            std::to_string(kBytes),
            "--format",
            format,
            "-o",
            output,
            "--data-format",
            dataFormat,
            "--configure-adc",
            "--clock-chip",
            "ad9510",
            "--vcxo",
            "245.76",
            "--adc-divider",
            "2"};
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(RynAnalyse, SigmfRecordingHoldsTheRawBytesAndDescribesThem) {
    RynBench bench;
    bench.WriteConfig(kSineRyn412);
    for (const auto& [dataFormat, datatype] :
         {std::pair<std::string, std::string>{"binary", "ru16_le"}, {"twos", "ri16_le"}}) {
        SCOPED_TRACE(dataFormat);
        // The raw capture, taken without set-up, is the byte-for-byte reference that the SigMF
        // data file is compared with.
        ASSERT_EQ(bench.Run(CaptureArgs("raw", "r.raw", dataFormat, false)).status, 0);
        // Either file's name names the recording.
        const auto run = bench.Run(CaptureArgs("sigmf", "rec.sigmf-data", dataFormat));
        ASSERT_EQ(run.status, 0) << run.err;

        // The run was given rec.sigmf-data as its output, yet the metadata is read as
        // rec.sigmf-meta: both names come from the one recording name.
        const auto meta = nlohmann::json::parse(bench.ReadFile("rec.sigmf-meta"));
        const nlohmann::json& global = meta.at("global");
        EXPECT_EQ(global.at("core:datatype"), datatype);
        EXPECT_EQ(global.at("core:version"), ryn::analysis::kSigmfVersion);
        EXPECT_EQ(global.at("core:num_channels"), 2);
        // The rate is a double, so EXPECT_DOUBLE_EQ compares it within a few ulps of 245.76e6 / 2
        // instead of exactly.
        EXPECT_DOUBLE_EQ(global.at("core:sample_rate").get<double>(), 245.76e6 / 2);
        EXPECT_EQ(global.at("core:hw"), "Ryn412 on carrier board 0, comport link");
        EXPECT_EQ(global.at("core:extensions").at(0).at("name"), "ryn");
        EXPECT_EQ(global.at("ryn:model"), "Ryn412");
        EXPECT_EQ(global.at("ryn:sample_bits"), 14);
        EXPECT_EQ(global.at("ryn:sampling_clock").at("adc_divider"), 2);
        ASSERT_EQ(meta.at("captures").size(), 1u);
        EXPECT_EQ(meta.at("captures").at(0).at("core:sample_start"), 0);
        EXPECT_TRUE(meta.at("annotations").is_array());
        // Every key of the core namespace used is one the standard defines for global.
        for (const auto& [key, value] : global.items()) {
            if (key.starts_with("core:")) {
                EXPECT_TRUE((std::set<std::string>{"core:datatype", "core:version",
                                                   "core:num_channels", "core:sample_rate",
                                                   "core:hw", "core:extensions", "core:recorder"}
                                 .contains(key)))
                    << key;
            }
        }

        // The module's codes have nothing above the 14 bits: offset binary is stored as read,
        // two's complement with the sign carried up.
        std::vector<uint8_t> expected = Bytes(bench.ReadFile("r.raw"));
        ASSERT_EQ(expected.size(), size_t{kBytes});
        // Each 2-byte element is converted in place as a 14-bit value, in the coding the capture
        // used. The result is the expected SigMF data.
        for (size_t at = 0; at < expected.size(); at += 2) {
            ryn::analysis::ToSigmfElement(expected.data() + at, 2, 14,
                                          dataFormat == "twos"
                                              ? ryn::analysis::SampleCoding::kTwosComplement
                                              : ryn::analysis::SampleCoding::kOffsetBinary);
        }
        const std::vector<uint8_t> data = Bytes(bench.ReadFile("rec.sigmf-data"));
        EXPECT_EQ(data, expected);
        // Only for offset binary must the SigMF data also equal the raw file untouched.
        if (dataFormat == "binary") {
            EXPECT_EQ(data, Bytes(bench.ReadFile("r.raw")));
        }
        // rec.json is the run's own metadata file. It names both SigMF files as the capture's
        // output.
        const auto fileMeta = nlohmann::json::parse(bench.ReadFile("rec.json"));
        EXPECT_EQ(fileMeta.at("format"), "sigmf");
        EXPECT_EQ(fileMeta.at("files"), nlohmann::json({"rec.sigmf-data", "rec.sigmf-meta"}));
    }
}

TEST(RynAnalyse, EveryFormatOfOneCaptureOpensToTheSameSamples) {
    RynBench bench;
    bench.WriteConfig(kSineRyn412);
    // All four captures use two's complement and no set-up. The test relies on each run delivering
    // the same simulated bytes, so their samples can be compared.
    for (const std::string format : {"text", "csv", "raw", "sigmf"}) {
        ASSERT_EQ(bench.Run(CaptureArgs(format, "c." + format, "twos", false)).status, 0) << format;
    }
    // The list covers the text capture's metadata, channel A's own text file, and the csv, raw and
    // SigMF captures. The text format writes one file per channel, named with A or B before the
    // extension.
    const std::vector<std::string> opened = {"c.text.json", "cA.text", "c.csv", "c.raw",
                                             "c.sigmf-meta"};
    const auto reference = ryn::analysis::StoredCapture::Open({bench.PathOf("c.raw")});
    // kBytes / 4 = 16384 values per channel for the raw reference.
    ASSERT_EQ(reference.Samples(), kBytes / 4u);
    for (const std::string& name : opened) {
        SCOPED_TRACE(name);
        const auto capture = ryn::analysis::StoredCapture::Open({bench.PathOf(name)});
        // A channel's own text file finds the capture's metadata, so its coding too.
        EXPECT_EQ(capture.Info().coding, ryn::analysis::SampleCoding::kTwosComplement);
        EXPECT_EQ(capture.Info().sampleBits, 14u);
        // cA.text opens with a single channel, so only channel 0 is compared, against the
        // reference's channel A.
        for (uint32_t channel = 0; channel < capture.Channels(); ++channel) {
            EXPECT_EQ(capture.Values(channel), reference.Values(channel)) << channel;
        }
    }
    // Channel B's own file is channel B.
    const auto b = ryn::analysis::StoredCapture::Open({bench.PathOf("cB.text")});
    EXPECT_EQ(b.Info().channelNames, std::vector<std::string>{"B"});
    // Channel B's own file opens as channel 0. It must match the reference's second channel.
    EXPECT_EQ(b.Values(0), reference.Values(1));
}

TEST(RynAnalyse, TableAndJsonGiveTheSineOfTheCapture) {
    RynBench bench;
    bench.WriteConfig(kSineRyn412);
    // This capture uses offset binary and the converter set-up, so the analysis knows the sampling
    // clock and can give frequencies in hertz.
    ASSERT_EQ(bench.Run(CaptureArgs("text", "s.txt", "binary")).status, 0);

    // Analysing the metadata file gathers both channel files, sA.txt and sB.txt, into a single
    // result.
    const auto json = bench.Run({"analyse", "s.txt.json", "--json", "--window", "hann"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto result = nlohmann::json::parse(json.out);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].at("kind"), "text");
    EXPECT_EQ(result[0].at("model"), "Ryn412");
    EXPECT_EQ(result[0].at("fft_size"), 16384);
    EXPECT_EQ(result[0].at("file_values"), nlohmann::json({16384, 16384}));
    ASSERT_EQ(result[0].at("channels").size(), 2u);
    for (const auto& channel : result[0].at("channels")) {
        const auto& sine = channel.at("sine");
        EXPECT_NEAR(sine.at("frequency_cycles").get<double>(), 0.0123, 1e-5);
        // 0.0123 cycles per sample × 122.88e6 samples per second ≈ 1,511,424 Hz, with 100 Hz of
        // tolerance.
        EXPECT_NEAR(sine.at("frequency_hz").get<double>(), 0.0123 * 122.88e6, 100);
        // An amplitude of 0.8 of full scale is 20·log10(0.8) ≈ -1.94 dBFS.
        EXPECT_NEAR(sine.at("amplitude_dbfs").get<double>(), 20 * std::log10(0.8), 0.05);
        // Noise of 0.002 of full scale at most keeps SNR far above 40 dB and below the 14-bit
        // limit.
        EXPECT_GT(sine.at("snr_db").get<double>(), 40);
        // 86 dB is just above the ideal SNR of a 14-bit converter, 6.02·14 + 1.76 ≈ 86.04 dB.
        EXPECT_LT(sine.at("snr_db").get<double>(), 86);
        // ENOB must follow from SINAD exactly as (SINAD - 1.76) / 6.02. The tolerance of 1e-9 only
        // allows for rounding.
        EXPECT_NEAR(sine.at("enob").get<double>(),
                    (sine.at("sinad_db").get<double>() - 1.76) / 6.02, 1e-9);
    }

    const auto table = bench.Run({"analyse", "s.txt.json", "--window", "hann"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("sA.txt (16384 values) sB.txt (16384 values)"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("SINAD"), std::string::npos);
    // The JSON SNR of channel B is formatted to two decimals. Finding that string in the table
    // ties the table to the same figures, at the precision it prints.
    char snr[32];
    std::snprintf(snr, sizeof snr, "%.2f",
                  result[0]["channels"][1]["sine"]["snr_db"].get<double>());
    EXPECT_NE(table.out.find(snr), std::string::npos) << table.out;

    const auto csv = bench.Run({"analyse", "s.txt.json", "--csv"});
    ASSERT_EQ(csv.status, 0);
    // The CSV holds a header line plus one line for each of the two channels.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3);  // header, A, B
}

TEST(RynAnalyse, FilesThatAreNotCapturesAreReportedWithTheirLine) {
    RynBench bench;
    bench.WriteFile("bad.txt", "100\r\n200\r\nabc\r\n");
    bench.WriteFile("good.txt", "1\n2\n3\n");
    const auto run = bench.Run({"analyse", "bad.txt", "good.txt"});
    // One bad file gives status 1, but the files after it are still analysed and printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bad.txt: line 3: not a number: \"abc\""), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("good.txt: text"), std::string::npos);  // the others still analysed

    // An unknown window and a missing file are both reported with status 2, unlike the status 1 of
    // a file that fails analysis.
    EXPECT_EQ(bench.Run({"analyse", "good.txt", "--window", "kaiser"}).status, 2);
    EXPECT_EQ(bench.Run({"analyse", "missing.txt"}).status, 2);
    // good.txt holds 3 values, far fewer than the 1024 points requested. The run therefore fails
    // with status 1 and names the FFT size.
    const auto tooShort = bench.Run({"analyse", "good.txt", "--fft-size", "1024"});
    EXPECT_EQ(tooShort.status, 1);
    EXPECT_NE(tooShort.err.find("good.txt: an FFT of 1024 points"), std::string::npos)
        << tooShort.err;
}

}  // namespace
