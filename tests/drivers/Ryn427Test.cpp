// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn427: words written through registers 0xB and 0xC land in the module memory at the block that
// SetupPlayback set, and StartPlayback plays that block back once over the comport.

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;

// SetupPlayback(bytes, address) as the library sends it.
std::vector<RegisterWrite> SetupPlayback(uint32_t bytes, uint32_t address) {
    return {{4, 0x0004},
            {7, static_cast<uint16_t>((bytes >> 3) & 0xFFFF)},
            {8, static_cast<uint16_t>(bytes >> 19)},
            {5, static_cast<uint16_t>(address & 0xFFFF)},
            {6, static_cast<uint16_t>(address >> 16)},
            {9, 0x0001},
            {4, 0x0001},
            {4, 0x0000}};
}

std::vector<RegisterWrite> WriteMemory(const std::vector<uint32_t>& samples) {
    std::vector<RegisterWrite> writes;
    for (uint32_t sample : samples) {
        writes.push_back({0xB, static_cast<uint16_t>(sample & 0xFFFF)});
        writes.push_back({0xC, 0x0000});
    }
    return writes;
}

const std::vector<RegisterWrite> kStartPlayback = {{4, 0x0002}};

class Ryn427Test : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn427);
        m_board = OpenPci();
    }
    IRynBoard* m_board = nullptr;
};

TEST_F(Ryn427Test, MemoryWrittenThroughRegistersIsPlayedBackOverTheComport) {
    const std::vector<uint32_t> samples = {0xFFFF0001, 0x00002345, 0x00007FFF, 0x0000FFFF};
    WriteRegisters(m_board, SetupPlayback(16, 0x00012340));
    WriteRegisters(m_board, WriteMemory(samples));
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0x00012340, 4),
              (std::vector<uint32_t>{0x0001, 0x2345, 0x7FFF, 0xFFFF}))
        << "only the low halves are sent; register 0xC gives the high half";

    WriteRegisters(m_board, kStartPlayback);
    const std::vector<uint8_t> played = ReadComport(m_board, 16);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(WordAt(played, 4 * i), samples[i] & 0xFFFF) << "word " << i;
    }

    // The block is played once: the FIFO is drained and a further read waits.
    EXPECT_EQ(ComportReadEndedByCancel(m_board, 4).code, 0x00020002u);
}

// Memory is kept in pages of 64 Ki words: a block across a page boundary plays whole, in reads
// of any size, and a block at the top of the address space keeps its words beside it.
TEST_F(Ryn427Test, BlocksAcrossPagesAndFarApartKeepTheirWords) {
    WriteRegisters(m_board, SetupPlayback(16, 0xFFFFFFF0));
    WriteRegisters(m_board, WriteMemory({0xA1, 0xA2, 0xA3, 0xA4}));
    WriteRegisters(m_board, SetupPlayback(24, 0x0003FFF8));  // words 0xFFFE to 0x10003
    WriteRegisters(m_board, WriteMemory({1, 2, 3, 4, 5}));
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0xFFFFFFF0, 4),
              (std::vector<uint32_t>{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0x0003FFF0, 9),
              (std::vector<uint32_t>{0, 0, 1, 2, 3, 4, 5, 0, 0}));

    WriteRegisters(m_board, kStartPlayback);
    std::vector<uint8_t> played = ReadComport(m_board, 3);
    const std::vector<uint8_t> rest = ReadComport(m_board, 21);
    played.insert(played.end(), rest.begin(), rest.end());
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(WordAt(played, 4 * i), i < 5 ? i + 1 : 0) << "word " << i;
    }
}

TEST_F(Ryn427Test, TheBlockLengthCountsInUnitsOfEightBytes) {
    WriteRegisters(m_board, SetupPlayback(12, 0));
    WriteRegisters(m_board, WriteMemory({1, 2, 3}));
    WriteRegisters(m_board, kStartPlayback);

    // Only 8 of the 12 bytes are played, so a 12-byte read waits and takes nothing.
    EXPECT_EQ(ComportReadEndedByCancel(m_board, 12).code, 0x00020002u);

    const std::vector<uint8_t> played = ReadComport(m_board, 8);
    EXPECT_EQ(WordAt(played, 0), 1u);
    EXPECT_EQ(WordAt(played, 4), 2u);
}

TEST_F(Ryn427Test, APlaybackWithoutAMemoryWritePlaysWhatTheMemoryHolds) {
    // "From MXB": set-up and start only. Memory written earlier stays; the rest reads as 0.
    WriteRegisters(m_board, SetupPlayback(8, 0x100));
    WriteRegisters(m_board, WriteMemory({0x1234}));
    WriteRegisters(m_board, SetupPlayback(16, 0x100));
    WriteRegisters(m_board, kStartPlayback);
    const std::vector<uint8_t> played = ReadComport(m_board, 16);
    EXPECT_EQ(WordAt(played, 0), 0x1234u);
    EXPECT_EQ(WordAt(played, 4), 0u);
    EXPECT_EQ(WordAt(played, 12), 0u);
}

}  // namespace
}  // namespace ryntest
