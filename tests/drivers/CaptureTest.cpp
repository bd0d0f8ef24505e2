// SPDX-License-Identifier: GPL-3.0-or-later
// Captures: each model's register sequence arms its capture, and reads then deliver the generated
// signal in that model's layout; register answers are never mixed into the data.

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::CaptureLayout;
using rynsim::Carrier;
using rynsim::Link;
using rynsim::Model;

// The writes of each model's StartAcquisition (and, for the negative cases, of its configure
// flow), as the library classes send them.
const std::vector<RegisterWrite> kRyn412Start = {
    {0x1C, 0x0300}, {0, 0x0040}, {0, 0x0000}, {0x1C, 0x0308}};
// This and the channel B sequence differ from kRyn412Start only in the high byte of the 0x1C
// writes: 0x01 and 0x02 instead of 0x03. Each arms a one-channel sample layout.
const std::vector<RegisterWrite> kRyn412StartChannelA = {
    {0x1C, 0x0100}, {0, 0x0040}, {0, 0x0000}, {0x1C, 0x0108}};
const std::vector<RegisterWrite> kRyn412StartChannelB = {
    {0x1C, 0x0200}, {0, 0x0040}, {0, 0x0000}, {0x1C, 0x0208}};
// Ends with the same 0x1C write as the start, but word 0 gets 0x006E instead of 0x0040. Nothing is
// armed, so that final control write alone does not start a capture.
const std::vector<RegisterWrite> kRyn412Configure = {
    {0, 0x0000}, {0, 0x006E}, {0, 0x0000}, {0x1C, 0x0308}};
// The same writes that Ryn455Start(1024) builds in the count test: low 0x0400, then 0x8000 and
// 0x0000.
const std::vector<RegisterWrite> kRyn455Start = {{0x1C, 0x0F00}, {0, 0x00C0},    {0, 0x0000},
                                                 {0x10, 0x0400}, {0x11, 0x8000}, {0x11, 0x0000},
                                                 {0x1C, 0x0F24}};
// Differs from the start in the word-0 value (0x00C7 instead of 0x00C0) and has no count writes.
// It must arm nothing.
const std::vector<RegisterWrite> kRyn455Configure = {
    {0, 0x0000}, {0, 0x00C7}, {0, 0x0000}, {0x1C, 0x0F24}};
// The Ryn479 start without count writes, so its capture is uncounted and any read size is
// delivered.
const std::vector<RegisterWrite> kRyn479Start = {{0, 6}, {0x42, 0x0202}, {0, 0}};
// This sequence never writes 0x42, which every Ryn479 start here writes. It must arm nothing.
const std::vector<RegisterWrite> kRyn479Configure = {{0, 7}, {0, 6}, {0x34, 1}, {0x43, 2}};
// ConfigureAdc with "channel I only" off writes word 0 with 0x30; test mode sets word 6 bit 0.
const std::vector<RegisterWrite> kRyn479BothChannels = {
    {0x80B, 0}, {0x80C, 0x7CBC}, {0, 6}, {0x42, 0x0202}, {0, 0}};
const std::vector<RegisterWrite> kRyn479TestMode = {
    {0x80B, 6}, {0x80C, 3}, {0, 6}, {0x42, 0x0202}, {0, 0}};
const std::vector<RegisterWrite> kRyn586PairAB = {{0x60, 1}};
// The same register as the AB pair, with value 2, which selects the CD layout.
const std::vector<RegisterWrite> kRyn586PairCD = {{0x60, 2}};

struct CaptureCase {
    const char* name;
    Model model;
    // Points at the shared sequences, so the table holds no copies.
    const std::vector<RegisterWrite>* writes;
    CaptureLayout layout;
};

// Rows check both that each sequence arms its layout and that sequences not meant to start a
// capture arm nothing.
const CaptureCase kCases[] = {
    {"Ryn412", Model::kRyn412, &kRyn412Start, CaptureLayout::kWordsAB},
    {"Ryn412ChannelA", Model::kRyn412, &kRyn412StartChannelA, CaptureLayout::kSamplesA},
    {"Ryn412ChannelB", Model::kRyn412, &kRyn412StartChannelB, CaptureLayout::kSamplesB},
    {"Ryn412Configure", Model::kRyn412, &kRyn412Configure, CaptureLayout::kNone},
    {"Ryn455", Model::kRyn455, &kRyn455Start, CaptureLayout::kWordsAB},
    {"Ryn455Configure", Model::kRyn455, &kRyn455Configure, CaptureLayout::kNone},
    {"Ryn479", Model::kRyn479, &kRyn479Start, CaptureLayout::kBytesI},
    {"Ryn479BothChannels", Model::kRyn479, &kRyn479BothChannels, CaptureLayout::kBytePairsIQ},
    {"Ryn479TestMode", Model::kRyn479, &kRyn479TestMode, CaptureLayout::kBytePairsIQ},
    {"Ryn479Configure", Model::kRyn479, &kRyn479Configure, CaptureLayout::kNone},
    {"Ryn586AB", Model::kRyn586, &kRyn586PairAB, CaptureLayout::kWordsAB},
    {"Ryn586CD", Model::kRyn586, &kRyn586PairCD, CaptureLayout::kWordsCD},
    // Another model's sequence arms nothing on a fitted model.
    {"Ryn479SequenceOnRyn412", Model::kRyn412, &kRyn479Start, CaptureLayout::kNone},
    {"Ryn412SequenceOnRyn455", Model::kRyn455, &kRyn412Start, CaptureLayout::kNone},
    {"Ryn586SequenceOnRyn479", Model::kRyn479, &kRyn586PairAB, CaptureLayout::kNone},
    // Without a fitted model every model's sequence works.
    {"AnyAsRyn412", Model::kAny, &kRyn412Start, CaptureLayout::kWordsAB},
    {"AnyAsRyn455", Model::kAny, &kRyn455Start, CaptureLayout::kWordsAB},
    {"AnyAsRyn479", Model::kAny, &kRyn479Start, CaptureLayout::kBytesI},
    {"AnyAsRyn586", Model::kAny, &kRyn586PairCD, CaptureLayout::kWordsCD},
    {"AnyConfigure412", Model::kAny, &kRyn412Configure, CaptureLayout::kNone},
    {"AnyConfigure455", Model::kAny, &kRyn455Configure, CaptureLayout::kNone},
    {"AnyConfigure479", Model::kAny, &kRyn479Configure, CaptureLayout::kNone},
};

// Gives gtest the case name to print instead of dumping the struct.
void PrintTo(const CaptureCase& capture, std::ostream* out) {
    *out << capture.name;
}

// The simulator generates data from this signal and CaptureBytes builds the expectation from it,
// so both must use the same value for reads to match.
const rynsim::Signal kSignal{rynsim::Waveform::kSine, 0.013, 0.8, 0.002, 42};

// Sets the fitted model and the signal for PCI board 0 before opening it, so each test only writes
// registers and reads.
class CaptureTest : public DriverTest, public ::testing::WithParamInterface<CaptureCase> {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, GetParam().model);
        rynsim::SetSignal(Carrier::kPci, 0, kSignal);
        m_board = OpenPci();
    }
    // Set in SetUp. Each test uses only this one board.
    IRynBoard* m_board = nullptr;
};

// Two reads of 40 and 24 bytes. The second must match offset 40, which shows that each read
// continues where the one before stopped.
TEST_P(CaptureTest, TheSequenceArmsTheModelsLayoutAndReadsDeliverItsSamples) {
    WriteRegisters(m_board, *GetParam().writes);
    const CaptureLayout layout = GetParam().layout;
    ASSERT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), layout)
        << rynsim::CaptureLayoutName(rynsim::ActiveCapture(Carrier::kPci, 0));
    if (layout == CaptureLayout::kNone) {
        // Nothing armed: a read blocks until cancelled.
        EXPECT_EQ(ComportReadEndedByCancel(m_board, 4).code, 0x00020002u);
        return;
    }
    const std::vector<uint8_t> first = ReadComport(m_board, 40);
    // 24 bytes is six 32-bit words, so this read also ends on a word boundary.
    const std::vector<uint8_t> second = ReadComport(m_board, 24);
    EXPECT_EQ(first, rynsim::CaptureBytes(layout, kSignal, 0, 40));
    EXPECT_EQ(second, rynsim::CaptureBytes(layout, kSignal, 40, 24));
}

INSTANTIATE_TEST_SUITE_P(Models, CaptureTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Like CaptureTest but not parameterised. Each test writes its own sequence and sets a model only
// where it needs one.
class CaptureFlowTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        rynsim::SetSignal(Carrier::kPci, 0, kSignal);
        m_board = OpenPci();
    }
    IRynBoard* m_board = nullptr;
};

// A register read between two data reads must get its answer, 0x001C0308, with the address in the
// high half. The data stream must still continue at offset 16.
TEST_F(CaptureFlowTest, RegisterAnswersDuringACaptureAreNotMixedIntoTheData) {
    WriteRegisters(m_board, kRyn412Start);
    const std::vector<uint8_t> before = ReadComport(m_board, 16);
    EXPECT_EQ(ReadRegister(m_board, 0x1C), 0x001C0308u);
    const std::vector<uint8_t> after = ReadComport(m_board, 16);
    EXPECT_EQ(before, rynsim::CaptureBytes(CaptureLayout::kWordsAB, kSignal, 0, 16));
    EXPECT_EQ(after, rynsim::CaptureBytes(CaptureLayout::kWordsAB, kSignal, 16, 16));
}

TEST_F(CaptureFlowTest, ClearingTheEnableBitsOrAResetStopsTheCaptureAndANewArmStartsAfresh) {
    WriteRegisters(m_board, kRyn412Start);
    ReadComport(m_board, 8);
    // The armed value 0x0308 without bit 3: clearing it alone drops the active capture.
    WriteRegister(m_board, 0x1C, 0x0300);
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), CaptureLayout::kNone);

    WriteRegisters(m_board, kRyn412Start);
    // Matching offset 0, not 8, shows that the new arm restarted the capture.
    EXPECT_EQ(ReadComport(m_board, 8),
              rynsim::CaptureBytes(CaptureLayout::kWordsAB, kSignal, 0, 8));
    m_board->ResetModule();
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), CaptureLayout::kNone);
}

// QLK reads the Ryn455 capture through a transfer. A USB board, set up with the same signal, reads
// a Ryn479 capture from its own offset 0.
TEST_F(CaptureFlowTest, ACaptureCanBeReadOverQlkAndOverUsb) {
    WriteRegisters(m_board, kRyn455Start);
    std::vector<uint8_t> data(32);
    RynTransfer* qlk = m_board->OpenTransfer(kRynTransferQlk, 0, data.data(), 32);
    m_board->TransferRead(qlk, 0, 32);
    m_board->CloseTransfer(qlk);
    EXPECT_EQ(data, rynsim::CaptureBytes(CaptureLayout::kWordsAB, kSignal, 0, 32));

    rynsim::SetBoardCount(Carrier::kUsb, 1);
    rynsim::SetSignal(Carrier::kUsb, 0, kSignal);
    IRynUsbBoard* usb = OpenUsb();
    for (const RegisterWrite& write : kRyn479Start) {
        // Builds a write command by hand, with 0x1 in the top nibble, the address shifted by 16
        // and the value in the low half. For example, {0x42, 0x0202} becomes 0x10420202.
        const uint32_t word = 0x10000000 | write.address << 16 | write.value;
        usb->Write(&word, 4);
    }
    usb->Read(data.data(), 32);
    EXPECT_EQ(data, rynsim::CaptureBytes(CaptureLayout::kBytesI, kSignal, 0, 32));
}

// Ryn412: the data format bit of the control register and the test mode of the ADC words change
// what the converters deliver.
TEST_F(CaptureFlowTest, Ryn412DataFormatAndTestModeChangeTheSamples) {
    struct Case {
        const char* name;
        // The loop ORs in 0x0008 for the final write of each case, which arms the capture.
        uint16_t control;    // 0x1C without the enable bit (bit 2: two's complement)
        uint16_t testWord;   // ADC words 3 and 6 (bits 9-10: test mode)
        uint32_t sample[4];  // words 0 to 3 of the capture, channel A in the low half
    };
    // A constant mid-scale input: offset binary 0x2000, two's complement 0.
    const Case cases[] = {
        {"offset binary", 0x0300, 0x0000, {0x20002000, 0x20002000, 0x20002000, 0x20002000}},
        {"two's complement", 0x0304, 0x0000, {0, 0, 0, 0}},
        {"mid-scale pattern", 0x0300, 0x0200, {0x20002000, 0x20002000, 0x20002000, 0x20002000}},
        {"checkerboard", 0x0300, 0x0400, {0x15551555, 0x2AAA2AAA, 0x15551555, 0x2AAA2AAA}},
        {"ramp", 0x0300, 0x0600, {0x00000000, 0x00010001, 0x00020002, 0x00030003}},
        {"ramp, two's complement",
         0x0304,
         0x0600,
         {0x20002000, 0x20012001, 0x20022002, 0x20032003}},
    };
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn412);
    // Zero amplitude gives a constant input. Test mode and data format are then the only things
    // that change the samples.
    const rynsim::Signal constant{rynsim::Waveform::kConstant, 0.0, 0.0, 0.0, 1};
    rynsim::SetSignal(Carrier::kPci, 0, constant);
    for (const Case& c : cases) {
        // Each case writes the ADC words and the whole start again, so every read starts a fresh
        // capture at offset 0.
        WriteRegisters(m_board, {{3, c.testWord},
                                 {6, c.testWord},
                                 {0x1C, c.control},
                                 {0, 0x0040},
                                 {0, 0x0000},
                                 {0x1C, static_cast<uint16_t>(c.control | 0x0008)}});
        const std::vector<uint8_t> data = ReadComport(m_board, 16);
        for (uint32_t i = 0; i < 4; ++i) {
            // WordAt reads the 32-bit word at the given byte offset, so 4 * i walks words 0 to 3.
            EXPECT_EQ(WordAt(data, 4 * i), c.sample[i]) << c.name << ", word " << i;
        }
        // Also compares against the simulator's own bytes for the sample format it reports as
        // active. This ties the table's values to that format.
        EXPECT_EQ(data, rynsim::CaptureBytes(CaptureLayout::kWordsAB, constant, 0, 16,
                                             rynsim::ActiveSampleFormat(Carrier::kPci, 0)))
            << c.name;
    }
}

}  // namespace
}  // namespace ryntest
