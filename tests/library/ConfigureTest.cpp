// FPGA configuration through the module object: extraction of a bitstream into "RawData.tmp",
// the choice between bitstream and raw file, and every way the configuration can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "RynSim.h"
#include "WorkDirFixture.h"

namespace {

namespace fs = std::filesystem;
using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;
using ryntest::ThrownCode;

constexpr uint32_t kErrRawFile = 0x000C0001;
constexpr uint32_t kErrRawData = 0x000C0002;
constexpr const char* kRawFile = "RawData.tmp";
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

class Configure : public ryntest::WorkDirFixture {
protected:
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
};

}  // namespace

TEST_F(Configure, BitstreamWithoutConfigurationDataLeavesAnEmptyRawFile) {
    WriteFile("header.bit", std::string("header only, no start byte\0\x7F\xFE", 30));
    WriteFile("empty.bit", "");
    fs::create_directory("folder.bit");
    auto module = Open();
    for (const char* name : {"missing.bit", "header.bit", "empty.bit", "folder.bit"}) {
        WriteFile(kRawFile, "stale");
        const RYNExc error =
            ryntest::WhatThrew([&] { (*module)->ConfigureFPGA(name, false); }).record;
        EXPECT_EQ(error.nCode, kErrRawData) << name;
        EXPECT_STREQ(error.szText, "Could not get the raw data from the bitstream") << name;
        EXPECT_STREQ(error.szFile, "RynFPGA1.cpp") << name;
        EXPECT_TRUE(fs::is_regular_file(kRawFile)) << name;
        EXPECT_EQ(fs::file_size(kRawFile), 0u) << name;
    }
    EXPECT_EQ(ModuleResets(), 0u) << "nothing reaches the module";
}

TEST_F(Configure, RawFileThatCannotBeCreatedStopsBeforeTheReset) {
    WriteFile("design.bit", "hdr\xFF\x01\x02");
    fs::create_directory(kRawFile);
    auto module = Open();
    const RYNExc error =
        ryntest::WhatThrew([&] { (*module)->ConfigureFPGA("design.bit", false); }).record;
    EXPECT_EQ(error.nCode, kErrRawFile);
    EXPECT_STREQ(error.szText, "Could not open the file for the raw FPGA data");
    EXPECT_STREQ(error.szFile, "RynFPGA1.cpp");
    EXPECT_EQ(ModuleResets(), 0u);
    EXPECT_TRUE(fs::is_directory(kRawFile)) << "the directory is left alone";
    EXPECT_TRUE(fs::is_empty(kRawFile));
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
        EXPECT_FALSE(fs::exists(kRawFile)) << c.name << " is not extracted";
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

        const std::string raw = ReadFile(kRawFile);
        ASSERT_EQ(raw.size(), 908u) << name;
        EXPECT_EQ(raw.substr(0, 8), kStartWord + "\xFF\x80\xFF\x55") << name;
        EXPECT_EQ(raw, RawFileFor(data)) << name;
        EXPECT_EQ(Arrivals(), (std::vector{Reset(), Write(raw)})) << name;
        const rynsim::Configuration loaded = rynsim::LastConfiguration(Carrier::kPci, 0);
        EXPECT_TRUE(loaded.configured) << name;
        EXPECT_TRUE(loaded.startWord) << name;
        EXPECT_FALSE(loaded.quick) << name;
        EXPECT_EQ(loaded.loads, 1u) << name;
    }
}

TEST_F(Configure, LargeBitstreamArrivesWhole) {
    // Several megabytes, more than the extraction handles in one block.
    const std::string data = ConfigurationData((5u << 20) / 2 + 3);
    WriteFile("large.bit", "header" + data);
    auto module = Open();
    (*module)->ConfigureFPGA("large.bit", false);
    const std::string expected = RawFileFor(data);
    EXPECT_TRUE(ReadFile(kRawFile) == expected) << "RawData.tmp differs";
    const std::vector<Arrival> received = Arrivals();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].data == expected) << "the module received other bytes";
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).byteCount, expected.size() - 4);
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
    EXPECT_FALSE(fs::exists(kRawFile));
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
        EXPECT_FALSE(fs::exists(kRawFile)) << c.name << " is not extracted";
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
