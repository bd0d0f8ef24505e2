// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn479: stopping a capture leaves words on the comport for the library's DrainComport, and the
// board information record carries the configured carrier type.

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::CaptureLayout;
using rynsim::Carrier;
using rynsim::Link;

const std::vector<RegisterWrite> kStart = {{0, 6}, {0x42, 0x0202}, {0, 0}};
const std::vector<RegisterWrite> kStop = {{0, 6}};

class Ryn479Test : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn479);
        rynsim::SetSignal(Carrier::kPci, 0, m_signal);
        m_board = OpenPci();
    }
    const rynsim::Signal m_signal{rynsim::Waveform::kTriangle, 0.02, 0.7, 0.0, 1};
    IRynBoard* m_board = nullptr;
};

TEST_F(Ryn479Test, StoppingACaptureLeavesTheNextWordsOfTheStreamToDrain) {
    rynsim::SetLeftoverWords(Carrier::kPci, 0, 3);
    WriteRegisters(m_board, kStart);
    ReadComport(m_board, 10);
    WriteRegisters(m_board, kStop);
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), CaptureLayout::kNone);
    ASSERT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 12u);

    // DrainComport reads word by word until a read finds nothing.
    std::vector<uint8_t> drained;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> word = ReadComport(m_board, 4);
        drained.insert(drained.end(), word.begin(), word.end());
    }
    EXPECT_EQ(drained, rynsim::CaptureBytes(CaptureLayout::kBytesI, m_signal, 10, 12));
    EXPECT_EQ(ComportReadEndedByCancel(m_board, 4).code, 0x00020002u);
}

TEST_F(Ryn479Test, NoWordsAreLeftWhenNoCaptureRanOrNoneAreAskedFor) {
    WriteRegisters(m_board, kStop);  // the stop of a configure flow: nothing was armed
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);
    rynsim::SetLeftoverWords(Carrier::kPci, 0, 0);
    WriteRegisters(m_board, kStart);
    WriteRegisters(m_board, kStop);
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);
}

TEST_F(Ryn479Test, ByDefaultFourWordsAreLeft) {
    WriteRegisters(m_board, kStart);
    WriteRegisters(m_board, kStop);
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 16u);
}

}  // namespace
}  // namespace ryntest
