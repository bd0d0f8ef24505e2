// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn455: the words of each operation, as the send callback, the module and the link saw them.
#include "IFRyn455.h"
#include "WordModelFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;

// One parameter of the word tests: name labels the case in test output, call runs the operation on
// the opened module, and words lists what ExpectSent must find, in send order.
struct WordCase {
    const char* name;
    std::function<void(IFRyn455&)> call;
    std::vector<uint32_t> words;
};

// gtest's print hook, so a failing parameter shows by its name rather than as raw bytes.
void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.name;
}

// Both pairs on both channels, every flag clear.
constexpr Ryn455Control kBothPairs{0, 0, 0, 0, 0, 0, 3, 3, 0, 0};

// In both byte-count rows the low half goes to 0x10, then 0x11 gets the high half twice, first
// with bit 15 set and then clear: 0x12345678 gives 0x5678, 0x9234, 0x1234, and 0x80000000 gives
// 0x8000 then 0x0000, so the last write keeps only bits 0-14. The first word drops the low byte of
// the control word (0x0F24 to 0x0F00) and the seventh restores it.
const WordCase kControlCases[] = {
    {"ResetDevices",
     [](IFRyn455& m) { m.ResetDevices(); },
     {W(0, 0x0000), W(0, 0x00C7), W(0, 0x0000)}},
    {"SetControlBothPairs", [](IFRyn455& m) { m.SetControl(&kBothPairs); }, {W(0x1C, 0x0F24)}},
    {"SetControlEveryField",
     [](IFRyn455& m) {
         const Ryn455Control control{1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
         m.SetControl(&control);
     },
     {W(0x1C, 0x39FF)}},
    // Only bit 0 of each flag counts, and only bits 0-1 of each selection.
    {"SetControlFlagsByBit0",
     [](IFRyn455& m) {
         // Flags of 2 and 0xFE have bit 0 clear and add nothing to the all-clear 0x0024;
         // selections 4 and 5 become 0 and 1, and that 1 in the eighth field gives 0x0400, where
         // kBothPairs' two 3s give 0x0F00.
         const Ryn455Control control{2, 2, 2, 2, 2, 2, 4, 5, 2, 0xFE};
         m.SetControl(&control);
     },
     {W(0x1C, 0x0424)}},
    // Seven writes: the byte count is latched by the high half with bit 15 set.
    {"StartAcquisitionByteCount",
     [](IFRyn455& m) { m.StartAcquisition(&kBothPairs, 0x12345678); },
     {W(0x1C, 0x0F00), W(0, 0x00C0), W(0, 0x0000), W(0x10, 0x5678), W(0x11, 0x9234),
      W(0x11, 0x1234), W(0x1C, 0x0F24)}},
    {"StartAcquisitionTopBit",
     [](IFRyn455& m) { m.StartAcquisition(&kBothPairs, 0x80000000); },
     {W(0x1C, 0x0F00), W(0, 0x00C0), W(0, 0x0000), W(0x10, 0x0000), W(0x11, 0x8000),
      W(0x11, 0x0000), W(0x1C, 0x0F24)}},
};

// 12 ADC words, 26 clock-chip words, 0x1D, the clock chip's update, 0x1D twice: 43 writes.
const WordCase kConfigureCases[] = {
    {"Vcxo100NoDivision",
     [](IFRyn455& m) { m.ConfigureConverters(0, 0, 2); },
     {W(2, 0x0000),    W(3, 0x0000),    W(4, 0x0000),    W(5, 0x0000),    W(6, 0x0000),
      W(7, 0x0000),    W(8, 0x0000),    W(9, 0x0000),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0000),  W(0xD, 0x0000),  W(0x30, 0x0010), W(0x31, 0x0000), W(0x32, 0x0000),
      W(0x33, 0x0005), W(0x34, 0x0047), W(0x35, 0x0008), W(0x36, 0x0001), W(0x37, 0x0000),
      W(0x38, 0x0000), W(0x39, 0x0000), W(0x3A, 0x0000), W(0x3B, 0x0808), W(0x3C, 0x0808),
      W(0x3D, 0x0201), W(0x3E, 0x0103), W(0x3F, 0x0200), W(0x40, 0x8000), W(0x41, 0x8000),
      W(0x42, 0x8000), W(0x43, 0x8000), W(0x44, 0x8000), W(0x45, 0x8000), W(0x46, 0x8011),
      W(0x47, 0x8011), W(0x48, 0x0025), W(0x49, 0x0100), W(0x1D, 0x000B), W(0x48, 0x0021),
      W(0x49, 0x0100), W(0x1D, 0x000B), W(0x1D, 0x000B)}},
    {"Vcxo245TestModeDivider7",
     [](IFRyn455& m) { m.ConfigureConverters(3, 1, 7); },
     {W(2, 0x0000),    W(3, 0x0600),    W(4, 0x0000),    W(5, 0x0000),    W(6, 0x0600),
      W(7, 0x0000),    W(8, 0x0000),    W(9, 0x0600),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0600),  W(0xD, 0x0000),  W(0x30, 0x0010), W(0x31, 0x0000), W(0x32, 0x0600),
      W(0x33, 0x0000), W(0x34, 0x0047), W(0x35, 0x0110), W(0x36, 0x00F4), W(0x37, 0x0000),
      W(0x38, 0x0000), W(0x39, 0x0000), W(0x3A, 0x0000), W(0x3B, 0x0808), W(0x3C, 0x0808),
      W(0x3D, 0x0201), W(0x3E, 0x0103), W(0x3F, 0x0200), W(0x40, 0x0032), W(0x41, 0x0032),
      W(0x42, 0x0032), W(0x43, 0x0032), W(0x44, 0x0000), W(0x45, 0x0000), W(0x46, 0x0011),
      W(0x47, 0x0011), W(0x48, 0x0025), W(0x49, 0x0100), W(0x1D, 0x000B), W(0x48, 0x0021),
      W(0x49, 0x0100), W(0x1D, 0x000B), W(0x1D, 0x000B)}},
};

class Ryn455Words : public WordModelFixture, public ::testing::WithParamInterface<WordCase> {};

TEST_P(Ryn455Words, SendsTheOperationsWords) {
    // gtest builds a new fixture for each parameter, so the module is opened afresh for every
    // case.
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    GetParam().call(*module);
    ExpectSent(GetParam().words);
}

// The control and configuration tables share one test body; CaseName<WordCase> is passed as the
// instance-name generator.
INSTANTIATE_TEST_SUITE_P(Control, Ryn455Words, ::testing::ValuesIn(kControlCases),
                         CaseName<WordCase>);
INSTANTIATE_TEST_SUITE_P(Configure, Ryn455Words, ::testing::ValuesIn(kConfigureCases),
                         CaseName<WordCase>);

using Ryn455 = WordModelFixture;

TEST_F(Ryn455, ClockDividerFillsTheOutputWords) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    const struct {
        uint32_t divider;
        uint16_t outputs;  // registers 0x40 to 0x43 with the 245.76 MHz VCXO
    } cases[] = {{0, 0x00}, {1, 0x00}, {2, 0x00}, {3, 0x10}, {4, 0x11}, {7, 0x32}, {33, 0x0F}};
    for (const auto& c : cases) {
        // The same object is reconfigured for every divider, with VCXO selector 1, the 245.76 MHz
        // choice the field comment refers to.
        module->ConfigureConverters(0, 1, c.divider);
        const Observed observed = Take();
        // Each call must send the whole 43-word burst again, or the indices below would not be
        // registers 0x40 to 0x43.
        ASSERT_EQ(observed.decoded.size(), 43u);
        // Twelve ADC words take indices 0-11 and the clock block starts with 0x30 at 12, so 0x40
        // sits at 12 + 16 = 28. Dividers 0, 1 and 2 give the same 0x00.
        for (size_t i = 28; i < 32; ++i) {
            EXPECT_EQ(observed.decoded[i], W(0x40 + static_cast<uint32_t>(i - 28), c.outputs))
                << "divider " << c.divider;
        }
    }
}

// A null control is refused by both entry points with code 0x000C0003 and the buffer text, and
// ExpectSent finds no word from either.
TEST_F(Ryn455, NullControlIsRefusedBeforeAnyWrite) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    const std::function<void()> calls[] = {[&] { module->SetControl(nullptr); },
                                           [&] { module->StartAcquisition(nullptr, 1024); }};
    for (const auto& call : calls) {
        const RYNExc error = RecordThrownBy(call);
        EXPECT_EQ(error.nCode, 0x000C0003u);
        EXPECT_STREQ(error.szText, "The buffer is not valid");
        ExpectSent({});
    }
}

TEST_F(Ryn455, StartAcquisitionArmsTheCapture) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    module->SetControl(&kBothPairs);
    // SetControl alone arms nothing; only StartAcquisition leaves the simulated board capturing,
    // in the kWordsAB layout.
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kNone);
    module->StartAcquisition(&kBothPairs, 4096);
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kWordsAB);
}

TEST_F(Ryn455, UsbCarrierTakesTheWordsOverUsb) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455, Carrier::kUsb);
    // The same seven-word start over USB: 0x00010000 has low half 0 and high half 1, sent as
    // 0x8001 then 0x0001.
    module->StartAcquisition(&kBothPairs, 0x00010000);
    ExpectSent({W(0x1C, 0x0F00), W(0, 0x00C0), W(0, 0x0000), W(0x10, 0x0000), W(0x11, 0x8001),
                W(0x11, 0x0001), W(0x1C, 0x0F24)});
}

// What the module runs with after the clock-chip burst, as its decoder reads the words.
TEST_F(Ryn455, Ad9510RunsTheAskedVcxoAndDivider) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    // Checks what the words mean through DecodedAd9510: the 245.76 MHz VCXO runs counter B 1536,
    // outputs 0-3 at the asked divider with 1 treated as 2, outputs 4-5 at 2 and 6-7 at 4; the 100
    // MHz VCXO uses counter B 5 and bypasses every output.
    const struct {
        uint32_t vcxo;
        uint32_t divider;
        double vcxoMHz;
        uint32_t counterB;
        uint32_t ratios[8];  // outputs 0 to 3 divide by the asked divider
        bool bypassed;       // the 100 MHz VCXO bypasses every output divider
    } cases[] = {
        {1, 7, 245.76, 1536, {7, 7, 7, 7, 2, 2, 4, 4}, false},
        {1, 4, 245.76, 1536, {4, 4, 4, 4, 2, 2, 4, 4}, false},
        {1, 1, 245.76, 1536, {2, 2, 2, 2, 2, 2, 4, 4}, false},
        {0, 2, 100.0, 5, {1, 1, 1, 1, 1, 1, 1, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vcxo " << c.vcxo << " divider " << c.divider);
        module->ConfigureConverters(0, c.vcxo, c.divider);
        const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
        EXPECT_NEAR(chip.vcxoMHz, c.vcxoMHz, 1e-9);
        EXPECT_EQ(chip.counterB, c.counterB);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(chip.dividerBypassed[i], c.bypassed) << "output " << i;
            // A bypassed output is compared as ratio 1, which is why the 100 MHz row lists only
            // ones.
            EXPECT_EQ(chip.dividerBypassed[i] ? 1u : chip.dividerRatio[i], c.ratios[i])
                << "output " << i;
        }
    }
}

TEST_F(Ryn455, CaptureStopsAtTheProgrammedByteCount) {
    IFRyn455* module = Open<IFRyn455>("Ryn455", rynsim::Model::kRyn455);
    // The second StartAcquisition must replace this count, so the 4096 check below is not a
    // leftover.
    module->StartAcquisition(&kBothPairs, 0x12345678);
    EXPECT_EQ(rynsim::CaptureByteCount(Carrier::kPci, 0).bytes, 0x12345678u);

    module->StartAcquisition(&kBothPairs, 4096);
    const rynsim::CaptureCount count = rynsim::CaptureByteCount(Carrier::kPci, 0);
    EXPECT_TRUE(count.counted);
    EXPECT_EQ(count.bytes, 4096u);
    std::vector<uint8_t> data(4096);
    // Reading exactly the counted bytes must succeed and leave delivered at 4096.
    module->SetTimeout(1000);
    module->ReadData(data.data(), 4096, kRynLinkComport);
    EXPECT_EQ(rynsim::CaptureByteCount(Carrier::kPci, 0).delivered, 4096u);
    // A shorter time-out for the read meant to fail: with all 4096 bytes taken, a 4-byte read ends
    // in 0x000C000A.
    module->SetTimeout(100);
    EXPECT_EQ(RecordThrownBy([&] { module->ReadData(data.data(), 4, kRynLinkComport); }).nCode,
              0x000C000Au)
        << "nothing after the count";
}

}  // namespace
}  // namespace ryntest
