// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of stored capture, written by the program's own capture sinks from one read, opens
// to the same samples; a malformed file gives an error that names it and the line.
#include "StoredCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "AcquisitionFiles.h"
#include "CapturePyramid.h"
#include "CaptureStream.h"
#include "ScratchDir.h"
#include "SigmfMeta.h"

namespace ryn::analysis {
namespace {

// Stands in for the acquisition host that a sink's Finish is given: the reads and stores answer 1
// without doing anything, and the log is kept so that a failing Finish can print it.
class NullHost final : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string& text) override { log += text; }
    std::string log;
};

// Each test writes into its own scratch directory, so files made by one case can be opened by name
// in the same test.
class StoredCaptureTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.File(name); }
    // Binary mode keeps the "\r\n" line ends of the text cases as written, so the parser sees
    // them.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // A read of `elements` units, with bits above the sample width set at random, fed to the sink
    // in uneven pieces.
    static std::vector<uint8_t> MakeRead(const zentrim::CaptureShape& shape) {
        // A fixed seed makes every run and every shape get the same bytes, so a failure can be
        // reproduced; the skip bytes and the bits above the sample width are random too, so the
        // readers must mask or drop them.
        std::mt19937 random(41);
        std::vector<uint8_t> read(shape.skipBytes + shape.elements * shape.UnitBytes());
        for (uint8_t& byte : read) {
            byte = static_cast<uint8_t>(random());
        }
        return read;
    }
    static void Feed(zentrim::CaptureSink& sink, const std::vector<uint8_t>& read) {
        NullHost host;
        // The pieces go 1, 4, 13, 40, 121, 364, 93, 280, 841, 524 bytes and so on (times 3 mod
        // 1000, plus 1), so they cut across elements and units at changing places; at is the
        // piece's offset in the whole read.
        for (size_t at = 0, piece = 1; at < read.size();
             at += piece, piece = piece * 3 % 1000 + 1) {
            sink.Take(at, read.data() + at, std::min(piece, read.size() - at));
        }
        // The sink writes its files only in Finish; the host's log is shown on failure.
        ASSERT_EQ(sink.Finish(host), 0) << host.log;
    }
    // The codes of element `i` of `channel` in the read, as the capture stores them.
    static uint32_t Code(const std::vector<uint8_t>& read, const zentrim::CaptureShape& shape,
                         uint64_t i, uint32_t channel) {
        // Channels sit one after another inside a unit, elementBytes apart, after the skipped
        // bytes at the start of the read.
        const uint8_t* at =
            read.data() + shape.skipBytes + i * shape.UnitBytes() + channel * shape.elementBytes;
        uint32_t value = 0;
        for (uint32_t b = 0; b < shape.elementBytes; ++b) {
            value |= uint32_t{at[b]} << (8 * b);
        }
        // Bytes are little-endian; the mask keeps the low sampleBits, e.g. bytes 0x34, 0xF2 at 14
        // bits give 0xF234 & 0x3FFF = 0x3234. At 32 bits the value is kept whole, since shifting
        // 1u by 32 is undefined.
        return shape.sampleBits >= 32 ? value : value & ((1u << shape.sampleBits) - 1);
    }

    ryntest::ScratchDir m_dir{"stored-capture"};
};

struct ShapeCase {
    uint32_t channels;
    uint32_t elementBytes;
    uint32_t bits;
    SampleCoding coding;
};

// One random read per shape is written by every sink kind, then each kind is opened back and
// compared with the codes taken straight from the read.
TEST_F(StoredCaptureTest, EveryKindOpensToTheSameSamples) {
    for (const ShapeCase& c : {ShapeCase{2, 2, 14, SampleCoding::kOffsetBinary},
                               ShapeCase{2, 2, 14, SampleCoding::kTwosComplement},
                               ShapeCase{2, 1, 8, SampleCoding::kOffsetBinary},
                               ShapeCase{1, 4, 32, SampleCoding::kTwosComplement},
                               ShapeCase{1, 2, 12, SampleCoding::kTwosComplement}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " x " + std::to_string(c.bits) + " bits " +
                     std::string(CodingName(c.coding)));
        zentrim::CaptureShape shape;
        shape.channels = c.channels;
        shape.elementBytes = c.elementBytes;
        shape.sampleBits = c.bits;
        // 2003 elements is not a round count, so the last piece and any block ends fall at odd
        // places.
        shape.elements = 2003;
        const std::vector<uint8_t> read = MakeRead(shape);
        const std::string base =
            Path("cap" + std::to_string(c.bits) + std::string(CodingName(c.coding)));
        const std::vector<std::string> textFiles =
            c.channels == 2 ? std::vector<std::string>{base + "A.txt", base + "B.txt"}
                            : std::vector<std::string>{base + "A.txt"};
        Feed(*zentrim::MakeTextSink(shape, textFiles), read);
        Feed(*zentrim::MakeCsvSink(shape, base + ".csv", c.channels == 2 ? "A,B" : "A"), read);
        // The raw sink copies the read's bytes from 0 to the end unchanged; its shape comes from
        // the sidecar JSON written next.
        Feed(*zentrim::MakeRawSink(0, read.size(), base + ".raw"), read);
        const std::string letters = c.channels == 2 ? "AB" : "A";
        // The raw file says nothing of its own shape, so this sidecar gives the channels, width,
        // coding and rate that the opener needs.
        const nlohmann::json rawMeta = {{"format", "raw"},
                                        {"files", {base + ".raw"}},
                                        {"channels", letters},
                                        {"bits_per_sample", c.bits},
                                        {"coding", CodingName(c.coding)},
                                        {"sample_rate_hz", 1.25e6}};
        std::ofstream(base + ".raw.json") << rawMeta.dump();
        SigmfRecording recording;
        recording.elementBytes = c.elementBytes;
        recording.sampleBits = c.bits;
        recording.coding = c.coding;
        recording.channels = c.channels;
        recording.samples = shape.elements;
        recording.sampleRateHz = 1.25e6;
        recording.bench = {{"model", "Ryn412"}, {"channels", letters}};
        // The flag asks for two's complement in the SigMF data; its metadata is built from the
        // same recording figures as the sidecar.
        Feed(*zentrim::MakeSigmfSink(shape, c.coding == SampleCoding::kTwosComplement,
                                     base + kSigmfDataSuffix, base + kSigmfMetaSuffix,
                                     SigmfMeta(recording).dump(2)),
             read);

        // Text and CSV hold bare numbers, so coding and width are given here; the raw and SigMF
        // files are opened with default options and must find theirs in the metadata.
        OpenOptions textOptions;  // the text files do not say their coding or width
        textOptions.coding = c.coding;
        textOptions.sampleBits = c.bits;
        const std::vector<std::pair<std::vector<std::string>, OpenOptions>> opens = {
            {textFiles, textOptions},        {{base + ".csv"}, textOptions},
            {{base + ".raw"}, {}},           {{base + ".raw.json"}, {}},
            {{base + kSigmfMetaSuffix}, {}}, {{base + kSigmfDataSuffix}, {}}};
        // Raw is opened both by its data file and by its sidecar, SigMF both by its meta and by
        // its data file; each must give the same capture.
        for (const auto& [paths, options] : opens) {
            SCOPED_TRACE(paths[0]);
            const StoredCapture capture = StoredCapture::Open(paths, options);
            ASSERT_EQ(capture.Channels(), c.channels);
            ASSERT_EQ(capture.Samples(), shape.elements);
            EXPECT_EQ(capture.Info().sampleBits, c.bits);
            EXPECT_EQ(capture.Info().coding, c.coding);
            EXPECT_EQ(capture.Info().channelNames[0], "A");
            // Only the raw sidecar and the SigMF metadata were given a sample rate, so only those
            // opens are checked for it.
            if (paths[0].find(".raw") != std::string::npos ||
                paths[0].find("sigmf") != std::string::npos) {
                EXPECT_EQ(capture.Info().sampleRateHz, 1.25e6);
            }
            for (uint32_t channel = 0; channel < c.channels; ++channel) {
                std::vector<int32_t> expected(shape.elements);
                for (uint64_t i = 0; i < shape.elements; ++i) {
                    // The expected value is the masked code turned signed by its coding, so random
                    // bits above the width must not reach the capture.
                    expected[i] = SignedValue(Code(read, shape, i, channel), c.bits, c.coding);
                }
                EXPECT_EQ(capture.Values(channel), expected) << "channel " << channel;
            }
        }
        // Data bytes: the raw elements, masked (offset binary) or sign-extended (two's
        // complement) from the sample width.
        std::ifstream data(base + kSigmfDataSuffix, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(data), {}};
        std::vector<uint8_t> expected = read;
        // The whole read is converted element by element in place, as the SigMF sink is expected
        // to have written it.
        for (size_t at = 0; at < expected.size(); at += c.elementBytes) {
            ToSigmfElement(expected.data() + at, c.elementBytes, c.bits, c.coding);
        }
        EXPECT_EQ(bytes, expected);
    }
}

// The pyramids a capture feeds while it writes equal those of the files it wrote.
TEST_F(StoredCaptureTest, PyramidTeeBuildsWhatTheFilesHold) {
    zentrim::CaptureShape shape;
    shape.channels = 2;
    shape.elementBytes = 2;
    shape.sampleBits = 14;
    // Eight skipped bytes before the first unit make the tee and the text sink agree on where
    // samples start.
    shape.skipBytes = 8;
    shape.elements = 70'001;
    const std::vector<uint8_t> read = MakeRead(shape);
    std::vector<MinMaxPyramid> pyramids;
    // The tee passes every piece on to the text sink and fills one pyramid per channel from the
    // same bytes, so nothing is read back from disk to build them.
    Feed(
        *zentrim::MakePyramidTee(zentrim::MakeTextSink(shape, {Path("teeA.txt"), Path("teeB.txt")}),
                                 shape, SampleCoding::kTwosComplement, pyramids),
        read);
    OpenOptions options;
    options.coding = SampleCoding::kTwosComplement;
    options.sampleBits = 14;
    const StoredCapture capture =
        StoredCapture::Open({Path("teeA.txt"), Path("teeB.txt")}, options);
    // One pyramid per channel must have been made by the tee.
    ASSERT_EQ(pyramids.size(), 2u);
    for (uint32_t channel = 0; channel < 2; ++channel) {
        const MinMaxPyramid built = BuildPyramid(capture, channel);
        EXPECT_EQ(pyramids[channel].Samples(), shape.elements);
        for (const auto& [from, to] :
             {std::pair<uint64_t, uint64_t>{0, 70'001}, {300, 69'000}, {4096, 8192}}) {
            EXPECT_EQ(pyramids[channel].Range(from, to, ChannelReader(capture, channel)),
                      built.Range(from, to, ChannelReader(capture, channel)));
        }
        // An independent scan of the stored values checks the whole range, not only agreement
        // between the two pyramids.
        const std::vector<int32_t> values = capture.Values(channel);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_EQ(pyramids[channel].Range(0, shape.elements, ChannelReader(capture, channel)),
                  (MinMax{*low, *high}));
    }
}

TEST_F(StoredCaptureTest, TextKeepsItsDateLinesOutAndGuessesTheWidth) {
    // The first line is empty and the date lines sit among the numbers with CRLF ends; only the
    // four numbers are samples.
    Write("dated.txt",
          "\r\n29/01/2025 at 10:11:12\r\n100\r\n16000\r\n7\r\n30/01/2025 at 00:00:01\r\n8");
    const StoredCapture capture = StoredCapture::Open({Path("dated.txt")});
    EXPECT_EQ(capture.Samples(), 4u);
    EXPECT_EQ(capture.Info().sampleBits, 14u);  // 16000 needs 14 bits
    EXPECT_EQ(capture.Info().coding, SampleCoding::kOffsetBinary);
    // No value is negative, so offset binary is chosen and each value is shifted down by half of
    // 2^14, 8192.
    EXPECT_EQ(capture.Values(0),
              (std::vector<int32_t>{100 - 8192, 16000 - 8192, 7 - 8192, 8 - 8192}));
    // A negative number makes the opener choose two's complement and keep the values as written.
    Write("signed.txt", "-5\n3\n");
    const StoredCapture signedCapture = StoredCapture::Open({Path("signed.txt")});
    EXPECT_EQ(signedCapture.Info().coding, SampleCoding::kTwosComplement);
    EXPECT_EQ(signedCapture.Values(0), (std::vector<int32_t>{-5, 3}));
}

TEST_F(StoredCaptureTest, MalformedFilesNameTheFileAndLine) {
    struct Case {
        std::string name;
        std::string content;
        std::string message;  // after the file's path
    };
    const nlohmann::json badType = {{"global", {{"core:datatype", "cf32_le"}}}};
    const std::vector<Case> cases = {
        {"letters.txt", "12\r\n13\r\n1x4\r\n", ": line 3: not a number: \"1x4\""},
        {"range.txt", "1\n99999999999\n", ": line 2: value out of the 32-bit range"},
        {"empty.txt", "", ": no values"},
        {"short.csv", "A,B\n1,2\n3\n", ": line 3: 1 columns, the header names 2"},
        {"long.csv", "A,B\n1,2\n3,4,5\n", ": line 3: more columns than the header's 2"},
        {"space.csv", "A\n1\n 2\n", ": line 3: not a number"},
        {"bad.sigmf-meta", badType.dump(), ": \"core:datatype\" \"cf32_le\""},
        {"notjson.json", "{\"format\": ", ": not valid JSON"},
        {"nofiles.json", "{\"format\": \"raw\"}", ": no \"files\""},
    };
    for (const Case& c : cases) {
        Write(c.name, c.content);
        try {
            StoredCapture::Open({Path(c.name)});
            ADD_FAILURE() << c.name << " opened";
        } catch (const CaptureFileError& e) {
            // rfind with position 0 tests that the message starts with the path and the expected
            // text, not merely contains it.
            EXPECT_EQ(std::string(e.what()).rfind(Path(c.name) + c.message, 0), 0u) << e.what();
        }
    }
    // Raw data that is not whole samples of its shape.
    Write("odd.raw", "123");
    // Opened by its data path, the raw file is read with the shape from this sidecar; 3 bytes
    // cannot hold whole samples of two 14-bit channels.
    Write("odd.raw.json", nlohmann::json{{"format", "raw"},
                                         {"files", {Path("odd.raw")}},
                                         {"channels", "AB"},
                                         {"bits_per_sample", 14}}
                              .dump());
    try {
        StoredCapture::Open({Path("odd.raw")});
        ADD_FAILURE() << "odd.raw opened";
    } catch (const CaptureFileError& e) {
        EXPECT_NE(std::string(e.what()).find("odd.raw: 3 bytes, not whole samples"),
                  std::string::npos)
            << e.what();
    }
    // A file that does not exist also gives the file error type, not some other exception.
    EXPECT_THROW(StoredCapture::Open({Path("missing.txt")}), CaptureFileError);
}

}  // namespace
}  // namespace ryn::analysis
