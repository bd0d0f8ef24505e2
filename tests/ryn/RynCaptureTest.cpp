// SPDX-License-Identifier: GPL-3.0-or-later
// ryn capture: the files the Ryn412 page writes for the same settings (from the bytes the
// simulated module delivers), the csv and raw alternatives, and the metadata beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "RynRun.h"

namespace {

using rynsim::CaptureLayout;
using rynsim::Carrier;
using ryntest::RynBench;

// The "configured = yes" setting lets the capture run without loading a bitstream first.
constexpr const char* kConfiguredRyn412 = "[pci 0]\nmodel = Ryn412\nconfigured = yes\n";

// The text of the library's capture files: one value per line, CR LF between them, none after
// the last.
std::string TextFile(const std::vector<uint16_t>& samples) {
    std::string text;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Only the low 14 bits of each value are written, so anything above them in the 16-bit
        // word never reaches the text.
        text += std::to_string(samples[i] & 0x3FFF);
        // The CR LF is added only between values. A single sample gives one number with no line
        // ending, and no samples give an empty string.
        if (i + 1 < samples.size()) {
            text += "\r\n";
        }
    }
    return text;
}

// The names in the bench's folder that begin with a prefix.
std::set<std::string> Entries(const RynBench& bench, const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bench.Dir())) {
        // The name is declared in the if statement's initializer, so it exists only for the prefix
        // check and the insert.
        if (const std::string name = entry.path().filename().string(); name.starts_with(prefix)) {
            names.insert(name);
        }
    }
    return names;
}

// Halves reads count little-endian 16-bit values. Value i starts at byte from + i·stride + offset;
// for example, from 8, stride 4 and offset 2 read bytes 10–11, then 14–15, and so on.
std::vector<uint16_t> Halves(const std::vector<uint8_t>& bytes, size_t from, size_t count,
                             size_t stride, size_t offset) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = from + i * stride + offset;
        out.push_back(static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    return out;
}

TEST(RynCapture, TwoChannelsGoIntoTheFilesThePageWritesAndTheMetadataDescribesThem) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    const auto run = bench.Run({"capture", "Ryn412", "--bytes", "64", "--avoid", "10", "-o",
                                "data.txt", "--configure-adc", "--adc-divider", "4"});
    ASSERT_EQ(run.status, 0) << run.err;

    // 74 bytes read; the avoided bytes drop whole 32-bit words (two), each file gets 16 samples.
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(CaptureLayout::kWordsAB, rynsim::Signal{}, 0, 74);
    // In the two-channel layout each 4-byte word holds A in its low half and B in its high half.
    // Starting at byte 8, sixteen words use bytes 8 to 71, which fills both files.
    EXPECT_EQ(bench.ReadFile("dataA.txt"), TextFile(Halves(stream, 8, 16, 4, 0)));
    EXPECT_EQ(bench.ReadFile("dataB.txt"), TextFile(Halves(stream, 8, 16, 4, 2)));
    // With two channels, data.txt itself is never written. Only dataA.txt, dataB.txt and the
    // metadata data.txt.json are.
    EXPECT_FALSE(bench.Exists("data.txt"));

    const auto meta = nlohmann::json::parse(bench.ReadFile("data.txt.json"));
    EXPECT_EQ(meta["model"], "Ryn412");
    EXPECT_EQ(meta["board"], 0);
    EXPECT_EQ(meta["channels"], "AB");
    EXPECT_EQ(meta["bits_per_sample"], 14);
    EXPECT_EQ(meta["bytes"], 64);
    // bytes counts only what was stored; bytes_avoided holds the 10 bytes requested to be skipped.
    EXPECT_EQ(meta["bytes_avoided"], 10);
    EXPECT_EQ(meta["files"], (nlohmann::json{"dataA.txt", "dataB.txt"}));
    // No --clock-chip was given, and the sampling clock is still recorded as CDCM7005.
    EXPECT_EQ(meta["sampling_clock"]["clock_chip"], "CDCM7005");
    EXPECT_EQ(meta["sampling_clock"]["adc_divider"], 4);
    EXPECT_TRUE(meta["bitstream"].is_null());
    EXPECT_FALSE(meta["program_version"].get<std::string>().empty());
    EXPECT_EQ(meta["time"].get<std::string>().size(), 20u);

    // The arm sequence ends the words: control register enabled, both channels.
    ASSERT_TRUE(bench.LoadState());
    // These are the command words the simulated module received during the run, read back from the
    // state file that LoadState just loaded.
    const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    ASSERT_FALSE(words.empty());
    // reg write 0x1C=0x0004 is sent as 0x101C0004. An upper half of 0x101C is therefore a write to
    // register 0x1C.
    EXPECT_EQ(words.back() & 0xFFFF0000, 0x101C0000u);
    EXPECT_EQ(words.back() & 0x0308, 0x0308u);
}

TEST(RynCapture, OneChannelTextCsvAndRawHoldTheSameSamples) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    // The one-channel layout puts a B sample in every 16-bit value. Its 40 bytes are the 8 avoided
    // bytes plus the 32 stored ones.
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(CaptureLayout::kSamplesB, rynsim::Signal{}, 0, 40);
    // A stride of 2 takes every value after byte 8: sixteen samples fill the 32 bytes.
    const std::vector<uint16_t> samples = Halves(stream, 8, 16, 2, 0);

    ASSERT_EQ(bench
                  .Run({"capture", "Ryn412", "--bytes", "32", "--avoid", "8", "--channels", "B",
                        "-o", "b.txt"})
                  .status,
              0);
    // With a single channel the text file keeps the given name, b.txt, with no channel letter
    // added.
    EXPECT_EQ(bench.ReadFile("b.txt"), TextFile(samples));

    ASSERT_EQ(bench
                  .Run({"capture", "Ryn412", "--bytes", "32", "--avoid", "8", "--channels", "B",
                        "--format", "csv", "-o", "b.csv"})
                  .status,
              0);
    // Unlike the text file, the CSV starts with a header naming the channel, uses LF endings, and
    // ends every line, including the last, with one.
    std::string csv = "B\n";
    for (uint16_t s : samples) {
        csv += std::to_string(s & 0x3FFF) + "\n";
    }
    EXPECT_EQ(bench.ReadFile("b.csv"), csv);

    ASSERT_EQ(bench
                  .Run({"capture", "Ryn412", "--bytes", "32", "--avoid", "8", "--channels", "B",
                        "--format", "raw", "-o", "b.raw"})
                  .status,
              0);
    // The raw file keeps the bytes after the avoided ones exactly as delivered, with no 14-bit
    // mask.
    EXPECT_EQ(bench.ReadFile("b.raw"), std::string(stream.begin() + 8, stream.end()));
    EXPECT_EQ(nlohmann::json::parse(bench.ReadFile("b.raw.json"))["format"], "raw");
}

TEST(RynCapture, ABitstreamConfiguredInTheSameRunIsRecordedWithItsChecksum) {
    RynBench bench;
    // Without "configured = yes" the module needs the bitstream given in this same run.
    bench.WriteConfig("[pci 0]\nmodel = Ryn412\n");
    std::string design = "hdr";
    design += std::string("\xFF\x01\x02\x03", 4);
    bench.WriteFile("design.bit", design);
    const auto run = bench.Run({"capture", "Ryn412", "--bytes", "16", "--channels", "A",
                                "--bitstream", "design.bit", "-o", "a.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto meta = nlohmann::json::parse(bench.ReadFile("a.txt.json"));
    EXPECT_EQ(meta["bitstream"]["file"], "design.bit");
    // CRC-32 of the seven bytes "hdr\xFF\x01\x02\x03".
    EXPECT_EQ(meta["bitstream"]["crc32"], "41ba7ce1");
    // With no --configure-adc in the run there is no sampling clock to describe, so the field is
    // null.
    EXPECT_TRUE(meta["sampling_clock"].is_null());
}

TEST(RynCapture, ConfigureInOneRunAndCaptureInTheNext) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn412\n");
    bench.WriteFile("design.bit", std::string("\xFF\x10\x20", 3));
    // The configuration is kept in the shared state file, which lets a separate capture run find
    // the module ready.
    ASSERT_EQ(bench.Run({"configure", "design.bit"}).status, 0);
    const auto run = bench.Run({"capture", "Ryn412", "--bytes", "8", "-o", "d.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --channels the run writes per-channel files. dA.txt can only appear if the second
    // run found the module configured.
    EXPECT_TRUE(bench.Exists("dA.txt"));
}

TEST(RynCapture, AFileThatCannotBeWrittenIsReportedAndLeavesNothingBehind) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    // The output name is taken by a folder: the capture is read, but cannot be stored under it.
    std::filesystem::create_directory(bench.PathOf("taken"));
    // Both formats are tried against the same folder name. Each must fail without changing what is
    // already there.
    for (const char* format : {"csv", "raw"}) {
        const auto run =
            bench.Run({"capture", "Ryn412", "--bytes", "16", "--format", format, "-o", "taken"});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_NE(run.err.find("ryn: cannot write taken"), std::string::npos) << run.err;
        // Only the folder remains: no partial data file and no taken.json beside it.
        EXPECT_EQ(Entries(bench, "taken"), (std::set<std::string>{"taken"}))
            << format << ": nothing left beside it, no metadata";
        EXPECT_TRUE(std::filesystem::is_directory(bench.PathOf("taken")));
    }
}

// The output names what it names: a link is written through to its file (which keeps its mode)
// and stays a link; a fifo and a device are written directly and stay what they are; a device
// without room fails the capture.
TEST(RynCapture, TheOutputIsWrittenThroughLinksAndIntoDevicesAndFifos) {
    namespace fs = std::filesystem;
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    // The output name is left out of this list because the run lambda appends it as the argument
    // after "-o".
    const std::vector<std::string> capture = {"capture", "Ryn412",   "--bytes", "32", "--channels",
                                              "A",       "--format", "raw",     "-o"};
    const auto run = [&](const std::string& output) {
        std::vector<std::string> args = capture;
        args.push_back(output);
        return bench.Run(args);
    };
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(CaptureLayout::kSamplesA, rynsim::Signal{}, 0, 32);
    const std::string raw(stream.begin(), stream.end());

    fs::create_directory(bench.PathOf("store"));
    bench.WriteFile("store/kept.raw", "old");
    // The unusual mode 0604 shows whether the capture wrote into the existing file or replaced it
    // with a new file carrying its own mode.
    fs::permissions(bench.PathOf("store/kept.raw"), fs::perms(0604));
    fs::create_symlink("store/kept.raw", bench.PathOf("link.raw"));
    const auto linked = run("link.raw");
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(bench.PathOf("link.raw")));
    EXPECT_EQ(bench.ReadFile("store/kept.raw"), raw);
    EXPECT_EQ(fs::status(bench.PathOf("store/kept.raw")).permissions(), fs::perms(0604));
    // The store folder must still hold just kept.raw: nothing was written beside the link's
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(bench.PathOf("store")), {}), 1);

    ASSERT_EQ(::mkfifo(bench.PathOf("pipe").c_str(), 0600), 0);
    // The read end is opened first, and without blocking. With a reader present, the capture's
    // open for writing succeeds; the 32 bytes then wait in the pipe until they are read after the
    // run.
    const int reader = ::open(bench.PathOf("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto piped = run("pipe");
    // The 64-byte buffer is larger than the 32 raw bytes, so a single read collects everything the
    // capture wrote.
    std::string got(64, '\0');
    const ssize_t size = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // A failed read returns -1. Clamping it to 0 turns that into an empty string, so the
    // comparison fails instead of passing a negative length to substr.
    EXPECT_EQ(got.substr(0, static_cast<size_t>(std::max<ssize_t>(size, 0))), raw);
    EXPECT_TRUE(fs::is_fifo(bench.PathOf("pipe")));
    EXPECT_TRUE(bench.Exists("pipe.json"));

    // /dev/full can be opened, but every write to it fails with ENOSPC. That makes it a device
    // without room.
    fs::create_symlink("/dev/full", bench.PathOf("full"));
    const auto full = run("full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("ryn: cannot write full"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_symlink(bench.PathOf("full")));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // A failed data write leaves no metadata file behind for the capture.
    EXPECT_FALSE(bench.Exists("full.json"));
}

}  // namespace
