// SPDX-License-Identifier: GPL-3.0-or-later
// The sample values of ryn's csv against the library's own text files, for every sample width:
// elements whose bits above the width are set (a converter's sign extension, a two's complement
// sample) give the values the text files hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CaptureStream.h"
#include "DecimalText.h"
#include "PageFlowFixture.h"

namespace {

// Elements with every pattern of the top bits, as little-endian bytes of `size` bytes each.
std::vector<uint8_t> Elements(size_t size) {
    const uint32_t patterns[] = {0x00000000, 0x00000001, 0x0000007F, 0x00000080, 0x000000FF,
                                 0x00001FFF, 0x00002000, 0x00003FFF, 0x00004000, 0x00007FFF,
                                 0x00008000, 0x00008001, 0x0000C000, 0x0000C123, 0x0000FFFF,
                                 0x7FFFFFFF, 0x80000000, 0xFFFF8000, 0xFFFFC123, 0xFFFFFFFF};
    std::vector<uint8_t> bytes;
    for (uint32_t pattern : patterns) {
        for (size_t b = 0; b < size; ++b) {
            bytes.push_back(static_cast<uint8_t>(pattern >> (8 * b)));
        }
    }
    bytes.insert(bytes.end(), size - 1, 0xFF);  // part of an element: neither writes it
    return bytes;
}

std::vector<int64_t> TextFileValues(const std::string& path) {
    std::ifstream in(path);
    std::vector<int64_t> values;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line != "\r") {
            values.push_back(std::stoll(line));
        }
    }
    return values;
}

// The values of the one column of a csv capture of the elements, its header line left out.
std::vector<int64_t> CsvValues(const std::vector<uint8_t>& bytes, uint32_t bits) {
    zentrim::CaptureShape shape;
    shape.channels = 1;
    shape.elementBytes = static_cast<uint32_t>(ryn::text::ElementBytes(bits));
    shape.sampleBits = bits;
    shape.elements = bytes.size() / shape.elementBytes;
    auto sink = zentrim::MakeCsvSink(shape, "values.csv", "A");
    sink->Take(0, bytes.data(), bytes.size());
    struct Host final : zentrim::IAcquisitionHost {
        int ReadData(void*, uint32_t, uint32_t) override { return 1; }
        int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
        void AddLog(const std::string&) override {}
    } host;
    EXPECT_EQ(sink->Finish(host), 0);
    std::ifstream in("values.csv");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "A");
    std::vector<int64_t> values;
    while (std::getline(in, line)) {
        values.push_back(std::stoll(line));
    }
    return values;
}

using SampleValuesTest = PageFlowFixture;

TEST_F(SampleValuesTest, EveryWidthGivesTheValuesOfTheLibrarysTextFile) {
    for (uint32_t bits = 1; bits <= 32; ++bits) {
        const std::vector<uint8_t> bytes = Elements(bits <= 8 ? 1 : bits <= 16 ? 2 : 4);
        (*m_generic)
            ->StoreDataToFile("values.txt", bytes.data(), static_cast<uint32_t>(bytes.size()), bits,
                              nullptr);
        const std::vector<int64_t> text = TextFileValues("values.txt");
        ASSERT_EQ(text.size(), 20u) << bits << " bits";
        EXPECT_EQ(CsvValues(bytes, bits), text) << bits << " bits";
    }
    // 14-bit samples in 16-bit fields: the two top bits never reach a value.
    const std::vector<uint8_t> fields = {0x00, 0xC0, 0xFF, 0xFF, 0x23, 0xC1, 0xFF, 0x3F};
    EXPECT_EQ(CsvValues(fields, 14), (std::vector<int64_t>{0, 0x3FFF, 0x0123, 0x3FFF}));
}

// Every element pattern of the short widths, all the lines of their table among them, through a
// text capture handed over in two pieces split inside an element: the file holds exactly the
// library's bytes.
TEST_F(SampleValuesTest, EveryShortElementGivesTheLibrarysLine) {
    struct Host final : zentrim::IAcquisitionHost {
        int ReadData(void*, uint32_t, uint32_t) override { return 1; }
        int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
        void AddLog(const std::string&) override {}
    } host;
    const auto fileBytes = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const uint32_t bits : {1u, 7u, 8u, 9u, 14u, 16u}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        zentrim::CaptureShape shape;
        shape.channels = 1;
        shape.elementBytes = static_cast<uint32_t>(ryn::text::ElementBytes(bits));
        shape.sampleBits = bits;
        std::vector<uint8_t> bytes;
        const uint32_t patterns = 1u << (8 * shape.elementBytes);
        for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
            for (uint32_t b = 0; b < shape.elementBytes; ++b) {
                bytes.push_back(static_cast<uint8_t>(pattern >> (8 * b)));
            }
        }
        shape.elements = patterns;
        (*m_generic)
            ->StoreDataToFile("library.txt", bytes.data(), static_cast<uint32_t>(bytes.size()),
                              bits, nullptr);
        auto sink = zentrim::MakeTextSink(shape, {"stream.txt"});
        const size_t split = bytes.size() / 3 | 1;
        sink->Take(0, bytes.data(), split);
        sink->Take(split, bytes.data() + split, bytes.size() - split);
        ASSERT_EQ(sink->Finish(host), 0);
        EXPECT_TRUE(fileBytes("stream.txt") == fileBytes("library.txt"));
    }
}

}  // namespace
