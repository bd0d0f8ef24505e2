// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn479 through its exports: every operation's command words, as the send callback reported them
// and as the simulated module decoded them, the pauses of the ADC set-up and of long captures, the
// register reads, and the board record the open stored.
#include <chrono>
#include <functional>
#include <vector>

#include "ModelFixture.h"
#include "RynBoard.h"
#include "RynErrorCodes.h"

namespace ryntest {
namespace {

using namespace std::chrono_literals;
using rynsim::Link;

// The eight ADC values go out through the serial register file: index 5 := 1 first, then index i
// := value i, each data word followed by a 10 ms pause.
std::vector<uint32_t> AdcWords(const std::vector<uint16_t>& values) {
    // Index 5 := 1 opens the list, so eight values make 2 + 2 × 8 = 18 words, the count the pause
    // test asserts; each value follows its index, 0x80B then 0x80C.
    std::vector<Reg> writes = {{0x80B, 5}, {0x80C, 1}};
    for (uint16_t i = 0; i < values.size(); ++i) {
        writes.push_back({0x80B, i});
        writes.push_back({0x80C, values[i]});
    }
    return WriteWords(writes);
}

// Arms a capture for a byte count: 0x100 bytes = 0x40 words counted in registers 0x10/0x11 and
// 0x15/0x16.
std::vector<uint32_t> CountedStartWords(uint16_t low, uint16_t high) {
    // Twenty-three writes. low and high are the halves of the byte count divided by four: 0x100000
    // gives 0x40000, high 4 and low 0; 0x12345678 gives 0x048D159E, high 0x048D and low 0x159E.
    // The same pair goes to 0x10/0x11 and to 0x15/0x16, and registers 0x17 and 0x12 are each
    // stepped 3, 2, 0 and later 5, 4, 0.
    return WriteWords({{0, 6},       {0x42, 0x0202}, {0x0E, 0}, {0x0F, 0},   {0x10, low},
                       {0x11, high}, {0x13, 0},      {0x14, 0}, {0x15, low}, {0x16, high},
                       {0x17, 3},    {0x17, 2},      {0x17, 0}, {0x12, 3},   {0x12, 2},
                       {0x12, 0},    {0, 0},         {0x12, 5}, {0x12, 4},   {0x12, 0},
                       {0x17, 5},    {0x17, 4},      {0x17, 0}});
}

// Switches the simulated board on the carrier in use to the Ryn479 model in SetUp, before any test
// opens the module.
class Ryn479 : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        rynsim::SetModel(CarrierInUse(), BoardIndex(), rynsim::Model::kRyn479);
    }
    IFRyn479* Open() { return OpenModel<IFRyn479>("Ryn479"); }

    // Largest gap between two words the callback saw.
    Clock::duration LongestPause() const {
        const std::vector<Clock::time_point> times = SentTimes();
        // Starts at zero, so with fewer than two words the result is zero; only gaps between
        // consecutive send times count, not the wait before the first word.
        Clock::duration longest{};
        for (size_t i = 1; i < times.size(); ++i) {
            longest = std::max(longest, times[i] - times[i - 1]);
        }
        return longest;
    }
};

// One row of the operation table: the label printed with a mismatch, the call, and the exact words
// it must send.
struct Case {
    const char* call;
    std::function<void(IFRyn479*)> run;
    std::vector<uint32_t> words;
};

TEST_F(Ryn479, EveryOperationSendsItsWords) {
    constexpr Ryn479AdcSettings kPage{1, 128, 0, 0, 7};
    constexpr Ryn479AdcSettings kBoth{0, 0x12, 0x34, 1, 2};
    // The inner lambda copies frequency and settings, so the pointers handed to ConfigureAdc point
    // into the lambda itself and stay valid whenever the case runs.
    const auto adc = [](uint32_t frequencyMHz, Ryn479AdcSettings settings) {
        return [=](IFRyn479* m) { m->ConfigureAdc(&frequencyMHz, &settings); };
    };
    // Rows 249 and 250 pin the middle band edge: 249 still gives 0x5CAC and 250 already 0x6CAC.
    // SetControl puts its first argument in bit 0 and the other two in bits 1 and 2 of register 0.
    // SetRegister43 passes 0 to 3 through but writes 0 for 4 and for 0x10002, so a larger value is
    // not masked down to its low bits.
    const std::vector<Case> cases = {
        {"SetControl (1, 1, 1)", [](IFRyn479* m) { m->SetControl(1, 1, 1); }, {WriteWord(0, 7)}},
        {"SetControl (0, 1, 1)", [](IFRyn479* m) { m->SetControl(0, 1, 1); }, {WriteWord(0, 6)}},
        {"SetControl (1, 0, 0)", [](IFRyn479* m) { m->SetControl(1, 0, 0); }, {WriteWord(0, 1)}},
        // Frequency bands: 124 -> 0, 125 -> 1, 500 -> 2, 501 -> 3 (bits 12-13 of value 0).
        {"ConfigureAdc (124)", adc(124, kPage),
         AdcWords({0x4CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        {"ConfigureAdc (125)", adc(125, kPage),
         AdcWords({0x5CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        {"ConfigureAdc (249)", adc(249, kPage),
         AdcWords({0x5CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        {"ConfigureAdc (250)", adc(250, kPage),
         AdcWords({0x6CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        {"ConfigureAdc (500)", adc(500, kPage),
         AdcWords({0x6CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        {"ConfigureAdc (501)", adc(501, kPage),
         AdcWords({0x7CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF})},
        // Both channels (0x30), gain and offset in both bytes, test mode, DRDA in two fields.
        {"ConfigureAdc (both channels, test)", adc(300, kBoth),
         AdcWords({0x6CBC, 0x1212, 0x3434, 0, 0x841B, 0, 3, 0x04D2})},
        {"StartAcquisition (0, 0)", [](IFRyn479* m) { m->StartAcquisition(0, false); },
         WriteWords({{0, 6}, {0x42, 0x0202}, {0, 0}})},
        {"StartAcquisition (0x100000, 1)", [](IFRyn479* m) { m->StartAcquisition(0x100000, true); },
         CountedStartWords(0, 4)},
        {"StartAcquisition (0x12345678, 1)",
         [](IFRyn479* m) { m->StartAcquisition(0x12345678, true); },
         CountedStartWords(0x159E, 0x048D)},
        {"StopAcquisition (1)", [](IFRyn479* m) { m->StopAcquisition(1); }, {WriteWord(0, 6)}},
        {"PulseRegister33", [](IFRyn479* m) { m->PulseRegister33(); },
         WriteWords({{0x33, 1}, {0x33, 0}})},
        {"SetRegister34 (0xBEEF)",
         [](IFRyn479* m) { m->SetRegister34(0xBEEF); },
         {WriteWord(0x34, 0xBEEF)}},
        {"SetRegister43 (0)", [](IFRyn479* m) { m->SetRegister43(0); }, {WriteWord(0x43, 0)}},
        {"SetRegister43 (1)", [](IFRyn479* m) { m->SetRegister43(1); }, {WriteWord(0x43, 1)}},
        {"SetRegister43 (2)", [](IFRyn479* m) { m->SetRegister43(2); }, {WriteWord(0x43, 2)}},
        {"SetRegister43 (3)", [](IFRyn479* m) { m->SetRegister43(3); }, {WriteWord(0x43, 3)}},
        {"SetRegister43 (4)", [](IFRyn479* m) { m->SetRegister43(4); }, {WriteWord(0x43, 0)}},
        {"SetRegister43 (0x10002)",
         [](IFRyn479* m) { m->SetRegister43(0x10002); },
         {WriteWord(0x43, 0)}},
        {"IsRegister0Set", [](IFRyn479* m) { m->IsRegister0Set(); }, {ReadWord(0)}},
        {"ReadRegisterSetA",
         [](IFRyn479* m) {
             // Sized to the four answers the call fills; only the read requests are compared here.
             uint32_t out[4];
             m->ReadRegisterSetA(out);
         },
         {ReadWord(0x20), ReadWord(0x21), ReadWord(0x28), ReadWord(0x29)}},
        {"ReadRegisterSetB",
         [](IFRyn479* m) {
             uint32_t out[8];
             m->ReadRegisterSetB(out);
         },
         {ReadWord(0x22), ReadWord(0x23), ReadWord(0x24), ReadWord(0x25), ReadWord(0x2A),
          ReadWord(0x2B), ReadWord(0x2C), ReadWord(0x2D)}},
    };
    IFRyn479* module = Open();
    // One object runs every case in table order; ClearWords before each keeps earlier words out of
    // the comparison.
    for (const Case& c : cases) {
        ClearWords();
        c.run(module);
        ExpectWords(c.words, c.call);
    }
}

TEST_F(Ryn479, AdcSetUpPausesTenMillisecondsAfterEachDataWord) {
    IFRyn479* module = Open();
    const uint32_t frequency = 200;
    const Ryn479AdcSettings settings{1, 0, 0, 0, 0};
    module->ConfigureAdc(&frequency, &settings);
    const std::vector<uint32_t> words = SentWords();
    const std::vector<Clock::time_point> times = SentTimes();
    ASSERT_EQ(words.size(), 18u);
    // Values sit at odd positions after their index words; the gap after each is checked for i =
    // 1, 3, ..., 15, leaving out the value at 17, which nothing follows.
    for (size_t i = 1; i + 1 < words.size(); i += 2) {
        // A value write shows 0x180C in its high half, so an index word at this position fails
        // here.
        EXPECT_EQ(words[i] >> 16, 0x180Cu) << "word " << i;
        EXPECT_GE(times[i + 1] - times[i], 10ms) << "after data word " << i;
    }
}

TEST_F(Ryn479, OnlyCapturesAbove0x100000BytesWaitBeforeStartingTheCounters) {
    IFRyn479* module = Open();
    // Exactly 0x100000 takes the counted path without the wait: 23 words and no gap of 400 ms.
    module->StartAcquisition(0x100000, true);
    EXPECT_EQ(SentWords().size(), 23u);
    EXPECT_LT(LongestPause(), 400ms) << "0x100000 bytes are started without the wait";

    ClearWords();
    // 0x100001 divided by four drops the remainder and programs 0x40000 again, so the words equal
    // those of 0x100000 and only the timing differs.
    module->StartAcquisition(0x100001, true);
    ExpectWords(CountedStartWords(0, 4), "StartAcquisition (0x100001, 1)");
    const std::vector<Clock::time_point> times = SentTimes();
    ASSERT_EQ(times.size(), 23u);
    // Position 16 is the write of 0 to register 0 and 17 the 0x12 := 5 that starts the last six
    // writes.
    EXPECT_GE(times[17] - times[16], 500ms) << "the wait comes before the last six writes";
}

// Each call has one null pointer; all four fail with kErrBuffer and send no word.
TEST_F(Ryn479, MissingArgumentsAreRefusedBeforeAnyAccess) {
    IFRyn479* module = Open();
    const uint32_t frequency = 100;
    const Ryn479AdcSettings settings{};
    const std::function<void()> calls[] = {
        [&] { module->ConfigureAdc(nullptr, &settings); },
        [&] { module->ConfigureAdc(&frequency, nullptr); },
        [&] { module->ReadRegisterSetA(nullptr); },
        [&] { module->ReadRegisterSetB(nullptr); },
    };
    for (const auto& call : calls) {
        ClearWords();
        EXPECT_EQ(FailureOf(call).code, ryn::kErrBuffer);
        ExpectWords({}, "refused call");
    }
}

TEST_F(Ryn479, RegisterReadsReturnTheModulesAnswersZeroExtended) {
    IFRyn479* module = Open();
    const rynsim::Carrier carrier = CarrierInUse();
    for (const uint16_t value : {uint16_t{0x0000}, uint16_t{0x0001}, uint16_t{0x8000}}) {
        rynsim::SetRegister(carrier, 0, 0, value);
        // 0x8000 has only bit 15 set and still reads as set, so the whole value is tested, not bit
        // 0.
        EXPECT_EQ(module->IsRegister0Set(), value != 0) << "register 0 = " << value;
    }
    const uint32_t setA[] = {0x20, 0x21, 0x28, 0x29};
    const uint32_t setB[] = {0x22, 0x23, 0x24, 0x25, 0x2A, 0x2B, 0x2C, 0x2D};
    for (const uint32_t address : setA) {
        // Every stored value has bit 15 set, so a sign-extending read would fill the upper 16 bits
        // and fail the comparisons below.
        rynsim::SetRegister(carrier, 0, address, static_cast<uint16_t>(0xFF00 + address));
    }
    for (const uint32_t address : setB) {
        rynsim::SetRegister(carrier, 0, address, static_cast<uint16_t>(0x8100 + address));
    }
    uint32_t a[4] = {};
    uint32_t b[8] = {};
    module->ReadRegisterSetA(a);
    module->ReadRegisterSetB(b);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], 0xFF00 + setA[i]) << "set A, answer " << i;
    }
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(b[i], 0x8100 + setB[i]) << "set B, answer " << i;
    }
    // The twelve reads left no answer unread on the comport.
    EXPECT_EQ(rynsim::PendingBytes(carrier, 0, Link::kComport), 0u) << "every answer was taken";
}

// StopAcquisition drains the comport unless the open's board record says the carrier is a USB one.
TEST_F(Ryn479, StoppingOnTheComportDrainsItUnlessTheBoardRecordSaysUsb) {
    // Only a PCI record with the comport link drains; a USB record, or the QLK link, leaves the 16
    // pending bytes in place.
    struct Board {
        uint32_t type;
        uint32_t link;
        size_t leftAfterStop;
    };
    const Board boards[] = {
        {kRynCarrierPci, kRynLinkComport, 0},
        {kRynCarrierUsb, kRynLinkComport, 16},
        {kRynCarrierPci, kRynLinkQlk, 16},
    };
    for (const Board& board : boards) {
        // Set before Open, because StopAcquisition goes by the record the open stored.
        rynsim::SetBoardInfoType(CarrierInUse(), 0, board.type);
        IFRyn479* module = Open();
        // An uncounted start before the stop; ClearWords then leaves only the stop's single word
        // to compare.
        module->StartAcquisition(0, false);
        ClearWords();
        module->StopAcquisition(board.link);
        ExpectWords({WriteWord(0, 6)}, "StopAcquisition");
        EXPECT_EQ(rynsim::PendingBytes(CarrierInUse(), 0, Link::kComport), board.leftAfterStop)
            << "board type " << board.type << ", link " << board.link;
        EXPECT_EQ(module->GetTimeout(), 0u) << "the drain leaves the time-out as it was";
        rynsim::ClearTrace(CarrierInUse(), 0);
        // Empty the comport for the next board, through a fresh object that drains.
        rynsim::SetBoardInfoType(CarrierInUse(), 0, kRynCarrierPci);
        Open()->StopAcquisition(kRynLinkComport);
    }
}

TEST_F(Ryn479, OpensOnAUsbCarrierWhetherOrNotRynDrvStarted) {
    UseUsbCarrier();
    for (const int pciOpenResult : {0, 1}) {
        // The PCI open result is 0 on the first round and 1 on the second; the USB module opens
        // and sends the same four words either way.
        rynsim::SetOpenResult(rynsim::Carrier::kPci, pciOpenResult);
        IFRyn479* module = Open();
        module->StartAcquisition(0, false);
        module->StopAcquisition(kRynLinkComport);
        ExpectWords(WriteWords({{0, 6}, {0x42, 0x0202}, {0, 0}, {0, 6}}),
                    pciOpenResult == 0 ? "RynDrv started" : "RynDrv not started");
        // Closes before the next round opens again under the other PCI result.
        Library().Close(nullptr);
    }
}

// A counted capture stops at the byte count StartAcquisition programmed; an uncounted one runs on.
TEST_F(Ryn479, ACountedCaptureStopsAtItsByteCount) {
    IFRyn479* module = Open();
    module->SetTimeout(200);
    for (const uint32_t bytes : {0x40u, 0x1000u}) {
        // Each round programs a fresh count equal to the bytes asked, 0x40 then 0x1000.
        module->StartAcquisition(bytes, true);
        rynsim::CaptureCount count = rynsim::CaptureByteCount(CarrierInUse(), 0);
        EXPECT_TRUE(count.counted) << bytes;
        EXPECT_EQ(count.bytes, bytes);
        std::vector<uint8_t> data(bytes);
        module->ReadData(data.data(), bytes, kRynLinkComport);
        EXPECT_EQ(rynsim::CaptureByteCount(CarrierInUse(), 0).delivered, bytes);
        uint8_t more[4];
        // Nothing follows the counted bytes, so a further read ends in kErrTimeout under the 200
        // time-out set above.
        EXPECT_EQ(FailureOf([&] { module->ReadData(more, 4, kRynLinkComport); }).code,
                  ryn::kErrTimeout)
            << "nothing follows the count";
        // A stop over QLK, which the board-record test shows leaves the comport undrained; the
        // next round's count and delivery still match its own bytes.
        module->StopAcquisition(kRynLinkQlk);
    }
    // Uncounted: the 0x40 passed is no limit, and 0x80 bytes, twice it, are read and delivered.
    module->StartAcquisition(0x40, false);
    EXPECT_FALSE(rynsim::CaptureByteCount(CarrierInUse(), 0).counted);
    std::vector<uint8_t> data(0x80);
    module->ReadData(data.data(), 0x80, kRynLinkComport);
    EXPECT_EQ(rynsim::CaptureByteCount(CarrierInUse(), 0).delivered, 0x80u);
    // The comport stop drains what the running capture left.
    module->StopAcquisition(kRynLinkComport);
}

// The ADC values decide what a capture carries: channel I alone, or I and Q pairs when both
// channels or the test mode are on.
TEST_F(Ryn479, AdcSettingsChooseTheChannelsACaptureCarries) {
    IFRyn479* module = Open();
    struct Layout {
        Ryn479AdcSettings settings;
        rynsim::CaptureLayout layout;
    };
    const Layout layouts[] = {
        {{1, 128, 0, 0, 7}, rynsim::CaptureLayout::kBytesI},
        {{0, 128, 0, 0, 7}, rynsim::CaptureLayout::kBytePairsIQ},
        {{1, 128, 0, 1, 7}, rynsim::CaptureLayout::kBytePairsIQ},
    };
    const uint32_t frequency = 400;
    for (const Layout& layout : layouts) {
        // Configured before each start so the layout comes from this row; the comport stop after
        // it drains before the next row.
        module->ConfigureAdc(&frequency, &layout.settings);
        module->StartAcquisition(0, false);
        EXPECT_EQ(rynsim::ActiveCapture(CarrierInUse(), 0), layout.layout)
            << "channel I only " << int{layout.settings.channelIOnly} << ", test "
            << int{layout.settings.testMode};
        module->StopAcquisition(kRynLinkComport);
    }
}

}  // namespace
}  // namespace ryntest
