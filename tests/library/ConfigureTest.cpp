// SPDX-License-Identifier: GPL-3.0-or-later
// FPGA configuration through the module object: extraction of a bitstream into a file of the
// configuration's own in the temporary directory, the choice between bitstream and raw file, and
// every way the configuration can fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RynSim.h"
#include "WorkDirFixture.h"

namespace {

// CRC-32 (IEEE) bit by bit: the module keeps a configuration's checksum, not its bytes.
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

namespace fs = std::filesystem;
using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;
using ryntest::ThrownCode;

constexpr uint32_t kErrRawFile = 0x000C0001;
constexpr uint32_t kErrRawData = 0x000C0002;
constexpr uint32_t kErrWriteCancelled = 0x00020001;
const std::string kStartWord = "\xBC\xBC\xBC\xBC";
const std::string kEndWord = std::string("\x00\xBC\xBC\xBC", 4);

// What one board received: its resets and writes, in order.
struct Arrival {
    TraceKind kind;
    Link link;
    std::string data;

    bool operator==(const Arrival&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Arrival& entry) {
    return out << "{kind " << static_cast<int>(entry.kind) << ", link "
               << static_cast<int>(entry.link) << ", " << entry.data.size() << " bytes}";
}

uint8_t ReverseBits(uint8_t value) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit)) {
            reversed = static_cast<uint8_t>(reversed | (0x80u >> bit));
        }
    }
    return reversed;
}

// Configuration data that starts with 0xFF and cannot be mistaken for the end word (no 0x00).
std::string ConfigurationData(size_t bytes) {
    std::string data(bytes, '\0');
    data[0] = '\xFF';
    for (size_t i = 1; i < bytes; ++i) {
        data[i] = static_cast<char>(1 + (i * 7919) % 255);
    }
    return data;
}

// The raw file that the module must receive for the given configuration data.
std::string RawFileFor(const std::string& data) {
    std::string reversed = data;
    for (char& byte : reversed) {
        byte = static_cast<char>(ReverseBits(static_cast<uint8_t>(byte)));
    }
    return kStartWord + reversed + kEndWord;
}

// Runs in a work directory of its own with a temporary directory ($TMPDIR) of its own, so that
// the files a configuration makes there can be seen.
class Configure : public ryntest::WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        if (const char* old = std::getenv("TMPDIR")) {
            m_oldTmpDir = old;
        }
        m_tmpDir = fs::absolute("tmp").string();
        fs::create_directory(m_tmpDir);
        ::setenv("TMPDIR", m_tmpDir.c_str(), 1);
    }
    void TearDown() override {
        if (m_oldTmpDir) {
            ::setenv("TMPDIR", m_oldTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        WorkDirFixture::TearDown();
    }

    // The files in the temporary directory and their contents.
    std::set<std::string> TemporaryFiles() const {
        std::set<std::string> contents;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_tmpDir)) {
            contents.insert(ReadFile(entry.path().string()));
        }
        return contents;
    }

    static uint32_t ModuleResets() { return rynsim::Counters(Carrier::kPci, 0).resetModule; }
    static std::vector<Arrival> Arrivals(Carrier carrier = Carrier::kPci) {
        std::vector<Arrival> received;
        for (const rynsim::TraceEntry& entry : rynsim::Trace(carrier, 0)) {
            if (entry.kind == TraceKind::kWrite || entry.kind == TraceKind::kResetModule) {
                received.push_back(
                    {entry.kind, entry.link, std::string(entry.data.begin(), entry.data.end())});
            }
        }
        return received;
    }
    static Arrival Reset(Link link = Link::kComport) { return {TraceKind::kResetModule, link, ""}; }
    static Arrival Write(const std::string& data, Link link = Link::kComport) {
        return {TraceKind::kWrite, link, data};
    }

    std::string m_tmpDir;
    std::optional<std::string> m_oldTmpDir;
};

}  // namespace

TEST_F(Configure, BitstreamWithoutConfigurationDataSendsNothingAndLeavesNoFile) {
    WriteFile("header.bit", std::string("header only, no start byte\0\x7F\xFE", 30));
    WriteFile("empty.bit", "");
    fs::create_directory("folder.bit");
    auto module = Open();
    for (const char* name : {"missing.bit", "header.bit", "empty.bit", "folder.bit"}) {
        const RYNExc error =
            ryntest::WhatThrew([&] { (*module)->ConfigureFPGA(name, false); }).record;
        EXPECT_EQ(error.nCode, kErrRawData) << name;
        EXPECT_STREQ(error.szText, "Could not get the raw data from the bitstream") << name;
        EXPECT_STREQ(error.szFile, "RynFPGA1.cpp") << name;
        EXPECT_TRUE(TemporaryFiles().empty()) << name;
    }
    EXPECT_EQ(ModuleResets(), 0u) << "nothing reaches the module";
}

TEST_F(Configure, TemporaryFileThatCannotBeCreatedStopsBeforeTheReset) {
    WriteFile("design.bit", "hdr\xFF\x01\x02");
    auto module = Open();
    for (const std::string& folder : {m_tmpDir + "/missing", fs::absolute("design.bit").string()}) {
        ::setenv("TMPDIR", folder.c_str(), 1);
        const RYNExc error =
            ryntest::WhatThrew([&] { (*module)->ConfigureFPGA("design.bit", false); }).record;
        EXPECT_EQ(error.nCode, kErrRawFile) << folder;
        EXPECT_STREQ(error.szText, "Could not open the file for the raw FPGA data") << folder;
        EXPECT_STREQ(error.szFile, "RynFPGA1.cpp") << folder;
    }
    EXPECT_EQ(ModuleResets(), 0u);
    EXPECT_EQ(ReadFile("design.bit"), "hdr\xFF\x01\x02");
}

TEST_F(Configure, RawFileThatCannotBeOpenedFailsAfterTheReset) {
    fs::create_directory("folder.app");
    // One byte more than a transfer can carry (a sparse file: nothing of it is read).
    WriteFile("huge.app", "");
    fs::resize_file("huge.app", uint64_t{UINT32_MAX} + 1);
    auto module = Open();
    // Names without ".bit" (case matters) and quick configurations are sent as raw files.
    const struct {
        const char* name;
        uint32_t resetsAfter;
    } cases[] = {{"missing.app", 1},
                 {"DESIGN.BIT", 2},
                 {"design.Bit", 3},
                 {"folder.app", 4},
                 {"huge.app", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownCode([&] { (*module)->ConfigureFPGA(c.name, false); }), kErrRawFile)
            << c.name;
        EXPECT_EQ(ModuleResets(), c.resetsAfter) << c.name;
        EXPECT_TRUE(TemporaryFiles().empty()) << c.name << " is not extracted";
    }
    EXPECT_EQ(ThrownCode([&] { (*module)->ConfigureFPGA(nullptr, false); }), kErrRawFile);
}

TEST_F(Configure, BitstreamIsExtractedBitReversedAndSentInOneTransfer) {
    // 100 header bytes without 0xFF, then 900 bytes of configuration data.
    std::string data = ConfigurationData(900);
    data.replace(1, 3, "\x01\xFF\xAA");
    const std::string header(100, 'h');
    for (const char* name : {"design.bit", "image.bit.app"}) {
        rynsim::ResetWorld();
        WriteFile(name, header + data);
        auto module = Open();
        (*module)->ConfigureFPGA(name, false);

        const std::string raw = RawFileFor(data);
        ASSERT_EQ(raw.size(), 908u) << name;
        EXPECT_EQ(raw.substr(0, 8), kStartWord + "\xFF\x80\xFF\x55") << name;
        EXPECT_EQ(Arrivals(), (std::vector{Reset(), Write(raw)})) << name;
        const rynsim::Configuration loaded = rynsim::LastConfiguration(Carrier::kPci, 0);
        EXPECT_TRUE(loaded.configured) << name;
        EXPECT_TRUE(loaded.startWord) << name;
        EXPECT_FALSE(loaded.quick) << name;
        EXPECT_EQ(loaded.loads, 1u) << name;
        EXPECT_TRUE(TemporaryFiles().empty()) << name << ": the extracted file is removed";
    }
}

// The reversal works on whole vector blocks and finishes with a partial one: every remainder
// modulo the block width, with and without whole blocks before it, arrives reversed byte by byte.
TEST_F(Configure, EveryLengthOfConfigurationDataArrivesReversedToItsLastByte) {
    constexpr size_t kVectorBytes = 16;
    auto module = Open();
    for (size_t blocks : {0u, 1u}) {
        for (size_t remainder = 0; remainder < kVectorBytes; ++remainder) {
            const size_t length = blocks * kVectorBytes + remainder;
            if (length == 0) {
                continue;
            }
            std::string data = ConfigurationData(length);
            // The last bytes differ from their reversal, so a byte left out of the reversal shows.
            data.back() = length == 1 ? '\xFF' : '\x01';
            WriteFile("design.bit", "hdr" + data);
            rynsim::ClearTrace(Carrier::kPci, 0);
            (*module)->ConfigureFPGA("design.bit", false);
            EXPECT_EQ(Arrivals(), (std::vector{Reset(), Write(RawFileFor(data))}))
                << length << " bytes";
        }
    }
}

TEST_F(Configure, LargeBitstreamArrivesWhole) {
    // Several megabytes, more than the extraction handles in one block.
    const std::string data = ConfigurationData((5u << 20) / 2 + 3);
    WriteFile("large.bit", "header" + data);
    auto module = Open();
    (*module)->ConfigureFPGA("large.bit", false);
    const std::string expected = RawFileFor(data);
    const std::vector<Arrival> received = Arrivals();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].data == expected) << "the module received other bytes";
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).byteCount, expected.size() - 4);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// While two configurations are held in their transfers, each has extracted its bitstream into a
// file of its own in the temporary directory, readable by its owner only; nothing goes into the
// current directory, and both files are gone once the configurations end.
TEST_F(Configure, EveryConfigurationExtractsIntoAFileOfItsOwn) {
    rynsim::SetBoardCount(Carrier::kPci, 2);
    const std::string data[2] = {ConfigurationData(40), ConfigurationData(70)};
    const char* const names[2] = {"first.bit", "second.bit"};
    std::unique_ptr<ryntest::OpenModule> modules[2];
    std::thread configurations[2];
    uint32_t codes[2] = {};
    for (uint32_t board = 0; board < 2; ++board) {
        WriteFile(names[board], "hdr" + data[board]);
        rynsim::SetLinkFault(Carrier::kPci, board, Link::kComport, {.neverAnswers = true});
        modules[board] = Open(board);
        configurations[board] = std::thread([&, board] {
            codes[board] =
                ThrownCode([&] { (*modules[board])->ConfigureFPGA(names[board], false); });
        });
        EXPECT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, board, Link::kComport, 10000));
    }
    EXPECT_EQ(TemporaryFiles(), (std::set{RawFileFor(data[0]), RawFileFor(data[1])}));
    for (const fs::directory_entry& entry : fs::directory_iterator(m_tmpDir)) {
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_FALSE(fs::exists("RawData.tmp"));
    for (uint32_t board = 0; board < 2; ++board) {
        (*modules[board])->CancelData(kRynLinkComport);
        configurations[board].join();
        EXPECT_EQ(codes[board], kErrWriteCancelled);
    }
    EXPECT_TRUE(TemporaryFiles().empty());
}

// Two benches configuring from one folder at once, round after round, each round started by both
// together: every module receives its own bitstream, whole.
TEST_F(Configure, ConfigurationsAtOnceFromOneFolderNeverMix) {
    constexpr int kRounds = 20;
    rynsim::SetBoardCount(Carrier::kPci, 2);
    std::string data[2] = {ConfigurationData(3000000), ConfigurationData(2000001)};
    for (char& byte : data[1]) {
        byte = byte == '\xFF' ? byte : static_cast<char>(byte ^ 0x5A);  // other bytes than data[0]
    }
    const char* const names[2] = {"first.bit", "second.bit"};
    std::atomic<int> mixed[2] = {0, 0};
    std::atomic<int> failed[2] = {0, 0};
    std::barrier together(2);
    {
        std::unique_ptr<ryntest::OpenModule> modules[2];
        for (uint32_t board = 0; board < 2; ++board) {
            WriteFile(names[board], "hdr" + data[board]);
            rynsim::SetTraceLimit(Carrier::kPci, board, {.enabled = false});
            modules[board] = Open(board);
        }
        std::thread benches[2];
        for (uint32_t board = 0; board < 2; ++board) {
            benches[board] = std::thread([&, board] {
                const std::string expected = RawFileFor(data[board]);
                const std::vector<uint8_t> loaded(expected.begin(), expected.end() - 4);
                for (int round = 0; round < kRounds; ++round) {
                    together.arrive_and_wait();
                    try {
                        (*modules[board])->ConfigureFPGA(names[board], false);
                    } catch (RYNExc&) {
                        ++failed[board];
                        continue;
                    }
                    const rynsim::Configuration got =
                        rynsim::LastConfiguration(Carrier::kPci, board);
                    if (got.byteCount != loaded.size() || got.checksum != Crc32(loaded)) {
                        ++mixed[board];
                    }
                }
            });
        }
        for (std::thread& bench : benches) {
            bench.join();
        }
    }
    for (uint32_t board = 0; board < 2; ++board) {
        EXPECT_EQ(mixed[board].load(), 0) << "board " << board << " loaded the other's bitstream";
        EXPECT_EQ(failed[board].load(), 0) << "board " << board;
    }
}

// A file named as the library's temporary file used to be is the user's: it is configured from
// and left alone, also when the object is closed.
TEST_F(Configure, AUsersFileNamedLikeTheOldTemporaryFileIsKept) {
    const std::string raw = kStartWord + "\x12\x34" + kEndWord;
    WriteFile("RawData.tmp", raw);
    {
        auto module = Open();
        (*module)->ConfigureFPGA("RawData.tmp", false);
        EXPECT_EQ(Arrivals(), (std::vector{Reset(), Write(raw)}));
    }
    EXPECT_EQ(ReadFile("RawData.tmp"), raw);
}

TEST_F(Configure, QuickConfigurationSendsTheEndWordAloneAfterAReset) {
    WriteFile("design.app", "raw data");
    auto module = Open();
    // The bitstream is not read at all, so it need not even exist.
    for (const char* name : {"design.bit", "design.app", "missing.app"}) {
        rynsim::ClearTrace(Carrier::kPci, 0);
        (*module)->ConfigureFPGA(name, true);
        EXPECT_EQ(Arrivals(), (std::vector{Reset(), Write(kEndWord)})) << name;
        EXPECT_TRUE(rynsim::LastConfiguration(Carrier::kPci, 0).quick) << name;
    }
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(Configure, RawFilesAreSentUnchangedInOneTransfer) {
    const std::string bitstream = "header\xFF\x01\x02" + kEndWord;
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"DESIGN.BIT", bitstream},  // ".bit" only in another case: not a bitstream
        {"design.Bit", bitstream},
        {"ten.app", "0123456789"},  // 10 bytes: one 10-byte transfer
        {"loaded.app", kStartWord + "\x12\x34" + kEndWord},
        {"empty.app", ""},  // nothing to send after the reset
    };
    auto module = Open();
    for (const auto& c : cases) {
        WriteFile(c.name, c.content);
        rynsim::ClearTrace(Carrier::kPci, 0);
        (*module)->ConfigureFPGA(c.name, false);
        std::vector<Arrival> expected{Reset()};
        if (!c.content.empty()) {
            expected.push_back(Write(c.content));
        }
        EXPECT_EQ(Arrivals(), expected) << c.name;
        EXPECT_TRUE(TemporaryFiles().empty()) << c.name << " is not extracted";
    }
}

TEST_F(Configure, UsbCarrierLoadsOverItsLink) {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    const std::string data = ConfigurationData(64);
    WriteFile("design.bit", "hdr" + data);
    auto module = Open();
    (*module)->ConfigureFPGA("design.bit", false);
    EXPECT_EQ(Arrivals(Carrier::kUsb),
              (std::vector{Reset(Link::kUsb), Write(RawFileFor(data), Link::kUsb)}));
    EXPECT_TRUE(rynsim::LastConfiguration(Carrier::kUsb, 0).configured);
}

TEST_F(Configure, TransferErrorPassesOnAfterTheReset) {
    WriteFile("design.bit", "hdr" + ConfigurationData(16));
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite,
                              {.code = 0x00020001, .text = "", .count = 1});
    auto module = Open();
    const RYNExc error =
        ryntest::WhatThrew([&] { (*module)->ConfigureFPGA("design.bit", false); }).record;
    EXPECT_EQ(error.nCode, 0x00020001u);
    EXPECT_EQ(ModuleResets(), 1u);
    EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).configured)
        << "the module is left reset";
}

// The module is given 100 ms to start before the configuration returns; a configuration that
// failed returns at once with its error (not measured here: that would time the machine).
TEST_F(Configure, ConfigurationWaitsForTheModuleToStartBeforeReturning) {
    auto module = Open();
    const uint32_t loads = rynsim::LastConfiguration(Carrier::kPci, 0).loads;
    const auto start = std::chrono::steady_clock::now();
    (*module)->ConfigureFPGA("design.bit", true);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).loads, loads + 1);
    EXPECT_GE(waited, std::chrono::milliseconds(100));
}
