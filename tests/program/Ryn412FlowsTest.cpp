// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn412 module steps without a window: a failing call ends the configuration at once, with
// the module's text and without the settling wait; a capture that cannot be read is not armed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "IFRyn412.h"
#include "Ryn412Flows.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;

class LogHost : public zentrim::IAcquisitionHost {
public:
    // The comma expression increments reads and then returns 1; tests check only how many reads
    // were made, never any data.
    int ReadData(void*, uint32_t, uint32_t) override { return ++reads, 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string& text) override { log.push_back(text); }
    int reads = 0;
    std::vector<std::string> log;
};

// The fixture remembers the module it opened so that TearDown closes it even when an assertion
// ends the test early.
class Ryn412FlowsTest : public ryntest::SimFixture {
protected:
    // Looks up the open entry point by name and opens board 0. The result is stored even when it
    // is null, and TearDown then skips the close.
    IFRyn412* OpenRyn412(ryntest::ModuleLibrary& library) {
        auto open = library.Get<PFN_Ryn412Open>("Ryn412Open");
        m_module = open(0);
        return m_module;
    }
    // The module is closed before the base tear-down runs; a null m_module, from a failed or
    // never-made open, is skipped.
    void TearDown() override {
        if (m_module != nullptr) {
            Library().Close(m_module);
        }
        SimFixture::TearDown();
    }
    IFRyn412* m_module = nullptr;
};

// A write that fails part-way ends the configuration with 1, before the settling wait. skip = 3
// lets three command words through, and the next write fails. The first run must log exactly one
// line, starting "ERROR: " and carrying the module's text. After the error is cleared, the same
// call succeeds.
TEST_F(Ryn412FlowsTest, AFailingCallEndsTheConfigurationWithoutTheWait) {
    IFRyn412* module = OpenRyn412(Library());
    ASSERT_NE(module, nullptr);
    rynsim::OperationError failure;
    failure.text = "write refused";
    failure.code = 0x000B0004;
    failure.skip = 3;  // the reset's three words go out, the control word fails
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite, failure);
    LogHost host;
    int waits = 0;
    // Default parameters are used. This waiter counts calls rather than milliseconds, so any wait
    // at all would show as a nonzero count.
    EXPECT_EQ(zentrim::Ryn412ConfigureModule(module, host, {}, [&](uint32_t) { ++waits; }), 1);
    EXPECT_EQ(waits, 0);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].rfind("ERROR: ", 0), 0u);
    EXPECT_NE(host.log[0].find("write refused"), std::string::npos) << host.log[0];
    // Only the words that got through are recorded; the refused write adds nothing to the board's
    // received words.
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), 3u);

    rynsim::ClearOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite);
    host.log.clear();
    // This waiter adds up milliseconds, so 1000 is the total wait of the successful run; waits was
    // still 0 from the failed run.
    EXPECT_EQ(zentrim::Ryn412ConfigureModule(module, host, {}, [&](uint32_t ms) { waits += ms; }),
              0);
    EXPECT_EQ(waits, 1000);
    EXPECT_TRUE(host.log.empty());
}

// The configuration resets the devices, then writes the control word, then configures the
// converters and clock chip, and waits for the clocks only after that: board 1 must receive, step
// by step, the words that the three calls made by hand in that order send to board 0.
TEST_F(Ryn412FlowsTest, TheConfigurationResetsThenControlsThenConfiguresThenWaits) {
    // Two boards keep separate received-word logs: board 0 for the calls made by hand, board 1 for
    // the flow.
    rynsim::SetBoardCount(Carrier::kPci, 2);
    auto open = Library().Get<PFN_Ryn412Open>("Ryn412Open");
    IFRyn412* byHand = open(0);
    IFRyn412* flow = open(1);
    ASSERT_NE(byHand, nullptr);
    ASSERT_NE(flow, nullptr);
    // One parameter set feeds both the by-hand calls and the flow, so both boards should receive
    // identical words.
    zentrim::Ryn412Parameters p;
    p.clockChip = kRyn412ClockChipAd9510;
    p.control = {0, 1, 1, 0, static_cast<int32_t>(zentrim::kRyn412ChannelA), 1};
    p.levels = {100, 2000, -50, 3000};
    p.dividers = {3, 2};
    p.testMode = 1;
    p.vcxo = 0;

    // words(board) returns everything the board has received so far. The sizes taken after each
    // by-hand call mark where each phase ends.
    const auto words = [](uint32_t board) {
        return rynsim::ReceivedCommandWords(Carrier::kPci, board);
    };
    // Both ends are clamped to the vector's size, so a short sequence compares as a short slice
    // instead of reading past the end. For example, with 10 words, part(all, 8, 12) gives elements
    // 8 and 9.
    const auto part = [](const std::vector<uint32_t>& all, size_t from, size_t to) {
        return std::vector<uint32_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(to, all.size())));
    };
    byHand->ResetDevices(p.clockChip);
    const size_t resetEnd = words(0).size();
    byHand->SetControl(&p.control);
    const size_t controlEnd = words(0).size();
    byHand->ConfigureConverters(p.testMode, &p.levels, p.clockChip, &p.dividers, p.vcxo);
    const std::vector<uint32_t> expected = words(0);
    // Each phase must send at least one word; otherwise the slice comparisons below would compare
    // empty ranges and pass trivially.
    ASSERT_TRUE(resetEnd != 0 && controlEnd > resetEnd && expected.size() > controlEnd);

    LogHost host;
    size_t wordsBeforeTheWait = 0;
    uint32_t waited = 0;
    // At the moment of the wait, the waiter records how many words board 1 has received. This
    // proves the wait follows the last configuration word.
    EXPECT_EQ(zentrim::Ryn412ConfigureModule(flow, host, p,
                                             [&](uint32_t ms) {
                                                 wordsBeforeTheWait = words(1).size();
                                                 waited = ms;
                                             }),
              0);
    const std::vector<uint32_t> sent = words(1);
    EXPECT_EQ(part(sent, 0, resetEnd), part(expected, 0, resetEnd))
        << "first the devices are reset";
    EXPECT_EQ(part(sent, resetEnd, controlEnd), part(expected, resetEnd, controlEnd))
        << "then the control word is written";
    // The last slice runs to each vector's own end, so extra or missing trailing words both fail.
    EXPECT_EQ(part(sent, controlEnd, sent.size()), part(expected, controlEnd, expected.size()))
        << "then the converters and the clock chip are configured";
    EXPECT_EQ(wordsBeforeTheWait, expected.size()) << "the clocks settle after the last word";
    EXPECT_EQ(waited, zentrim::kRyn412SettleMs);
    EXPECT_TRUE(host.log.empty());
    // These two modules are closed here because m_module stays null in this test and TearDown
    // closes nothing.
    Library().Close(flow);
    Library().Close(byHand);
}

// Zero bytes and an unknown host link each return 1 before any host read or command word. A null
// module returns 1 too.
TEST_F(Ryn412FlowsTest, ACaptureThatCannotBeReadIsNotArmed) {
    IFRyn412* module = OpenRyn412(Library());
    ASSERT_NE(module, nullptr);
    zentrim::Ryn412Parameters p;
    p.acquisition.bytes = 0;
    LogHost host;
    EXPECT_EQ(zentrim::Ryn412AcquireData(module, host, p), 1);
    p.acquisition.bytes = 16;
    p.acquisition.hostLink = 5;
    EXPECT_EQ(zentrim::Ryn412AcquireData(module, host, p), 1);
    EXPECT_EQ(host.reads, 0);
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
    // The exact log: the fixed no-bytes line, then the unknown-link error naming link 5.
    EXPECT_EQ(host.log,
              (std::vector<std::string>{zentrim::kNoBytesLine, "ERROR: Unknown host link 5"}));
    EXPECT_EQ(zentrim::Ryn412AcquireData(nullptr, host, {}), 1);
}

}  // namespace
