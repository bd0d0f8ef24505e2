// SPDX-License-Identifier: GPL-3.0-or-later
// The streamed capture writer against the whole-buffer path: the text files hold exactly the bytes
// the library's StoreDataToFile writes for the same elements, whatever the block boundaries; csv
// and raw hold the same values and bytes; a failed read or write leaves no file.
#include "CaptureStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "AcquisitionFiles.h"
#include "ScratchDir.h"
#include "SimFixture.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the lines a sink logs.
class LogHost final : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class CaptureStreamTest : public ryntest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        m_module = Open();
    }
    void TearDown() override {
        m_module.reset();
        SimFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    // Feeds the read to the sink in pieces of `piece` bytes.
    static void Feed(zentrim::CaptureSink& sink, const std::vector<uint8_t>& read, size_t piece) {
        for (size_t at = 0; at < read.size(); at += piece) {
            sink.Take(at, read.data() + at, std::min(piece, read.size() - at));
        }
    }

    // What the library writes for one channel's elements, picked from the whole read.
    std::string LibraryText(const std::vector<uint8_t>& read, const zentrim::CaptureShape& shape,
                            uint32_t channel, const std::string& name) {
        std::vector<uint8_t> elements;
        for (uint64_t i = 0; i < shape.elements; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(shape.skipBytes + i * shape.UnitBytes() +
                                                        channel * shape.elementBytes);
            elements.insert(elements.end(), read.begin() + at,
                            read.begin() + at + shape.elementBytes);
        }
        const std::string path = Path(name);
        // (The library refuses a null buffer even for no bytes.)
        const uint8_t none = 0;
        m_module->get()->StoreDataToFile(path.c_str(), elements.empty() ? &none : elements.data(),
                                         static_cast<uint32_t>(elements.size()), shape.sampleBits,
                                         nullptr);
        return ReadAll(path);
    }

    ryntest::ScratchDir m_dir{"capture-stream"};
    std::unique_ptr<ryntest::OpenModule> m_module;
};

zentrim::CaptureShape Shape(uint32_t channels, uint32_t elementBytes, uint32_t bits, uint64_t skip,
                            uint64_t elements) {
    zentrim::CaptureShape shape;
    shape.channels = channels;
    shape.elementBytes = elementBytes;
    shape.sampleBits = bits;
    shape.skipBytes = skip;
    shape.elements = elements;
    return shape;
}

TEST_F(CaptureStreamTest, TextFilesHoldTheLibrarysBytesWhateverTheBlocks) {
    // Every layout the flows use: 14-bit words split in two, 14-bit one stream, 8-bit pairs, one
    // 8-bit stream, the Ryn427's 32-bit words; sizes that are not multiples of a block.
    const uint64_t n = (3u << 20) / 4 + 1234;
    const struct {
        const char* name;
        zentrim::CaptureShape shape;
    } cases[] = {
        {"two 16-bit channels", Shape(2, 2, 14, 8, n)},
        {"one 16-bit stream", Shape(1, 2, 14, 4, 2 * n + 1)},
        {"two 8-bit channels", Shape(2, 1, 8, 6, 2 * n + 3)},
        {"one 8-bit stream", Shape(1, 1, 8, 3, 4 * n)},
        {"32-bit words", Shape(1, 4, 32, 12, n)},
        {"nothing kept", Shape(2, 2, 14, 4, 0)},
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> read(c.shape.skipBytes + c.shape.elements * c.shape.UnitBytes() + 5);
        std::generate(read.begin(), read.end(), [&] { return static_cast<uint8_t>(random()); });
        for (const size_t piece : {size_t{zentrim::kReadBlockBytes}, size_t{1000003}, size_t{7}}) {
            if (piece == 7 && read.size() > (1u << 20)) {
                continue;  // tiny pieces on the small case only
            }
            SCOPED_TRACE(piece);
            std::vector<std::string> files;
            for (uint32_t ch = 0; ch < c.shape.channels; ++ch) {
                files.push_back(Path("stream" + std::to_string(ch) + ".txt"));
            }
            auto sink = zentrim::MakeTextSink(c.shape, files);
            Feed(*sink, read, piece);
            LogHost host;
            ASSERT_EQ(sink->Finish(host), 0);
            for (uint32_t ch = 0; ch < c.shape.channels; ++ch) {
                EXPECT_EQ(ReadAll(files[ch]),
                          LibraryText(read, c.shape, ch, "library" + std::to_string(ch) + ".txt"));
            }
            std::vector<std::string> expected;
            for (uint32_t ch = 0; ch < c.shape.channels; ++ch) {
                expected.insert(expected.end(), {"\r\n* Store data to file ...", "Done."});
            }
            EXPECT_EQ(host.lines, expected);
        }
    }
    // The small case with tiny pieces too: units cut by every boundary.
    const zentrim::CaptureShape small = Shape(2, 2, 14, 4, 1001);
    std::vector<uint8_t> read(4 + 1001 * 4);
    std::generate(read.begin(), read.end(), [&] { return static_cast<uint8_t>(random()); });
    auto sink = zentrim::MakeTextSink(small, {Path("a.txt"), Path("b.txt")});
    Feed(*sink, read, 3);
    LogHost host;
    ASSERT_EQ(sink->Finish(host), 0);
    EXPECT_EQ(ReadAll(Path("a.txt")), LibraryText(read, small, 0, "la.txt"));
    EXPECT_EQ(ReadAll(Path("b.txt")), LibraryText(read, small, 1, "lb.txt"));
}

TEST_F(CaptureStreamTest, CsvHoldsTheTextValuesAndRawTheBytesAsReceived) {
    const zentrim::CaptureShape shape = Shape(2, 2, 14, 4, 300001);
    std::vector<uint8_t> read(4 + 300001 * 4 + 3);
    std::mt19937 random(11);
    std::generate(read.begin(), read.end(), [&] { return static_cast<uint8_t>(random()); });

    auto csv = zentrim::MakeCsvSink(shape, Path("c.csv"), "A,B");
    auto raw = zentrim::MakeRawSink(3, 1000001, Path("r.bin"));
    Feed(*csv, read, zentrim::kReadBlockBytes);
    Feed(*raw, read, zentrim::kReadBlockBytes);
    LogHost host;
    ASSERT_EQ(csv->Finish(host), 0);
    ASSERT_EQ(raw->Finish(host), 0);
    EXPECT_TRUE(host.lines.empty());

    const auto lines = [](const std::string& text, const std::string& end) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t next = text.find(end, at);
            out.push_back(text.substr(at, next == std::string::npos ? next : next - at));
            if (next == std::string::npos) {
                break;
            }
            at = next + end.size();
        }
        return out;
    };
    const std::vector<std::string> a = lines(LibraryText(read, shape, 0, "la.txt"), "\r\n");
    const std::vector<std::string> b = lines(LibraryText(read, shape, 1, "lb.txt"), "\r\n");
    std::string expected = "A,B\n";
    for (size_t i = 0; i < a.size(); ++i) {
        expected += a[i] + "," + b[i] + "\n";
    }
    EXPECT_EQ(ReadAll(Path("c.csv")), expected);
    EXPECT_EQ(ReadAll(Path("r.bin")), std::string(read.begin() + 3, read.begin() + 3 + 1000001));
}

TEST_F(CaptureStreamTest, AFailedReadOrWriteLeavesNoFile) {
    // A read that ends early: nothing under the real names, and the log says how far it came.
    rynsim::QueueBytes(rynsim::Carrier::kPci, 0, rynsim::Link::kComport,
                       std::vector<uint8_t>(3u << 20, 1));
    std::ofstream(Path("dataA.txt")) << "kept";
    struct Log : zentrim::ILogSink {
        void ClearLog() override {}
        void AppendLog(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } log;
    zentrim::FlowAcquisitionHost host(m_module->get(), log, zentrim::ReadTimeout{200, 1});
    // Asks for more than the module sends: the last block times out.
    const std::string a = Path("dataA.txt");
    const std::string b = Path("dataB.txt");
    EXPECT_EQ(
        zentrim::StoreTwoFiles16(host, a.c_str(), b.c_str(), kRynLinkComport, (3u << 20) + 4096, 0),
        1);
    EXPECT_EQ(ReadAll(a), "kept");
    EXPECT_FALSE(std::filesystem::exists(b));
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_TRUE(log.lines[log.lines.size() - 2].starts_with("ERROR: Cannot read data:\r\n"));
    EXPECT_EQ(log.lines.back(), "3145728 of 3149824 bytes were read");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);  // no file left beside the names

    // A file that cannot be written: the store's lines as the library's store gives them.
    std::filesystem::create_directory(Path("taken"));
    auto sink = zentrim::MakeTextSink(Shape(1, 2, 14, 0, 2), {Path("taken")});
    const std::vector<uint8_t> read(4, 9);
    Feed(*sink, read, 4);
    LogHost lines;
    EXPECT_EQ(sink->Finish(lines), 1);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"\r\n* Store data to file ...",
                                                     "ERROR: Cannot store data:\r\n"
                                                     "Could not open the file"}));
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));
}

}  // namespace
