// SPDX-License-Identifier: GPL-3.0-or-later
// Threads of one process that talk to their boards at the same time each get their own board's
// answers: the calls share one connection, and the streams they travel on must never cross.
#include <algorithm>
#include <array>
#include <future>

#include "IFRynFPGA.h"
#include "RemoteFixture.h"

namespace {

using rynsim::Carrier;

using RemoteConcurrentCalls = ryntest::RemoteFixture;

constexpr uint32_t kAddress = 5;
constexpr uint32_t kReadRegister5 = 0x20050000;  // command 2: answer with register 5
constexpr int kRounds = 300;

// The answers of a register read repeated; the first wrong one ends it.
std::vector<uint32_t> ReadRepeatedly(IFRynFPGA* module, uint32_t expected) {
    std::vector<uint32_t> answers;
    for (int round = 0; round < kRounds; ++round) {
        uint32_t answer = 0;
        module->WriteData(&kReadRegister5, sizeof kReadRegister5, kRynLinkComport);
        module->ReadData(&answer, sizeof answer, kRynLinkComport);
        answers.push_back(answer);
        if (answer != expected) {
            break;
        }
    }
    return answers;
}

}  // namespace

TEST_F(RemoteConcurrentCalls, EachThreadGetsItsOwnBoardsAnswers) {
    rynsim::SetBoardCount(Carrier::kPci, 2);
    const std::array<uint16_t, 2> values{0x1111, 0x2222};
    for (uint32_t board = 0; board < 2; ++board) {
        rynsim::SetRegister(Carrier::kPci, board, kAddress, values[board]);
    }
    auto first = Open(0);
    auto second = Open(1);
    const auto expected = [&](uint32_t board) { return kAddress << 16 | values[board]; };
    auto firstAnswers =
        std::async(std::launch::async, [&] { return ReadRepeatedly(first->get(), expected(0)); });
    auto secondAnswers =
        std::async(std::launch::async, [&] { return ReadRepeatedly(second->get(), expected(1)); });
    const std::vector<uint32_t> got[] = {firstAnswers.get(), secondAnswers.get()};
    for (uint32_t board = 0; board < 2; ++board) {
        SCOPED_TRACE(board);
        ASSERT_EQ(got[board].size(), static_cast<size_t>(kRounds))
            << "round " << got[board].size() << " answered " << std::hex << got[board].back();
    }
    // Both boards' words went to their own module, every one of them.
    for (uint32_t board = 0; board < 2; ++board) {
        const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, board);
        EXPECT_EQ(std::count(words.begin(), words.end(), kReadRegister5), kRounds) << board;
    }
}
