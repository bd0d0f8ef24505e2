// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn586: the configuration sequence as the library runs it. Register 3 reports the steps of
// register 1, the clock chip answers read-back and lock requests through register 2, and the
// comport delivers the words of the pair that register 0x60 selects.
#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;

// Clock-chip words (registers 0x10 to 0x27) for outputSelect 0 and lockBypass 0.
const uint16_t kClockWords[24] = {0x0240, 0x683C, 0x0001, 0x8040, 0x0002, 0x8340, 0x0003, 0x6840,
                                  0x0004, 0x8340, 0x0005, 0x6800, 0x0006, 0x6800, 0x0127, 0x8340,
                                  0x0178, 0x6800, 0x0049, 0x6805, 0x07CA, 0x05FC, 0x040B, 0x9000};

// Failed checks of one ConfigureModule run, with the codes GetStatusText knows (1 read-back,
// 2 clock chip not locked, 3 DCM AB, 4 DCM CD), and step bits 0-3 that never came (100 + bit).
// Words the sequence may leave out, to show that a step's bit needs them.
struct Omit {
    bool clockWord = false;  // the last clock word (0x27)
    bool adcWord = false;    // the last ADC word (0x49)
};

class Ryn586Sequence {
public:
    explicit Ryn586Sequence(IRynBoard* board, Omit omit = {}) : m_board(board), m_omit(omit) {}

    std::vector<uint32_t> Run() {
        std::vector<uint32_t> failed;
        Write(1, 0x1850);
        for (uint32_t i = 0; i < (m_omit.clockWord ? 23u : 24u); ++i) {
            Write(0x10 + i, kClockWords[i]);
        }
        Write(1, 0x0001);
        WaitForStep(0, failed);
        bool readBackOk = true;
        for (uint32_t i = 0; i < 12; ++i) {
            Write(0x2A, static_cast<uint16_t>(i << 5 | 0x0E));
            Write(0x2B, 0);
            Write(1, 0x0100);
            WaitForStep(1, failed);
            const uint32_t expected =
                static_cast<uint32_t>(kClockWords[2 * i + 1]) << 16 | kClockWords[2 * i];
            readBackOk = readBackOk && ReadAnswer(2) == expected;
        }
        if (!readBackOk) {
            failed.push_back(1);
        }
        Write(0x2A, 0x018E);
        Write(0x2B, 0);
        Write(1, 0x0100);
        if (!Try([&] { return (ReadAnswer(2) & 0x0400) != 0; })) {
            failed.push_back(2);
        }
        Write(1, 0x0008);
        Write(1, 0x0000);
        Write(1, 0x0050);
        for (uint32_t pair = 0; pair < 2; ++pair) {
            for (uint32_t r = 0; r < 10; ++r) {
                if (!(m_omit.adcWord && pair == 1 && r == 9)) {
                    Write(0x30 + 0x10 * pair + r, 0);
                }
            }
        }
        Write(1, 0x0002);
        WaitForStep(2, failed);
        Write(1, 0x0004);
        WaitForStep(3, failed);
        Write(1, 0x0200);
        if (!Try([&] { return (ReadAnswer(3) & 0x10) != 0; })) {
            failed.push_back(3);
        }
        Write(1, 0x0400);
        if (!Try([&] { return (ReadAnswer(3) & 0x20) != 0; })) {
            failed.push_back(4);
        }
        Write(1, 0x00A0);
        return failed;
    }

private:
    void Write(uint32_t address, uint16_t value) {
        const std::vector<uint8_t> word = LittleEndian(0x10000000 | address << 16 | value);
        m_board->ComportWrite(word.data(), 4);
    }
    uint32_t ReadAnswer(uint32_t address) {
        const std::vector<uint8_t> word = LittleEndian(0x20000000 | address << 16);
        m_board->ComportWrite(word.data(), 4);
        std::vector<uint8_t> answer(4);
        m_board->ComportRead(answer.data(), 4);
        return WordAt(answer, 0);
    }
    // Five polls, as the library's tries; its waits for steps poll without limit, so a step that
    // needs more polls than this shows up as a failure here.
    template <typename Check>
    static bool Try(Check check) {
        for (int poll = 0; poll < 5; ++poll) {
            if (check()) {
                return true;
            }
        }
        return false;
    }
    void WaitForStep(uint32_t bit, std::vector<uint32_t>& failed) {
        if (!Try([&] { return (ReadAnswer(3) & (1u << bit)) != 0; })) {
            failed.push_back(100 + bit);
        }
    }

    IRynBoard* m_board;
    Omit m_omit;
};

struct LockCase {
    const char* name;
    uint32_t faults;
    std::vector<uint32_t> failed;
};

const LockCase kLockCases[] = {
    {"Healthy", 0, {}},
    {"ReadBack", rynsim::kLockFaultReadBack, {1}},
    {"ClockChip", rynsim::kLockFaultClockChip, {2}},
    {"DcmAB", rynsim::kLockFaultDcmAB, {3}},
    {"DcmCD", rynsim::kLockFaultDcmCD, {4}},
    {"Everything",
     rynsim::kLockFaultReadBack | rynsim::kLockFaultClockChip | rynsim::kLockFaultDcmAB |
         rynsim::kLockFaultDcmCD,
     {1, 2, 3, 4}},
};

void PrintTo(const LockCase& lock, std::ostream* out) {
    *out << lock.name;
}

class Ryn586LockTest : public DriverTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Ryn586LockTest, TheSequencePassesExactlyTheChecksTheModuleIsHealthyFor) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn586);
    rynsim::SetLockFaults(Carrier::kPci, 0, GetParam().faults);
    Ryn586Sequence sequence(OpenPci());
    EXPECT_EQ(sequence.Run(), GetParam().failed);
    const uint16_t status = rynsim::Register(Carrier::kPci, 0, 3);
    EXPECT_EQ(status & 0x0F, 0x0C) << "the steps after the reset pulse of step 5 are done";
}

INSTANTIATE_TEST_SUITE_P(Faults, Ryn586LockTest, ::testing::ValuesIn(kLockCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct TimingCase {
    const char* name;
    rynsim::Ryn586Timing timing;
    Omit omit;
    std::vector<uint32_t> failed;
};

// Five tries per lock: a lock that needs four polls more still comes, one that needs five does not.
const TimingCase kTimingCases[] = {
    {"StepsAfterFourPolls", {4, 0, 0, 0}, {}, {}},
    // Each of the twelve read-back steps misses too.
    {"StepsAfterFivePolls",
     {5, 0, 0, 0},
     {},
     {100, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 101, 102, 103, 3, 4}},
    {"ClockChipLocksLate", {0, 4, 0, 0}, {}, {}},
    {"ClockChipTooLate", {0, 5, 0, 0}, {}, {2}},
    {"ClockChipNeverLocks", {0, rynsim::kNeverLocks, 0, 0}, {}, {2}},
    {"DcmABLocksLate", {0, 0, 4, 0}, {}, {}},
    {"DcmABTooLate", {0, 0, 5, 0}, {}, {3}},
    {"DcmCDNeverLocks", {0, 0, 0, rynsim::kNeverLocks}, {}, {4}},
    // Without every clock word the chip is not programmed: step 0 never ends, its lock never
    // comes, and the missing word reads back wrong.
    {"ClockWordMissing", {}, {true, false}, {100, 1, 2}},
    // Without every ADC word step 2 never ends, and nothing after it can.
    {"AdcWordMissing", {}, {false, true}, {102, 103, 3, 4}},
};

void PrintTo(const TimingCase& timing, std::ostream* out) {
    *out << timing.name;
}

class Ryn586TimingTest : public DriverTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(Ryn586TimingTest, LocksAreEarnedInOrderLateOrNever) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn586);
    rynsim::SetRyn586Timing(Carrier::kPci, 0, GetParam().timing);
    Ryn586Sequence sequence(OpenPci(), GetParam().omit);
    EXPECT_EQ(sequence.Run(), GetParam().failed);
}

INSTANTIATE_TEST_SUITE_P(Timing, Ryn586TimingTest, ::testing::ValuesIn(kTimingCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DriverTest, Ryn586StepBitsComeOnlyForTheStepsTheirPrerequisitesAllow) {
    IRynBoard* board = OpenPci();
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn586);
    // Steps started on a module that was programmed with nothing.
    WriteRegisters(board, {{1, 0x0001}, {1, 0x0002}, {1, 0x0004}, {1, 0x0200}});
    EXPECT_EQ(ReadRegister(board, 3) & 0xFFFF, 0x0000u);
}

TEST_F(DriverTest, Ryn586StepsAreClearedByANewSequenceAndTheResetPulse) {
    IRynBoard* board = OpenPci();
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn586);
    ASSERT_EQ(Ryn586Sequence(board).Run(), std::vector<uint32_t>{});
    EXPECT_EQ(ReadRegister(board, 3) & 0xFFFF, 0x003Cu);
    WriteRegister(board, 1, 0x1850);
    EXPECT_EQ(ReadRegister(board, 3) & 0xFFFF, 0x0030u) << "lock bits stay, steps restart";
    WriteRegisters(board, {{1, 0x0008}, {1, 0x0000}});
    EXPECT_EQ(ReadRegister(board, 3) & 0xFFFF, 0x0000u);
    // Without a request, register 2 answers like any register.
    WriteRegister(board, 2, 0x0123);
    EXPECT_EQ(ReadRegister(board, 2), 0x00020123u);
}

TEST_F(DriverTest, Ryn586PairWordsCarryOneSampleOfEachChannel) {
    const rynsim::Signal signal{rynsim::Waveform::kRamp, 0.05, 0.9, 0.0, 1};
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn586);
    rynsim::SetSignal(Carrier::kPci, 0, signal);
    IRynBoard* board = OpenPci();
    WriteRegister(board, 0x60, 2);
    const std::vector<uint8_t> words = ReadComport(board, 8);
    // ReadChannelsCD: first output = low halves (C), second = high halves (D).
    EXPECT_EQ(WordAt(words, 4) & 0xFFFF, rynsim::SampleCode(signal, 2, 1, 14));
    EXPECT_EQ(WordAt(words, 4) >> 16, rynsim::SampleCode(signal, 3, 1, 14));
}

}  // namespace
}  // namespace ryntest
