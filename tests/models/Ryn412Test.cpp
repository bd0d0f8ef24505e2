// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn412: the words of each operation, as the send callback, the module and the link saw them.
#include "IFRyn412.h"
#include "WordModelFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;

// One parameterized case: the operation to run on a freshly opened module and every word it must
// send, in order. The name also becomes the generated test's name.
struct WordCase {
    const char* name;
    std::function<void(IFRyn412&)> call;
    std::vector<uint32_t> words;
};

// Lets gtest print a case by its name alone rather than dumping the bytes of the std::function and
// the vector.
void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.name;
}

// Register 0x1C and the clock chip resets.
const WordCase kControlCases[] = {
    {"ResetDevicesAd9510",
     [](IFRyn412& m) { m.ResetDevices(0); },
     {W(0, 0x0000), W(0, 0x0067), W(0, 0x0000)}},
    {"ResetDevicesCdcm7005",
     [](IFRyn412& m) { m.ResetDevices(1); },
     {W(0, 0x0000), W(0, 0x006E), W(0, 0x0000)}},
    // Bits 5 and 6 of the shifted code never reach the register; the shift wraps at 32.
    {"ResetDevicesCodeMasked",
     [](IFRyn412& m) { m.ResetDevices(5); },
     {W(0, 0x0000), W(0, 0x00E0), W(0, 0x0000)}},
    {"ResetDevicesShiftWraps",
     [](IFRyn412& m) { m.ResetDevices(33); },
     {W(0, 0x0000), W(0, 0x006E), W(0, 0x0000)}},
    {"SetControlNull", [](IFRyn412& m) { m.SetControl(nullptr); }, {W(0x1C, 0x0308)}},
    {"SetControlEveryField",
     [](IFRyn412& m) {
         // Channel selection 2 lands in bits 8-9 as 0x0200. The null case puts 3 there (0x0300)
         // and StartAcquisitionChannelA puts 1 (0x0100). The set flags account for the low 0x3F.
         const Ryn412Control control{1, 1, 1, 1, 2, 1};
         m.SetControl(&control);
     },
     {W(0x1C, 0x023F)}},
    // Only bit 0 of each flag counts, and only bits 0-1 of the channel selection.
    {"SetControlFlagsByBit0",
     [](IFRyn412& m) {
         // The values 2, 4, 0xFE and 0x80 all have bit 0 clear, and 7 & 3 = 3, so this call must
         // give the same 0x0308 as SetControlNull. Any field read beyond bit 0 would change the
         // word.
         const Ryn412Control control{2, 2, 0xFE, 4, 7, 0x80};
         m.SetControl(&control);
     },
     {W(0x1C, 0x0308)}},
    {"StartAcquisitionNull",
     [](IFRyn412& m) { m.StartAcquisition(nullptr); },
     {W(0x1C, 0x0300), W(0, 0x0040), W(0, 0x0000), W(0x1C, 0x0308)}},
    {"StartAcquisitionChannelA",
     [](IFRyn412& m) {
         // StartAcquisition writes register 0x1C, pulses register 0 with 0x0040 and then 0, and
         // writes 0x1C again with 0x0008 added, taking 0x0122 to 0x012A.
         const Ryn412Control control{0, 1, 0, 1, 1, 0};
         m.StartAcquisition(&control);
     },
     {W(0x1C, 0x0122), W(0, 0x0040), W(0, 0x0000), W(0x1C, 0x012A)}},
};

// ADC words, DAC words, clock-chip words, register 0x1D.
const WordCase kConfigureCases[] = {
    {"TestModeCdcm7005Defaults",
     [](IFRyn412& m) { m.ConfigureConverters(3, nullptr, 1, nullptr, 0); },
     {W(2, 0x0002),    W(3, 0x0600),    W(4, 0x0000),    W(5, 0x0002),    W(6, 0x0600),
      W(7, 0x0000),    W(8, 0x0030),    W(9, 0x0000),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0001),  W(0xD, 0xFF00),  W(0xE, 0x000F),  W(0xF, 0x0FFF),  W(0x10, 0xF7CC),
      W(0x11, 0x007F), W(0x12, 0x007C), W(0x13, 0x0000), W(0x14, 0x5070), W(0x15, 0xD24A),
      W(0x16, 0x003C), W(0x1D, 0x000F)}},
    {"Cdcm7005Dividers",
     [](IFRyn412& m) {
         const Ryn412Dividers dividers{5, 3};
         m.ConfigureConverters(0, nullptr, 1, &dividers, 1);
     },
     {W(2, 0x0002),    W(3, 0x0000),    W(4, 0x0000),    W(5, 0x0002),    W(6, 0x0000),
      W(7, 0x0000),    W(8, 0x0030),    W(9, 0x0000),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0001),  W(0xD, 0xFF00),  W(0xE, 0x000F),  W(0xF, 0x0FFF),  W(0x10, 0xF7CC),
      W(0x11, 0x007F), W(0x12, 0x007C), W(0x13, 0x0000), W(0x14, 0xB070), W(0x15, 0xD6DD),
      W(0x16, 0x003C), W(0x1D, 0x000F)}},
    // Levels fill all three DAC words; bits 13-15 of register 0xE take offset A's top bits and
    // offset B's bits 5-7 together. The dividers mean nothing to the AD9510.
    {"Ad9510Vcxo245Levels",
     [](IFRyn412& m) {
         const Ryn412Levels levels{0x5A5, 0xABC, 0x3E7, 0x123};
         const Ryn412Dividers dividers{5, 3};
         m.ConfigureConverters(0, &levels, 0, &dividers, 1);
     },
     {W(2, 0x0002),    W(3, 0x0000),    W(4, 0x0000),    W(5, 0x0002),    W(6, 0x0000),
      W(7, 0x0000),    W(8, 0x0030),    W(9, 0x0000),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0001),  W(0xD, 0xBCA5),  W(0xE, 0xE70A),  W(0xF, 0x6123),  W(0x30, 0x0010),
      W(0x31, 0x0000), W(0x32, 0x0600), W(0x33, 0x0000), W(0x34, 0x0047), W(0x35, 0x00F4),
      W(0x36, 0x0000), W(0x37, 0x0000), W(0x38, 0x0000), W(0x39, 0x0000), W(0x3A, 0x0000),
      W(0x3B, 0x0808), W(0x3C, 0x0808), W(0x3D, 0x0203), W(0x3E, 0x0303), W(0x3F, 0x0200),
      W(0x40, 0x0011), W(0x41, 0x0011), W(0x42, 0x0033), W(0x43, 0x0033), W(0x44, 0x0011),
      W(0x45, 0x0000), W(0x46, 0x0011), W(0x47, 0x0011), W(0x48, 0x0000), W(0x49, 0x0100),
      W(0x1D, 0x000F)}},
    {"Ad9510Vcxo100",
     [](IFRyn412& m) { m.ConfigureConverters(1, nullptr, 0, nullptr, 0); },
     {W(2, 0x0002),    W(3, 0x0200),    W(4, 0x0000),    W(5, 0x0002),    W(6, 0x0200),
      W(7, 0x0000),    W(8, 0x0030),    W(9, 0x0000),    W(0xA, 0x0000),  W(0xB, 0x0000),
      W(0xC, 0x0001),  W(0xD, 0xFF00),  W(0xE, 0x000F),  W(0xF, 0x0FFF),  W(0x30, 0x0010),
      W(0x31, 0x0000), W(0x32, 0x0000), W(0x33, 0x0005), W(0x34, 0x0047), W(0x35, 0x0009),
      W(0x36, 0x0000), W(0x37, 0x0000), W(0x38, 0x0000), W(0x39, 0x0000), W(0x3A, 0x0000),
      W(0x3B, 0x0808), W(0x3C, 0x0808), W(0x3D, 0x0203), W(0x3E, 0x0303), W(0x3F, 0x0200),
      W(0x40, 0x0011), W(0x41, 0x0011), W(0x42, 0x0033), W(0x43, 0x0033), W(0x44, 0x0011),
      W(0x45, 0x0000), W(0x46, 0x0011), W(0x47, 0x0011), W(0x48, 0x0000), W(0x49, 0x0100),
      W(0x1D, 0x000F)}},
};

// gtest builds a new fixture for each parameter, and each case opens its own module, so no words
// carry over from an earlier case.
class Ryn412Words : public WordModelFixture, public ::testing::WithParamInterface<WordCase> {};

TEST_P(Ryn412Words, SendsTheOperationsWords) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    GetParam().call(*module);
    ExpectSent(GetParam().words);
}

// Both instantiations share one test body; the prefixes Control and Configure keep the two tables
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(Control, Ryn412Words, ::testing::ValuesIn(kControlCases),
                         CaseName<WordCase>);
INSTANTIATE_TEST_SUITE_P(Configure, Ryn412Words, ::testing::ValuesIn(kConfigureCases),
                         CaseName<WordCase>);

using Ryn412 = WordModelFixture;

// The counts follow from the tables. There are 14 converter words (registers 2 to 0xF), then 7
// CDCM7005 words (0x10 to 0x16) or 26 AD9510 words (0x30 to 0x49), then register 0x1D. That gives
// 14 + 7 + 1 = 22 and 14 + 26 + 1 = 41.
TEST_F(Ryn412, ConfigureCountsFollowTheClockChip) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    module->ConfigureConverters(3, nullptr, 1, nullptr, 0);
    EXPECT_EQ(Take().decoded.size(), 22u);
    module->ConfigureConverters(0, nullptr, 0, nullptr, 1);
    EXPECT_EQ(Take().decoded.size(), 41u);
    // After the AD9510, a CDCM7005 configuration sends its seven words only.
    module->ConfigureConverters(0, nullptr, 1, nullptr, 1);
    // Index 14 is the first CDCM7005 word, 20 the last, and 21 the closing 0x1D word. So the third
    // burst is the CDCM7005's, although the AD9510 was configured just before.
    const Observed observed = Take();
    ASSERT_EQ(observed.decoded.size(), 22u);
    EXPECT_EQ(observed.decoded[14], W(0x10, 0xF7CC));
    EXPECT_EQ(observed.decoded[20], W(0x16, 0x003C));
    EXPECT_EQ(observed.decoded[21], W(0x1D, 0x000F));
}

TEST_F(Ryn412, UnknownClockChipFailsBeforeAnyWrite) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    // Chip 2 is the first value past the two chips the tables use (0 and 1), and 0xFFFFFFFF is the
    // largest. Both must throw before any word leaves.
    for (const uint32_t chip : {2u, 0xFFFFFFFFu}) {
        const RYNExc error =
            RecordThrownBy([&] { module->ConfigureConverters(0, nullptr, chip, nullptr, 0); });
        EXPECT_EQ(error.nCode, 0x000C0006u) << chip;
        EXPECT_STREQ(error.szText, "Fail to configure the clock register");
        EXPECT_STREQ(error.szFile, "Ryn412.cpp");
        EXPECT_EQ(error.nLine, 211u);
        EXPECT_EQ(error.nAddition, 0u);
        // Checked inside the loop, so each failing call is shown to send nothing on its own.
        ExpectSent({});
    }
    // The object stays usable.
    module->ResetDevices(0);
    // Three words, as in ResetDevicesAd9510: the throw left nothing that blocks the next
    // operation.
    EXPECT_EQ(Take().decoded.size(), 3u);
}

TEST_F(Ryn412, OnlyTheArmSequenceStartsACapture) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    // Selection 2 set through SetControl alone must not start a capture; only StartAcquisition's
    // sequence does, as the loop below checks.
    Ryn412Control control{0, 0, 0, 0, 2, 0};
    module->SetControl(&control);
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kNone);
    const struct {
        int32_t selection;
        rynsim::CaptureLayout layout;
    } cases[] = {{1, rynsim::CaptureLayout::kSamplesA},
                 {2, rynsim::CaptureLayout::kSamplesB},
                 {3, rynsim::CaptureLayout::kWordsAB}};
    // Each StartAcquisition replaces the active layout, so every step expects its own layout
    // rather than one left by the step before.
    for (const auto& c : cases) {
        control.channelSelection = c.selection;
        module->StartAcquisition(&control);
        EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), c.layout) << c.selection;
    }
}

TEST_F(Ryn412, UsbCarrierTakesTheWordsOverUsb) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412, Carrier::kUsb);
    module->StartAcquisition(nullptr);
    ExpectSent({W(0x1C, 0x0300), W(0, 0x0040), W(0, 0x0000), W(0x1C, 0x0308)});
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kUsb, 0), rynsim::CaptureLayout::kWordsAB);
}

// What the module runs with after the clock-chip burst, as its decoder reads the words.
TEST_F(Ryn412, Cdcm7005RunsWithTheAskedDividers) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    const Ryn412Dividers dividers53{5, 3};
    const struct {
        const Ryn412Dividers* dividers;
        uint32_t outputs[5];  // Y0 (ADC), Y1 to Y3 (DAC), Y4 (ADC)
    } cases[] = {{nullptr, {2, 1, 1, 1, 2}}, {&dividers53, {5, 3, 3, 3, 5}}};
    for (const auto& c : cases) {
        // Reference 2047, feedback 499 and prescaler code 4 are the same in both cases. The
        // dividers only change the outputs: the first value feeds Y0 and Y4, and the second feeds
        // Y1 to Y3. Without dividers these are 2 and 1.
        module->ConfigureConverters(0, nullptr, kRyn412ClockChipCdcm7005, c.dividers, 0);
        const rynsim::Cdcm7005Settings chip = rynsim::DecodedCdcm7005(Carrier::kPci, 0);
        EXPECT_TRUE(chip.written);
        EXPECT_EQ(chip.referenceDivider, 2047u);
        EXPECT_EQ(chip.feedbackDivider, 499u);
        EXPECT_EQ(chip.prescalerCode, 4u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(chip.outputDivider[i], c.outputs[i]) << "Y" << i;
        }
    }
}

TEST_F(Ryn412, Ad9510RunsWithItsOutputSettingsAndTheVcxoCounters) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    const uint8_t levels[8] = {0x08, 0x08, 0x08, 0x08, 0x03, 0x02, 0x03, 0x03};
    const uint32_t ratios[8] = {4, 4, 8, 8, 4, 2, 4, 4};
    // vcxo 0 gives counter B 5 and vcxo 1 gives 1536 (0x600). These are the values the
    // Ad9510Vcxo100 and Ad9510Vcxo245Levels tables put in registers 0x33 and 0x32.
    for (const auto& [vcxo, counterB] : {std::pair{0u, 5u}, std::pair{1u, 1536u}}) {
        module->ConfigureConverters(0, nullptr, kRyn412ClockChipAd9510, nullptr, vcxo);
        const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
        EXPECT_TRUE(chip.written);
        EXPECT_EQ(chip.counterA, 0u) << vcxo;
        EXPECT_EQ(chip.counterB, counterB) << vcxo;
        // The output levels and divider ratios are the same for both VCXO choices; only counter B
        // differs.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(chip.outputLevel[i], levels[i]) << "output " << i;
            EXPECT_EQ(chip.dividerRatio[i], ratios[i]) << "output " << i;
            EXPECT_FALSE(chip.dividerBypassed[i]) << "output " << i;
        }
    }
}

TEST_F(Ryn412, CaptureRunsInTheAskedFormatAndTestMode) {
    IFRyn412* module = Open<IFRyn412>("Ryn412", rynsim::Model::kRyn412);
    Ryn412Control control{0, 0, 0, 0, 3, 1};
    // Between the two halves of this test, both the converter mode (3, then 0) and dataFormat
    // change. The checks read what the following StartAcquisition left active.
    module->ConfigureConverters(3, nullptr, kRyn412ClockChipCdcm7005, nullptr, 0);
    module->StartAcquisition(&control);
    rynsim::SampleFormat format = rynsim::ActiveSampleFormat(Carrier::kPci, 0);
    EXPECT_TRUE(format.twosComplement);
    EXPECT_EQ(format.testA, rynsim::TestPattern::kRamp);
    EXPECT_EQ(format.testB, rynsim::TestPattern::kRamp);

    control.dataFormat = 0;
    module->ConfigureConverters(0, nullptr, kRyn412ClockChipCdcm7005, nullptr, 0);
    module->StartAcquisition(&control);
    format = rynsim::ActiveSampleFormat(Carrier::kPci, 0);
    EXPECT_FALSE(format.twosComplement);
    EXPECT_EQ(format.testA, rynsim::TestPattern::kOff);
    EXPECT_EQ(format.testB, rynsim::TestPattern::kOff);
}

}  // namespace
}  // namespace ryntest
