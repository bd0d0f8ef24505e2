// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn586: the configuration sequence with its checks and waits, the status texts and the pair
// reads, against a simulated module that can withhold its locks and its step flags.
#include <array>

#include "IFRyn586.h"
#include "WordModelFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using std::chrono::milliseconds;

constexpr uint32_t kReadClockAnswer = 0x20020000;

// Clock-chip words (registers 0x10 to 0x27) for outputSelect 2, lock not bypassed.
constexpr std::array<uint16_t, 24> kClockWordsSelect2 = {
    0x0240, 0x683C, 0x0001, 0x8002, 0x0002, 0x8302, 0x0003, 0x6802, 0x0004, 0x8302, 0x0005, 0x6800,
    0x0006, 0x6800, 0x0127, 0x8302, 0x0178, 0x6800, 0x0049, 0x6805, 0x07CA, 0x05FC, 0x040B, 0x9000};

struct Expected {
    std::vector<uint32_t> callback;  // words reported to the send callback
    std::vector<uint32_t> link;      // words the module received, read-back requests included
};

// The run of a module that does every step at once and answers every check.
Expected ConfigureRun(const std::array<uint16_t, 24>& clockWords, uint32_t adcMode,
                      bool waitsForClockLock) {
    Expected e;
    const auto send = [&e](uint32_t word) {
        e.callback.push_back(word);
        e.link.push_back(word);
    };
    send(W(1, 0x1850));
    for (uint32_t i = 0; i < 24; ++i) {
        send(W(0x10 + i, clockWords[i]));
    }
    send(W(1, 0x0001));
    send(R(3));
    for (uint32_t i = 0; i < 12; ++i) {
        send(W(0x2A, i << 5 | 0x0E));
        send(W(0x2B, 0));
        send(W(1, 0x0100));
        send(R(3));
        e.link.push_back(kReadClockAnswer);  // not reported to the callback
    }
    if (waitsForClockLock) {
        send(W(0x2A, 0x018E));
        send(W(0x2B, 0));
        send(W(1, 0x0100));
        send(R(2));
    }
    send(W(1, 0x0008));
    send(W(1, 0x0000));
    send(W(1, 0x0050));
    const uint32_t m = adcMode & 7;
    for (const uint32_t block : {0x30u, 0x40u}) {
        const uint32_t data[10] = {0x0000, 0x0820, 0x0080, 0x0006, 0x0020,
                                   0x0000, m,      0x0000, m << 8, 0x0000};
        for (uint32_t r = 0; r < 10; ++r) {
            send(W(block + r, data[r]));
        }
    }
    for (const uint32_t step : {0x0002u, 0x0004u, 0x0200u, 0x0400u}) {
        send(W(1, step));
        send(R(3));
    }
    send(W(1, 0x00A0));
    return e;
}

class Ryn586 : public WordModelFixture {
protected:
    IFRyn586* OpenRyn586(Carrier carrier = Carrier::kPci) {
        return Open<IFRyn586>("Ryn586", rynsim::Model::kRyn586, carrier);
    }

    // Times of the polls (poll words) that follow the first or the last occurrence of trigger,
    // and the time of the word after them.
    struct Polls {
        std::vector<Clock::time_point> at;
        Clock::time_point triggerAt{};
        Clock::time_point nextAt{};
    };
    enum class Occurrence { kFirst, kLast };
    Polls PollsAfter(uint32_t trigger, uint32_t poll, Occurrence which = Occurrence::kLast) const {
        const std::vector<SentWord> sent = SentWithTimes();
        size_t i = 0;
        for (size_t k = 0; k < sent.size(); ++k) {
            if (sent[k].word == trigger) {
                i = k + 1;
                if (which == Occurrence::kFirst) {
                    break;
                }
            }
        }
        Polls polls;
        if (i == 0) {
            ADD_FAILURE() << "no trigger word";
            return polls;
        }
        polls.triggerAt = sent[i - 1].at;
        for (; i < sent.size() && sent[i].word == poll; ++i) {
            polls.at.push_back(sent[i].at);
        }
        if (i < sent.size()) {
            polls.nextAt = sent[i].at;
        }
        return polls;
    }
};

TEST_F(Ryn586, HealthyModuleConfiguresWithEveryWordInOrder) {
    IFRyn586* module = OpenRyn586();
    const Ryn586ClockSettings settings{0, 0, 0, 2};
    EXPECT_EQ(module->ConfigureModule(5, &settings), 0u);

    const Expected expected = ConfigureRun(kClockWordsSelect2, 5, true);
    const Observed observed = Take();
    EXPECT_EQ(observed.callback, expected.callback);
    EXPECT_EQ(observed.decoded, expected.link);
    EXPECT_EQ(observed.transfers, expected.link);
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x36), 5);
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x48), 0x0500);
}

TEST_F(Ryn586, ClockWordsFollowOutputSelectAndBypassBit0) {
    IFRyn586* module = OpenRyn586();
    const struct {
        int32_t outputSelect;
        uint8_t lockBypass;
        uint16_t outputs[5];  // registers 0x13, 0x15, 0x17, 0x19, 0x1F
        uint16_t word27;
    } cases[] = {
        {0, 0, {0x8040, 0x8340, 0x6840, 0x8340, 0x8340}, 0x9000},
        {1, 0, {0x8080, 0x8380, 0x6880, 0x8380, 0x8380}, 0x9000},
        {2, 0, {0x8002, 0x8302, 0x6802, 0x8302, 0x8302}, 0x9000},
        {3, 0, {0x8004, 0x8304, 0x6804, 0x8304, 0x8304}, 0x9000},
        {4, 1, {0x8006, 0x8306, 0x6806, 0x8306, 0x8306}, 0x9300},
        {7, 0, {0x8040, 0x8340, 0x6840, 0x8340, 0x8340}, 0x9000},
        {-1, 0, {0x8040, 0x8340, 0x6840, 0x8340, 0x8340}, 0x9000},
        {0, 2, {0x8040, 0x8340, 0x6840, 0x8340, 0x8340}, 0x9000},
        {0, 3, {0x8040, 0x8340, 0x6840, 0x8340, 0x8340}, 0x9300},
    };
    for (const auto& c : cases) {
        const Ryn586ClockSettings settings{0, c.lockBypass, 0, c.outputSelect};
        EXPECT_EQ(module->ConfigureModule(0, &settings), 0u);
        const uint32_t registers[5] = {0x13, 0x15, 0x17, 0x19, 0x1F};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, registers[i]), c.outputs[i])
                << "outputSelect " << c.outputSelect << " register " << registers[i];
        }
        EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x27), c.word27)
            << "lockBypass " << int{c.lockBypass};
    }
}

TEST_F(Ryn586, LockBypassBit0SkipsTheClockLockWait) {
    IFRyn586* module = OpenRyn586();
    rynsim::SetLockFaults(Carrier::kPci, 0, rynsim::kLockFaultClockChip);
    const Ryn586ClockSettings settings{0, 1, 0, 2};
    EXPECT_EQ(module->ConfigureModule(5, &settings), 0u);
    std::array<uint16_t, 24> clockWords = kClockWordsSelect2;
    clockWords[23] = 0x9300;
    EXPECT_EQ(Take().callback, ConfigureRun(clockWords, 5, false).callback);
}

// Each check that fails costs its five polls a second apart; the sequence still runs to its end
// and the result is the first failed check's code.
struct LockCase {
    const char* name;
    uint32_t faults;
    rynsim::Ryn586Timing timing;
    uint8_t lockBypass;
    uint32_t result;
    uint32_t trigger;  // word before the polls of the timed wait (0: none is timed)
    uint32_t poll;
    size_t polls;  // polls of that wait: 5 when the lock never comes
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

const LockCase kLockCases[] = {
    {"ClockChip", rynsim::kLockFaultClockChip, {}, 0, 2, W(1, 0x0100), R(2), 5},
    // Only bit 0 of the flag bypasses the lock: 2 still waits for it.
    {"ClockChipBypassBit1", rynsim::kLockFaultClockChip, {}, 2, 2, W(1, 0x0100), R(2), 5},
    {"DcmAB", rynsim::kLockFaultDcmAB, {}, 0, 3, W(1, 0x0200), R(3), 5},
    {"DcmCD", rynsim::kLockFaultDcmCD, {}, 0, 4, W(1, 0x0400), R(3), 5},
    {"ReadBack", rynsim::kLockFaultReadBack, {}, 0, 1, 0, 0, 0},
    {"ReadBackBeforeDcmCD",
     rynsim::kLockFaultReadBack | rynsim::kLockFaultDcmCD,
     {},
     0,
     1,
     W(1, 0x0400),
     R(3),
     5},
    // Locks that come late, within the tries, are waited for.
    {"ClockChipLate", 0, {0, 2, 0, 0}, 0, 0, W(1, 0x0100), R(2), 3},
    {"DcmABLate", 0, {0, 0, 4, 0}, 0, 0, W(1, 0x0200), R(3), 5},
};

class Ryn586Locks : public Ryn586, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Ryn586Locks, FailedCheckGivesItsCode) {
    const LockCase& c = GetParam();
    IFRyn586* module = OpenRyn586();
    rynsim::SetLockFaults(Carrier::kPci, 0, c.faults);
    rynsim::SetRyn586Timing(Carrier::kPci, 0, c.timing);
    const Ryn586ClockSettings settings{0, c.lockBypass, 0, 0};
    EXPECT_EQ(module->ConfigureModule(0, &settings), c.result);
    ASSERT_FALSE(SentWithTimes().empty());
    EXPECT_EQ(SentWithTimes().back().word, W(1, 0x00A0)) << "the sequence runs to its end";
    if (c.trigger != 0) {
        const Polls polls = PollsAfter(c.trigger, c.poll);
        ASSERT_EQ(polls.at.size(), c.polls);
        for (size_t i = 1; i < polls.at.size(); ++i) {
            EXPECT_GE(polls.at[i] - polls.at[i - 1], milliseconds(1000)) << "poll " << i;
        }
        if (c.result != 0) {
            EXPECT_GE(polls.nextAt - polls.at.back(), milliseconds(1000)) << "sleep after the last";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ryn586, Ryn586Locks, ::testing::ValuesIn(kLockCases), CaseName<LockCase>);

// A step flag of register 3 (bits 0 to 3) that the module reports only after some polls, or never.
struct StepCase {
    const char* name;
    uint32_t bit;
    uint32_t trigger;  // the register 1 word that starts the step
    uint32_t before;   // a word sent after the steps before it have started
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

const StepCase kStepCases[] = {
    {"ClockChipLoaded", 0, W(1, 0x0001), W(1, 0x1850)},
    {"ClockChipAnswered", 1, W(1, 0x0100), W(1, 0x0001)},
    {"AdcsLoaded", 2, W(1, 0x0002), W(1, 0x0050)},
    {"AdcsStarted", 3, W(1, 0x0004), W(1, 0x0002)},
};

class Ryn586Steps : public Ryn586, public ::testing::WithParamInterface<StepCase> {
protected:
    // From the case's step on, each step reports done only after `polls` reads of register 3
    // that still show it clear.
    void DelaySteps(uint32_t polls) {
        m_afterSent = [polls](uint32_t word) {
            if (word == GetParam().before) {
                rynsim::Ryn586Timing timing;
                timing.stepPolls = polls;
                rynsim::SetRyn586Timing(Carrier::kPci, 0, timing);
            }
        };
    }
};

TEST_P(Ryn586Steps, LateFlagIsWaitedFor) {
    IFRyn586* module = OpenRyn586();
    DelaySteps(40);
    const Ryn586ClockSettings settings{0, 0, 0, 0};
    EXPECT_EQ(module->ConfigureModule(0, &settings), 0u);
    EXPECT_EQ(SentWithTimes().back().word, W(1, 0x00A0));
    // The flag came with the answer to the 41st poll (for bit 1: of the first read-back round).
    EXPECT_EQ(PollsAfter(GetParam().trigger, R(3), Occurrence::kFirst).at.size(), 41u);
}

TEST_P(Ryn586Steps, FlagThatNeverComesEndsWithTheTimeOut) {
    IFRyn586* module = OpenRyn586();
    DelaySteps(rynsim::kNeverLocks);
    const Ryn586ClockSettings settings{0, 0, 0, 0};
    const RYNExc error = RecordThrownBy([&] { module->ConfigureModule(0, &settings); });
    EXPECT_EQ(error.nCode, 0x000C000Au);
    EXPECT_STREQ(error.szText, "The transmission (comport or QLK) has been timed out.");
    EXPECT_STREQ(error.szFile, "Ryn586.cpp");

    // The operation ended in its wait: nothing went out after the polls.
    const Polls polls = PollsAfter(GetParam().trigger, R(3), Occurrence::kFirst);
    EXPECT_EQ(SentWithTimes().back().word, R(3));
    EXPECT_EQ(Take().decoded.back(), R(3));
    // The operation starts its clock just before the trigger word's time is taken here.
    EXPECT_GE(polls.at.back() - polls.triggerAt, milliseconds(990)) << "waited the limit";
    EXPECT_GT(polls.at.size(), 16u);
    EXPECT_LT(polls.at.size(), 2000u) << "polls are bounded";

    // The module can be configured once the step works again.
    m_afterSent = nullptr;
    rynsim::SetRyn586Timing(Carrier::kPci, 0, {});
    EXPECT_EQ(module->ConfigureModule(0, &settings), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ryn586, Ryn586Steps, ::testing::ValuesIn(kStepCases), CaseName<StepCase>);

// A clock-chip answer that never comes ends with the register limit, whatever the caller's
// time-out, which is put back afterwards.
TEST_F(Ryn586, ReadBackAnswerWaitsTheRegisterLimit) {
    IFRyn586* module = OpenRyn586();
    for (const uint32_t callerTimeout : {0u, 250u}) {
        SCOPED_TRACE(callerTimeout);
        module->SetTimeout(callerTimeout);
        Clock::time_point lostAt{};
        // The module loses its configuration just after it reported the first clock-chip step
        // done, so the read-back request that follows goes unanswered.
        enum { kWaiting, kStepStarted, kLost } stage = kWaiting;
        m_afterSent = [&](uint32_t word) {
            if (stage == kWaiting && word == W(1, 0x0100)) {
                stage = kStepStarted;
            } else if (stage == kStepStarted && word == R(3)) {
                stage = kLost;
                lostAt = Clock::now();
                Object()->ResetModule();
            }
        };
        const Ryn586ClockSettings settings{0, 0, 0, 0};
        const RYNExc error = RecordThrownBy([&] { module->ConfigureModule(0, &settings); });
        const auto waited = Clock::now() - lostAt;
        EXPECT_EQ(error.nCode, 0x000C000Au);
        EXPECT_GE(waited, milliseconds(900));
        EXPECT_EQ(module->GetTimeout(), callerTimeout);

        // The request reached the board and nothing followed it.
        const Observed observed = Take();
        ASSERT_FALSE(observed.transfers.empty());
        EXPECT_EQ(observed.transfers.back(), kReadClockAnswer);

        m_afterSent = nullptr;
        module->ConfigureFPGA("model.bit", true);
        Take();
    }
}

TEST_F(Ryn586, ResetDevicesAndRegister1) {
    IFRyn586* module = OpenRyn586();
    module->ResetDevices();
    ExpectSent({W(1, 0x0008), W(1, 0x0000)});
    rynsim::SetRegister(Carrier::kPci, 0, 1, 0xBEEF);
    EXPECT_EQ(module->ReadRegister1(), 0xBEEF);
    ExpectSent({R(1)});
}

TEST_F(Ryn586, StatusTexts) {
    IFRyn586* module = OpenRyn586();
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "ERROR: CLOCK - Reading back and checking Clock registers"},
        {2, "ERROR: CLOCK - Clock Chip is not locked"},
        {3, "ERROR: DCM - ADC AB DCM is not locked"},
        {4, "ERROR: DCM - ADC CD DCM is not locked"},
        {5, "ERROR: Unknown"},
        {0xFFFFFFFF, "ERROR: Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(module->GetStatusText(c.code), c.text) << c.code;
    }
    ExpectSent({});
}

TEST_F(Ryn586, NullSettingsAreRefusedBeforeAnyWrite) {
    IFRyn586* module = OpenRyn586();
    EXPECT_EQ(RecordThrownBy([&] { module->ConfigureModule(0, nullptr); }).nCode, 0x000C0003u);
    ExpectSent({});
}

// Each 32-bit word of the pair carries the first channel's sample low, the second's high.
void ExpectPairRead(IFRyn586* module, Carrier carrier, uint32_t pair) {
    const rynsim::CaptureLayout layout =
        pair == 1 ? rynsim::CaptureLayout::kWordsAB : rynsim::CaptureLayout::kWordsCD;
    const std::vector<uint8_t> bytes =
        rynsim::CaptureBytes(layout, rynsim::GetSignal(carrier, 0), 0, 32);
    int16_t first[8] = {};
    int16_t second[8] = {};
    const uint32_t result = pair == 1 ? module->ReadChannelsAB(32, first, second)
                                      : module->ReadChannelsCD(32, first, second);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(rynsim::ActiveCapture(carrier, 0), layout);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(static_cast<uint16_t>(first[i]), bytes[4 * i] | bytes[4 * i + 1] << 8) << i;
        EXPECT_EQ(static_cast<uint16_t>(second[i]), bytes[4 * i + 2] | bytes[4 * i + 3] << 8) << i;
    }
}

TEST_F(Ryn586, PairReadsSplitTheWords) {
    IFRyn586* module = OpenRyn586();
    ExpectPairRead(module, Carrier::kPci, 1);
    ExpectPairRead(module, Carrier::kPci, 2);
    EXPECT_EQ(Take().callback, (std::vector<uint32_t>{W(0x60, 1), W(0x60, 2)}));

    int16_t out[2] = {};
    EXPECT_EQ(module->ReadChannelsAB(8, nullptr, out), 0u);
    EXPECT_EQ(module->ReadChannelsCD(8, out, nullptr), 0u);
    ExpectSent({});
}

TEST_F(Ryn586, UsbCarrierTakesAnswersAndSamplesOverUsb) {
    IFRyn586* module = OpenRyn586(Carrier::kUsb);
    const Ryn586ClockSettings settings{0, 0, 0, 2};
    EXPECT_EQ(module->ConfigureModule(5, &settings), 0u) << "read-back and locks over USB";
    const Expected expected = ConfigureRun(kClockWordsSelect2, 5, true);
    const Observed observed = Take();
    EXPECT_EQ(observed.callback, expected.callback);
    EXPECT_EQ(observed.transfers, expected.link);
    ExpectPairRead(module, Carrier::kUsb, 1);
    ExpectPairRead(module, Carrier::kUsb, 2);
}

}  // namespace
}  // namespace ryntest
