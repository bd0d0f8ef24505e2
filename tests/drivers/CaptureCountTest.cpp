// SPDX-License-Identifier: GPL-3.0-or-later
// Captures that end after the byte count the host programmed, and the links that carry each
// model's data: a read beyond the count, or on a link the model does not use, waits until a
// cancel ends it.
#include <thread>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::CaptureLayout;
using rynsim::Carrier;
using rynsim::Link;
using rynsim::Model;

// StartAcquisition (control with both pairs, bytes) of a Ryn455.
std::vector<RegisterWrite> Ryn455Start(uint32_t bytes) {
    // Splits the count across two registers: the low 16 bits go to 0x10 and the bits above them to
    // 0x11, which is written twice, first with bit 15 set and then with bit 15 cleared. For
    // 0x10004 the writes are 0x0004, then 0x8001, then 0x0001.
    return {{0x1C, 0x0F00},
            {0, 0x00C0},
            {0, 0x0000},
            {0x10, static_cast<uint16_t>(bytes & 0xFFFF)},
            {0x11, static_cast<uint16_t>(0x8000 | bytes >> 16)},
            {0x11, static_cast<uint16_t>((bytes >> 16) & 0x7FFF)},
            {0x1C, 0x0F24}};
}

// StartAcquisition (bytes, useBytes true) of a Ryn479.
std::vector<RegisterWrite> Ryn479Start(uint32_t bytes) {
    // The Ryn479 counts 32-bit words, so the byte count is shifted right by two before it is
    // split. For 1024 bytes, low is 256 and high is 0. For 18 bytes, low is 4 words, and the two
    // bytes past the last whole word are dropped.
    const auto low = static_cast<uint16_t>((bytes >> 2) & 0xFFFF);
    // Shifting by 18 is the word count shifted by 16, so high holds the part of the word count
    // that does not fit in low.
    const auto high = static_cast<uint16_t>(bytes >> 18);
    // The same word count goes to both register pairs, 0x10/0x11 and 0x15/0x16.
    return {{0, 6},    {0x42, 0x0202}, {0x0E, 0},   {0x0F, 0},    {0x10, low}, {0x11, high},
            {0x13, 0}, {0x14, 0},      {0x15, low}, {0x16, high}, {0x17, 3},   {0x17, 2},
            {0x17, 0}, {0x12, 3},      {0x12, 2},   {0x12, 0},    {0, 0},      {0x12, 5},
            {0x12, 4}, {0x12, 0},      {0x17, 5},   {0x17, 4},    {0x17, 0}};
}

// No count register is written in this sequence.
const std::vector<RegisterWrite> kRyn412Start = {
    {0x1C, 0x0300}, {0, 0x0040}, {0, 0x0000}, {0x1C, 0x0308}};
// The Ryn479 start without any of the count writes. The capture it arms reports counted as false,
// as the second test checks.
const std::vector<RegisterWrite> kRyn479StartUncounted = {{0, 6}, {0x42, 0x0202}, {0, 0}};
// On the Ryn586, selecting the pair is the whole start in these tests.
const std::vector<RegisterWrite> kRyn586PairAB = {{0x60, 1}};
// SetupPlayback (64, 0) and StartPlayback of a Ryn427.
const std::vector<RegisterWrite> kRyn427Play = {{4, 4}, {7, 8}, {8, 0}, {5, 0}, {6, 0},
                                                {9, 1}, {4, 1}, {4, 0}, {4, 2}};

// Each case pairs a model's start writes with the layout they must arm and the bytes the capture
// really delivers. That can be fewer than were programmed, as in Ryn479Bytes18.
struct CountCase {
    const char* name;
    Model model;
    std::vector<RegisterWrite> writes;
    CaptureLayout layout;
    uint32_t delivered;  // bytes the capture delivers in all
};

// Ryn455HighHalf uses a count above 0xFFFF, so a capture delivers the right amount only if the
// simulator combines both halves of the count.
const CountCase kCountCases[] = {
    {"Ryn455Bytes16", Model::kRyn455, Ryn455Start(16), CaptureLayout::kWordsAB, 16},
    {"Ryn455HighHalf", Model::kRyn455, Ryn455Start(0x10004), CaptureLayout::kWordsAB, 0x10004},
    {"Ryn479Bytes16", Model::kRyn479, Ryn479Start(16), CaptureLayout::kBytesI, 16},
    // The counter counts 32-bit words: the bytes below a whole word are not captured.
    {"Ryn479Bytes18", Model::kRyn479, Ryn479Start(18), CaptureLayout::kBytesI, 16},
    {"Ryn479Bytes1024", Model::kRyn479, Ryn479Start(1024), CaptureLayout::kBytesI, 1024},
};

// Gives gtest a readable name in failure output instead of a byte dump of the struct.
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureCountTest : public DriverTest, public ::testing::WithParamInterface<CountCase> {};

// The order of reads matters. The over-long read must consume nothing, so the exact read after it
// still gets the capture from offset 0. Once the count is used up, even one byte blocks.
TEST_P(CaptureCountTest, TheCountEndsTheCaptureAndAReadBeyondItWaitsUntilCancelled) {
    const CountCase& c = GetParam();
    rynsim::SetModel(Carrier::kPci, 0, c.model);
    IRynBoard* board = OpenPci();
    WriteRegisters(board, c.writes);
    ASSERT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), c.layout);
    EXPECT_EQ(rynsim::CaptureByteCount(Carrier::kPci, 0).bytes, c.delivered);

    // A page that reads the count plus a few bytes to avoid in one go gets nothing.
    EXPECT_EQ(ComportReadEndedByCancel(board, c.delivered + 4).code, 0x00020002u);
    // Matching bytes from offset 0 shows that the cancelled read before it took none of the data.
    EXPECT_EQ(ReadComport(board, c.delivered),
              rynsim::CaptureBytes(c.layout, rynsim::GetSignal(Carrier::kPci, 0), 0, c.delivered));
    EXPECT_EQ(ComportReadEndedByCancel(board, 1).code, 0x00020002u) << "one byte more waits";
}

// Names each instance after its case, for example Counts/CaptureCountTest.Ryn479Bytes18.
INSTANTIATE_TEST_SUITE_P(Counts, CaptureCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& test) { return std::string(test.param.name); });

// On the Ryn479, a stop plus an uncounted start drops the old count. On the Ryn455, a rearm that
// skips the count writes keeps the old count until ResetModule.
TEST_F(DriverTest, ARyn479CountHoldsForOneCaptureAndARyn455CountUntilReset) {
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn479);
    IRynBoard* board = OpenPci();
    WriteRegisters(board, Ryn479Start(8));
    WriteRegister(board, 0, 6);  // StopAcquisition
    ReadComport(board, 8);       // its leftover words
    WriteRegisters(board, kRyn479StartUncounted);
    EXPECT_FALSE(rynsim::CaptureByteCount(Carrier::kPci, 0).counted);
    // 4096 bytes, far more than the earlier count of 8, arrive because the new capture has no
    // count.
    EXPECT_EQ(ReadComport(board, 4096).size(), 4096u);

    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn455);
    WriteRegisters(board, Ryn455Start(8));
    // Erasing elements 3 to 5 removes the 0x10 write and both 0x11 writes, so only the control
    // writes are left.
    std::vector<RegisterWrite> again = Ryn455Start(8);
    again.erase(again.begin() + 3, again.begin() + 6);  // armed without programming a count
    WriteRegisters(board, again);
    // The count of 8 from the first Ryn455 start still holds for this second arm.
    EXPECT_EQ(rynsim::CaptureByteCount(Carrier::kPci, 0).bytes, 8u);
    board->ResetModule();
    // The rearm after the reset happens with the module set configured again, so the cleared count
    // is the only thing that differs from the arm before.
    rynsim::SetConfigured(Carrier::kPci, 0, true);
    WriteRegisters(board, again);
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), CaptureLayout::kWordsAB);
    EXPECT_EQ(ComportReadEndedByCancel(board, 1).code, 0x00020002u)
        << "a reset clears the count: the capture delivers nothing";
}

// A transfer read on QLK or a channel: what it delivered, or the code it threw when it blocked
// and was cancelled.
struct TransferOutcome {
    std::vector<uint8_t> data;
    // Stays 0 when the read returned its data without throwing.
    uint32_t thrown = 0;
};

// Opens a transfer on the chosen link and reads on a second thread. If the simulator reports that
// thread blocked on the link within the given wait, it cancels the link so the read throws. The
// outcome holds the buffer and the code caught, or 0 if nothing was thrown.
TransferOutcome TransferReadOrCancel(IRynBoard* board, Link link, uint32_t channel,
                                     uint32_t bytes) {
    // QLK and channel transfers are told apart by kind. The channel number is passed in either
    // case.
    const uint32_t kind = link == Link::kQlk ? kRynTransferQlk : kRynTransferChannel;
    TransferOutcome outcome;
    outcome.data.resize(bytes);
    // The transfer writes into outcome.data, so the buffer is sized before the transfer is opened
    // and must not be reallocated while the thread runs.
    RynTransfer* transfer = board->OpenTransfer(kind, channel, outcome.data.data(), bytes);
    // The lambdas capture by reference, so outcome, board and transfer must stay alive until the
    // join.
    std::thread reader(
        [&] { outcome.thrown = ThrownBy([&] { board->TransferRead(transfer, 0, bytes); }).code; });
    // A read that has its data returns before it could block; give it the time to.
    if (rynsim::WaitUntilBlocked(Carrier::kPci, 0, link, 200, channel)) {
        // Cancel wakes the blocked read, which then throws the code that gets stored in thrown.
        board->Cancel(kind, channel);
    }
    // Joining before CloseTransfer means the transfer is never closed while a read on it is still
    // running.
    reader.join();
    board->CloseTransfer(transfer);
    return outcome;
}

struct LinkCase {
    const char* name;
    Model model;
    const std::vector<RegisterWrite>* writes;
    Link link;
    uint32_t channel;
    // True when a read on this link returns data, and false when it blocks until cancelled.
    bool carries;
};

// These are built once so that cases can point at them. They are defined before kLinkCases because
// statics in one file are initialised in order.
const std::vector<RegisterWrite> kRyn455Start64 = Ryn455Start(64);
const std::vector<RegisterWrite> kRyn479Start64 = Ryn479Start(64);

// Channel reads never carry in these cases, and on QLK neither the Ryn586 pair start nor the
// Ryn427 playback does.
const LinkCase kLinkCases[] = {
    {"Ryn412Qlk", Model::kRyn412, &kRyn412Start, Link::kQlk, 0, true},
    {"Ryn412Channel3", Model::kRyn412, &kRyn412Start, Link::kChannel, 3, false},
    {"Ryn455Qlk", Model::kRyn455, &kRyn455Start64, Link::kQlk, 0, true},
    {"Ryn455Channel0", Model::kRyn455, &kRyn455Start64, Link::kChannel, 0, false},
    {"Ryn479Qlk", Model::kRyn479, &kRyn479Start64, Link::kQlk, 0, true},
    {"Ryn586Qlk", Model::kRyn586, &kRyn586PairAB, Link::kQlk, 0, false},
    {"Ryn427Qlk", Model::kRyn427, &kRyn427Play, Link::kQlk, 0, false},
    {"AnyQlk", Model::kAny, &kRyn412Start, Link::kQlk, 0, true},
    {"AnyChannel15", Model::kAny, &kRyn412Start, Link::kChannel, 15, false},
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class DataLinkTest : public DriverTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DataLinkTest, OnlyTheLinksOfTheModelCarryItsCapture) {
    const LinkCase& c = GetParam();
    rynsim::SetModel(Carrier::kPci, 0, c.model);
    IRynBoard* board = OpenPci();
    WriteRegisters(board, *c.writes);
    // Asserting that a capture is armed means any block below comes from the link, not from an
    // idle module.
    ASSERT_NE(rynsim::ActiveCapture(Carrier::kPci, 0), CaptureLayout::kNone);
    const TransferOutcome outcome = TransferReadOrCancel(board, c.link, c.channel, 8);
    // A link that carries returns without throwing. One that does not carry blocks, and the cancel
    // makes it throw 0x00050004.
    EXPECT_EQ(outcome.thrown, c.carries ? 0u : 0x00050004u);
    // Every model's data comes over the comport, unless another link has taken the capture.
    const std::vector<uint8_t> comport = ReadComport(board, c.carries ? 0 : 8);
    if (c.carries) {
        // Once QLK has read first, even 4 bytes on the comport block until cancelled.
        EXPECT_EQ(ComportReadEndedByCancel(board, 4).code, 0x00020002u)
            << "the capture runs on the link that read it first";
    } else {
        EXPECT_EQ(comport.size(), 8u);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DataLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& test) { return std::string(test.param.name); });

// After 8 bytes are read over QLK and the capture is stopped, the leftover 16 bytes stay queued on
// QLK, not on the comport. Reading them over QLK gives the signal from offset 8.
TEST_F(DriverTest, Ryn479LeftoverWordsGoToTheLinkTheCaptureRanOn) {
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn479);
    IRynBoard* board = OpenPci();
    WriteRegisters(board, kRyn479StartUncounted);
    const TransferOutcome outcome = TransferReadOrCancel(board, Link::kQlk, 0, 8);
    ASSERT_EQ(outcome.thrown, 0u);
    // StopAcquisition, the same write as in the count test.
    WriteRegister(board, 0, 6);
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kQlk), 16u);
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);
    // The nested read runs inside ThrownBy so that an exception from it becomes a code, checked to
    // be 0 below.
    const Thrown leftover = ThrownBy([&] {
        const TransferOutcome words = TransferReadOrCancel(board, Link::kQlk, 0, 16);
        EXPECT_EQ(words.data, rynsim::CaptureBytes(CaptureLayout::kBytesI,
                                                   rynsim::GetSignal(Carrier::kPci, 0), 8, 16));
    });
    EXPECT_EQ(leftover.code, 0u);
}

TEST_F(DriverTest, Ryn427PlaysWholeEightByteUnitsAndAReadBeyondThemWaits) {
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn427);
    IRynBoard* board = OpenPci();
    // SetupPlayback (1029, 0): the length registers hold 1029 >> 3 = 128 units, 1024 bytes.
    WriteRegisters(board, {{4, 4}, {7, 1029 >> 3}, {8, 0}, {5, 0}, {6, 0}, {9, 1}, {4, 1}, {4, 0}});
    // Writes the low half 0x5678 and the high half 0x1234, then starts playback. The first played
    // word must read back as 0x12345678.
    WriteRegisters(board, {{0xB, 0x5678}, {0xC, 0x1234}, {4, 2}});
    // 1029 is more than the 1024 bytes that are played, so the read waits, is cancelled and
    // consumes nothing.
    EXPECT_EQ(ComportReadEndedByCancel(board, 1029).code, 0x00020002u);
    const std::vector<uint8_t> played = ReadComport(board, 1024);
    EXPECT_EQ(WordAt(played, 0), 0x12345678u);
    EXPECT_EQ(WordAt(played, 1020), 0u) << "unwritten memory plays as zeros";
    // All 1024 played bytes have been read, so one more byte waits.
    EXPECT_EQ(ComportReadEndedByCancel(board, 1).code, 0x00020002u);
}

}  // namespace
}  // namespace ryntest
