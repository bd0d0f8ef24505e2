// SPDX-License-Identifier: GPL-3.0-or-later
// Captured samples stored as text through the module object: values, widths, line ends, the date
// line, appending, and what the file holds when the call fails.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "WorkDirFixture.h"

namespace {

using CaptureFile = ryntest::WorkDirFixture;
using ryntest::ThrownCode;

// These are the codes StoreDataToFile throws, as the tests below check them.
constexpr uint32_t kErrBuffer = 0x000C0003;
constexpr uint32_t kErrOpenFile = 0x000C0004;
constexpr uint32_t kErrBitCount = 0x000C0005;
// Any non-zero low byte of the options word appends. 0x00FF and 0x0001 both do so in the append
// test.
constexpr uint16_t kAppend = 0x0001;
// A timestamp line is written for this bit and also for 0x8000, as the timestamp test shows.
constexpr uint16_t kTimestamp = 0x0100;

// The bytes of a buffer of elements as the capture holds them in memory.
template <typename Element>
std::string Bytes(std::initializer_list<Element> elements) {
    // The buffer holds count × element size bytes, copied as the elements lie in memory. For
    // example, three uint16_t give 6 bytes.
    std::string bytes(elements.size() * sizeof(Element), '\0');
    std::memcpy(bytes.data(), std::data(elements), bytes.size());
    return bytes;
}

// Lines are joined with CRLF and no trailing line end: {"1", "2"} gives "1\r\n2", and an empty
// list gives "".
std::string Lines(std::initializer_list<const char*> values) {
    std::string text;
    for (const char* value : values) {
        text += text.empty() ? "" : "\r\n";
        text += value;
    }
    return text;
}

}  // namespace

// The width selects the element size (1–8 bits one byte, 9–16 two, 17–32 four, 33–64 eight) and
// the mask. For example, 12 bits turns 0xF800 into 0x800, which is 2048, and 33 bits turns
// 0xFFFFFFFF80000000 into 0x180000000, which is 6442450944. Only 32 bits prints as signed.
// Trailing bytes short of a whole element are ignored.
TEST_F(CaptureFile, SamplesAreMaskedToTheirWidthOnePerLine) {
    const struct {
        const char* what;
        uint32_t bits;
        std::string data;
        std::string expected;
    } cases[] = {
        {"12 bits", 12, Bytes<uint16_t>({0xF800, 0x07FF}), Lines({"2048", "2047"})},
        {"8 bits", 8, Bytes<uint8_t>({0xFF, 0x00, 0x80}), Lines({"255", "0", "128"})},
        {"1 bit", 1, Bytes<uint8_t>({0x03, 0x02}), Lines({"1", "0"})},
        {"14 bits", 14, Bytes<uint16_t>({0x3FFF, 0x4000, 0xC001}), Lines({"16383", "0", "1"})},
        {"16 bits", 16, Bytes<uint16_t>({0xFFFF, 0x8000}), Lines({"65535", "32768"})},
        {"digit counts", 16, Bytes<uint16_t>({9, 10, 99, 100, 999, 1000, 9999, 10000}),
         Lines({"9", "10", "99", "100", "999", "1000", "9999", "10000"})},
        {"17 bits", 17, Bytes<uint32_t>({0xFFFFFFFF}), "131071"},
        {"31 bits", 31, Bytes<uint32_t>({0xFFFFFFFF, 0x80000001}), Lines({"2147483647", "1"})},
        {"32 bits signed", 32, Bytes<uint32_t>({0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0}),
         Lines({"-1", "-2147483648", "2147483647", "0"})},
        {"33 bits", 33, Bytes<uint64_t>({0xFFFFFFFF80000000}), "6442450944"},
        {"40 bits", 40, Bytes<uint64_t>({0xFFFFFFFFFFFFFFFF}), "1099511627775"},
        {"64 bits", 64, Bytes<uint64_t>({0xFFFFFFFFFFFFFFFF, 42}),
         Lines({"18446744073709551615", "42"})},
        {"10 bits, 10 bytes", 10, Bytes<uint16_t>({1, 2, 3, 4, 0xFFFF}),
         Lines({"1", "2", "3", "4", "1023"})},
        {"partial element ignored", 16, Bytes<uint8_t>({1, 0, 2, 0, 3}), Lines({"1", "2"})},
        {"less than one element", 16, Bytes<uint8_t>({7}), ""},
        {"8-byte element, 7 bytes", 64, Bytes<uint8_t>({1, 2, 3, 4, 5, 6, 7}), ""},
        {"no bytes", 8, "", ""},
    };
    auto module = Open();
    for (const auto& c : cases) {
        // The old content is written again for each case, so an empty result proves the file was
        // truncated rather than left alone.
        WriteFile("capture.txt", "old content");
        (*module)->StoreDataToFile("capture.txt", c.data.data(),
                                   static_cast<uint32_t>(c.data.size()), c.bits, nullptr);
        EXPECT_EQ(ReadFile("capture.txt"), c.expected) << c.what;
    }
}

// 600000 samples of 2 bytes give 1.2 MB of input. Each expected line is the 16-bit value masked to
// 14 bits, and only the last line has no CRLF.
TEST_F(CaptureFile, LongCapturesMatchFormattedTextAcrossBlocks) {
    // Enough 16-bit samples to fill several write blocks, each of every length from 1 to 5
    // digits, checked against the C library's formatting.
    std::vector<uint16_t> samples(600000);
    std::string expected;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Multiplying the index spreads the values, so that neighbouring lines differ in digit
        // count.
        samples[i] = static_cast<uint16_t>(i * 7919);
        char text[16];
        std::snprintf(text, sizeof text, i + 1 < samples.size() ? "%d\r\n" : "%d",
                      samples[i] & 0x3FFF);
        expected += text;
    }
    auto module = Open();
    (*module)->StoreDataToFile("long.txt", samples.data(),
                               static_cast<uint32_t>(samples.size() * 2), 14, nullptr);
    EXPECT_EQ(ReadFile("long.txt"), expected);
}

// Appending writes a CRLF after whatever the file ends with and then the values. On a missing file
// this produces a leading CRLF.
TEST_F(CaptureFile, AppendAddsALineEndAfterTheOldLastValue) {
    auto module = Open();
    WriteFile("run.txt", "7");
    const std::string data = Bytes<uint16_t>({1, 2, 3});
    // Each call passes a pointer to one element, so the options word is a single uint16_t.
    const uint16_t options[] = {kAppend, 0x00FF, 0x0001};
    (*module)->StoreDataToFile("run.txt", data.data(), 6, 16, &options[0]);
    EXPECT_EQ(ReadFile("run.txt"), "7\r\n1\r\n2\r\n3");
    (*module)->StoreDataToFile("run.txt", data.data(), 2, 16, &options[1]);
    EXPECT_EQ(ReadFile("run.txt"), "7\r\n1\r\n2\r\n3\r\n1") << "any non-zero low byte appends";
    (*module)->StoreDataToFile("new.txt", data.data(), 4, 16, &options[2]);
    EXPECT_EQ(ReadFile("new.txt"), "\r\n1\r\n2") << "appending creates a missing file";
}

// The stamp is a CRLF, then the date as day/month/year "at" the time, then a CRLF. Group 7
// captures the append line end, which follows the stamp. For "1\r\n2" with append, the added text
// is "\r\n<date>\r\n\r\n5\r\n6".
TEST_F(CaptureFile, TimestampLineCarriesTheLocalDateAndTime) {
    auto module = Open();
    const std::string data = Bytes<uint16_t>({5, 6});
    const std::regex layout(R"(\r\n(\d\d)/(\d\d)/(\d{4}) at (\d\d):(\d\d):(\d\d)\r\n)"
                            R"(((?:\r\n)?)5\r\n6)");
    const struct {
        uint16_t options;
        const char* before;
        const char* appendLine;
    } cases[] = {{kTimestamp, "", ""}, {0x8000, "", ""}, {kTimestamp | kAppend, "1\r\n2", "\r\n"}};
    for (const auto& c : cases) {
        WriteFile("stamped.txt", c.before);
        // The stamp must fall between the times taken before and after the call, with one second
        // of slack on either side. tm_isdst -1 lets mktime decide daylight saving time.
        const std::time_t start = std::time(nullptr);
        (*module)->StoreDataToFile("stamped.txt", data.data(), 4, 16, &c.options);
        const std::time_t end = std::time(nullptr);

        const std::string text = ReadFile("stamped.txt");
        // rfind with position 0 matches only a prefix, so this checks that the old text is kept at
        // the start.
        ASSERT_EQ(text.rfind(c.before, 0), 0u) << c.options;
        const std::string added = text.substr(std::strlen(c.before));
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(added, fields, layout)) << c.options << ": " << added;
        EXPECT_EQ(fields[7].str(), c.appendLine) << c.options;
        std::tm stamp{};
        stamp.tm_mday = std::stoi(fields[1]);
        stamp.tm_mon = std::stoi(fields[2]) - 1;
        stamp.tm_year = std::stoi(fields[3]) - 1900;
        stamp.tm_hour = std::stoi(fields[4]);
        stamp.tm_min = std::stoi(fields[5]);
        stamp.tm_sec = std::stoi(fields[6]);
        stamp.tm_isdst = -1;
        const std::time_t stamped = std::mktime(&stamp);
        EXPECT_GE(stamped, start - 1) << added;
        EXPECT_LE(stamped, end + 1) << added;
    }
}

// A null buffer throws before the file is touched, even when the width is also bad. A bad width
// throws after the file has been opened, which leaves it truncated, or leaves the append line end
// when appending.
TEST_F(CaptureFile, ErrorsBeforeTheSamplesKeepTheOldFileOrTheHeaderLines) {
    auto module = Open();
    const std::string data = Bytes<uint16_t>({1, 2});
    const uint16_t appendStamped = kAppend | kTimestamp;
    const uint16_t append = kAppend;
    const struct {
        const char* what;
        const void* data;
        uint32_t bits;
        const uint16_t* options;
        uint32_t code;
        std::string expected;  // "old" is what the file held before
    } cases[] = {
        {"null buffer keeps the file", nullptr, 16, nullptr, kErrBuffer, "old"},
        {"null buffer before the width", nullptr, 0, nullptr, kErrBuffer, "old"},
        {"width 0 truncates", data.data(), 0, nullptr, kErrBitCount, ""},
        {"width 65 truncates", data.data(), 65, nullptr, kErrBitCount, ""},
        {"width 0 appending adds the line end", data.data(), 0, &append, kErrBitCount, "old\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile("kept.txt", "old");
        // Every case passes 4 bytes, which is two 16-bit samples.
        EXPECT_EQ(ThrownCode([&] {
                      (*module)->StoreDataToFile("kept.txt", c.data, 4, c.bits, c.options);
                  }),
                  c.code)
            << c.what;
        EXPECT_EQ(ReadFile("kept.txt"), c.expected) << c.what;
    }

    // With append and timestamp, a width of 99 fails only after "old", its CRLF, the date line and
    // the append CRLF have been written.
    WriteFile("kept.txt", "old");
    EXPECT_EQ(ThrownCode([&] {
                  (*module)->StoreDataToFile("kept.txt", data.data(), 4, 99, &appendStamped);
              }),
              kErrBitCount);
    EXPECT_TRUE(std::regex_match(ReadFile("kept.txt"),
                                 std::regex(R"(old\r\n\d\d/\d\d/\d{4} at \d\d:\d\d:\d\d\r\n\r\n)")))
        << "the date line and the append line end stay";
}

// A directory, a path with missing parents and a null name all throw kErrOpenFile.
TEST_F(CaptureFile, FilesThatCannotBeOpenedOrWrittenRaiseOpenError) {
    auto module = Open();
    const std::string data = Bytes<uint16_t>({1, 2});
    std::filesystem::create_directory("folder");
    for (const char* name : {"folder", "missing/dir/capture.txt"}) {
        EXPECT_EQ(
            ThrownCode([&] { (*module)->StoreDataToFile(name, data.data(), 4, 16, nullptr); }),
            kErrOpenFile)
            << name;
    }
    EXPECT_EQ(ThrownCode([&] { (*module)->StoreDataToFile(nullptr, data.data(), 4, 16, nullptr); }),
              kErrOpenFile);

    // A device that takes no byte: the failed write must not pass as stored.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The error for a failed write has the same code, text and source file name as the error for a
    // failed open.
    const RYNExc error = ryntest::WhatThrew([&] {
                             (*module)->StoreDataToFile("/dev/full", data.data(), 4, 16, nullptr);
                         }).record;
    EXPECT_EQ(error.nCode, kErrOpenFile);
    EXPECT_STREQ(error.szText, "Could not open the file");
    EXPECT_STREQ(error.szFile, "RynFPGA1.cpp");
}

// A store whose writes fail part-way (here: the process may not grow a file beyond 64 KiB) leaves
// the file as it was: a new file is not created, a replaced one keeps its old text, an appended
// one is cut back to its old length.
TEST_F(CaptureFile, FailedStoreLeavesTheFileAsItWas) {
    // 65536 samples of "12345" take 7 bytes per line, so the file would be 65536 × 7 − 2 = 458750
    // bytes, far beyond the 64 KiB limit.
    auto module = Open();
    constexpr uint32_t kBytes = 128 * 1024;
    const std::vector<int16_t> data(kBytes / 2, 12345);  // about 450 KB of text
    const uint16_t append = kAppend;
    const struct {
        const char* what;
        const char* before;  // null: no file
        const uint16_t* options;
    } cases[] = {
        {"new file", nullptr, nullptr},
        {"replaced file", "old text", nullptr},
        {"appended file", "7", &append},
    };
    for (const auto& c : cases) {
        // The file is removed first so that the "new file" case really starts with no file.
        std::filesystem::remove("capture.txt");
        if (c.before != nullptr) {
            WriteFile("capture.txt", c.before);
        }
        // SIGXFSZ is ignored so that exceeding RLIMIT_FSIZE makes the write fail rather than end
        // the process.
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const ryntest::Thrown thrown = ryntest::WhatThrew(
            [&] { (*module)->StoreDataToFile("capture.txt", data.data(), kBytes, 16, c.options); });
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);

        EXPECT_EQ(thrown.record.nCode, kErrOpenFile) << c.what;
        if (c.before == nullptr) {
            EXPECT_FALSE(std::filesystem::exists("capture.txt")) << c.what;
        } else {
            EXPECT_EQ(ReadFile("capture.txt"), c.before) << c.what;
        }
        // Nothing is left beside it either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()),
                  c.before == nullptr ? 0 : 1)
            << c.what;
    }
}
