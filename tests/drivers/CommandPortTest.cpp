// SPDX-License-Identifier: GPL-3.0-or-later
// Command words on the command port of both carriers: decoding, register answers, waiting words,
// and what the trace and the world record of them.
#include <cstring>
#include <functional>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;

// The command port of one carrier, seen through its board object.
struct CommandPort {
    Carrier carrier;
    Link link;
    // Writes raw bytes, of any length, to the carrier's command port.
    std::function<void(const void*, uint32_t)> write;
    std::function<void(void*, uint32_t)> read;

    // Sends the word as 4 little-endian bytes in a single write.
    void Send(uint32_t word) const {
        const std::vector<uint8_t> bytes = LittleEndian(word);
        write(bytes.data(), 4);
    }
    // Reads 4 bytes and joins them back into the little-endian word.
    uint32_t Receive() const {
        std::vector<uint8_t> bytes(4);
        read(bytes.data(), 4);
        return WordAt(bytes, 0);
    }
};

class CommandPortTest : public DriverTest, public ::testing::WithParamInterface<Carrier> {
protected:
    // PCI uses the board's comport. USB first needs a board count of 1 so OpenUsb finds a board.
    // The lambdas keep the board pointer, so the port is usable only while that board is open.
    CommandPort Port() {
        if (GetParam() == Carrier::kPci) {
            IRynBoard* board = OpenPci();
            return {Carrier::kPci, Link::kComport,
                    [board](const void* b, uint32_t n) { board->ComportWrite(b, n); },
                    [board](void* b, uint32_t n) { board->ComportRead(b, n); }};
        }
        rynsim::SetBoardCount(Carrier::kUsb, 1);
        IRynUsbBoard* board = OpenUsb();
        return {Carrier::kUsb, Link::kUsb,
                [board](const void* b, uint32_t n) { board->Write(b, n); },
                [board](void* b, uint32_t n) { board->Read(b, n); }};
    }
};

TEST_P(CommandPortTest, WriteCommandSetsTheRegisterAndReadCommandAnswersIt) {
    const CommandPort port = Port();
    // 0x1003 selects a write of register 3. The low half, 5, is the value.
    port.Send(0x10030005);
    port.Send(0x101C0308);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 3), 0x0005);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 0x1C), 0x0308);

    // Read commands leave the low half 0. Each one queues a single answer word.
    port.Send(0x20030000);
    port.Send(0x201C0000);
    // Answers wait in order; the high half echoes the address.
    EXPECT_EQ(port.Receive(), 0x00030005u);
    EXPECT_EQ(port.Receive(), 0x001C0308u);
    // Both answers have been taken, so nothing waits on the link.
    EXPECT_EQ(rynsim::PendingBytes(port.carrier, 0, port.link), 0u);
    // The record holds every word in the order it was sent, reads as well as writes.
    EXPECT_EQ(rynsim::ReceivedCommandWords(port.carrier, 0),
              (std::vector<uint32_t>{0x10030005, 0x101C0308, 0x20030000, 0x201C0000}));
}

TEST_P(CommandPortTest, WordsAreDecodedWhateverTheWritesCutThemInto) {
    const CommandPort port = Port();
    std::vector<uint8_t> bytes = LittleEndian(0x10070011);
    const std::vector<uint8_t> second = LittleEndian(0x10080022);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // The first write ends after byte 3, one byte short of a whole word. The second supplies the
    // last byte of that word and all of the next word.
    port.write(bytes.data(), 3);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 7), 0) << "a partial word must not act";
    port.write(bytes.data() + 3, 5);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 7), 0x0011);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 8), 0x0022);
}

TEST_P(CommandPortTest, OtherCommandsAreDroppedWithoutAnAnswer) {
    const CommandPort port = Port();
    // A caller's own command bits ORed with the write bit make command 3, which means nothing.
    port.Send(0x30030007);
    // Command 0 is also dropped. Both words are still recorded, as the count of 2 shows.
    port.Send(0x00030009);
    EXPECT_EQ(rynsim::Register(port.carrier, 0, 3), 0);
    EXPECT_EQ(rynsim::PendingBytes(port.carrier, 0, port.link), 0u);
    EXPECT_EQ(rynsim::ReceivedCommandWords(port.carrier, 0).size(), 2u);
}

TEST_P(CommandPortTest, PresetRegistersAnswerUntilTheHostWritesThem) {
    const CommandPort port = Port();
    // The preset value answers reads until the host's own write replaces it.
    rynsim::SetRegister(port.carrier, 0, 0x20, 0xBEEF);
    port.Send(0x20200000);
    EXPECT_EQ(port.Receive() & 0xFFFF, 0xBEEFu);
    port.Send(0x10200001);
    port.Send(0x20200000);
    EXPECT_EQ(port.Receive() & 0xFFFF, 0x0001u);
}

TEST_P(CommandPortTest, QueuedWordsComeBeforeLaterAnswers) {
    const CommandPort port = Port();
    // Queued words come out before the answer to the later read. The third word is that answer:
    // register 0, value 0, which the test never wrote.
    rynsim::QueueWords(port.carrier, 0, port.link, {0xCAFE0001, 0xCAFE0002});
    port.Send(0x20000000);
    EXPECT_EQ(port.Receive(), 0xCAFE0001u);
    EXPECT_EQ(port.Receive(), 0xCAFE0002u);
    EXPECT_EQ(port.Receive(), 0x00000000u);
}

// Write entries keep the bytes written. Read entries keep the number of bytes asked for.
TEST_P(CommandPortTest, TraceRecordsEveryWriteWithItsBytesAndEveryRead) {
    const CommandPort port = Port();
    port.Send(0x10010002);
    port.Send(0x20010000);
    port.Receive();
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(port.carrier, 0);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].kind, rynsim::TraceKind::kWrite);
    EXPECT_EQ(trace[0].link, port.link);
    EXPECT_EQ(trace[0].data, LittleEndian(0x10010002));
    EXPECT_EQ(trace[1].data, LittleEndian(0x20010000));
    EXPECT_EQ(trace[2].kind, rynsim::TraceKind::kRead);
    EXPECT_EQ(trace[2].bytes, 4u);
}

INSTANTIATE_TEST_SUITE_P(BothCarriers, CommandPortTest,
                         ::testing::Values(Carrier::kPci, Carrier::kUsb), [](const auto& test) {
                             return test.param == Carrier::kPci ? std::string("Pci")
                                                                : std::string("Usb");
                         });

// The second board is opened directly by index. Writes to register 5 stay apart on each board, and
// index 2, past the count of 2, gives null.
TEST_F(DriverTest, BoardsOfOneCarrierKeepTheirModulesApart) {
    rynsim::SetBoardCount(Carrier::kPci, 2);
    IRynBoard* first = OpenPci(0);
    IRynBoard* second = m_drivers.rynOpenBoard(1);
    ASSERT_NE(second, nullptr);
    WriteRegister(first, 5, 0x1111);
    WriteRegister(second, 5, 0x2222);
    EXPECT_EQ(ReadRegister(first, 5) & 0xFFFF, 0x1111u);
    EXPECT_EQ(ReadRegister(second, 5) & 0xFFFF, 0x2222u);
    EXPECT_EQ(m_drivers.rynOpenBoard(2), nullptr);
}

TEST_F(DriverTest, BoardInformationCarriesTheConfiguredType) {
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    OpenPci();
    OpenUsb();
    RynBoardInfo info{};
    // Returns 1 when the record is filled. The type is the carrier's until SetBoardInfoType
    // overrides it.
    ASSERT_EQ(m_drivers.rynGetBoardInfo(0, &info), 1);
    EXPECT_EQ(info.nType, kRynCarrierPci);
    ASSERT_EQ(m_drivers.usbGetBoardInfo(0, &info), 1);
    EXPECT_EQ(info.nType, kRynCarrierUsb);
    rynsim::SetBoardInfoType(Carrier::kPci, 0, 8);
    ASSERT_EQ(m_drivers.rynGetBoardInfo(0, &info), 1);
    EXPECT_EQ(info.nType, 8u);
    EXPECT_EQ(m_drivers.rynGetBoardInfo(1, &info), 0) << "no second board";
}

// With no PCI board, rynGetBoardInfo returns 0. Filling the record with 0x5A first shows that the
// call zeroes every byte, not just some fields.
TEST_F(DriverTest, ABoardOnlyTheUsbCarrierHasGetsAZeroedRecordFromRynDrv) {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    ASSERT_EQ(m_drivers.rynOpen(), 0);
    RynBoardInfo info{};
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(m_drivers.rynGetBoardInfo(0, &info), 0);
    m_drivers.rynClose();
    const RynBoardInfo zeroed{};
    EXPECT_EQ(std::memcmp(&info, &zeroed, sizeof info), 0);
    OpenUsb();
    EXPECT_EQ(m_drivers.usbGetBoardInfo(0, &info), 1);
    EXPECT_EQ(info.nType, kRynCarrierUsb);
}

// A trace limit of 3 keeps the entries for the writes of values 3 to 5, and a command-word limit
// of 2 keeps the last two words. Turning both off records nothing for later writes and leaves both
// records empty.
TEST_F(DriverTest, TraceAndCommandWordsCanBeCappedOrSwitchedOff) {
    IRynBoard* board = OpenPci();
    rynsim::SetTraceLimit(Carrier::kPci, 0, {true, 3});
    rynsim::SetCommandWordLimit(Carrier::kPci, 0, {true, 2});
    for (uint16_t value = 1; value <= 5; ++value) {
        WriteRegister(board, 4, value);
    }
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(Carrier::kPci, 0);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace.back().data, LittleEndian(0x10040005)) << "the ring keeps the newest";
    EXPECT_EQ(trace.front().data, LittleEndian(0x10040003));
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0),
              (std::vector<uint32_t>{0x10040004, 0x10040005}));
    // Ryn448 DAC commands follow the command-word limit.
    for (const int code : {1, 5, 7, 5, 1}) {
        WriteRegister(board, 0x900, static_cast<uint16_t>(code));
    }
    const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
    ASSERT_EQ(dac.commands.size(), 2u);
    EXPECT_EQ(dac.commands[0].code, 5);
    EXPECT_EQ(dac.commands[1].code, 1);
    rynsim::SetTraceLimit(Carrier::kPci, 0, {false, 0});
    rynsim::SetCommandWordLimit(Carrier::kPci, 0, {false, 0});
    WriteRegister(board, 4, 6);
    EXPECT_TRUE(rynsim::Trace(Carrier::kPci, 0).empty());
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 4), 6) << "the module still works";
}

}  // namespace
}  // namespace ryntest
