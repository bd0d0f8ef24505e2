// SPDX-License-Identifier: GPL-3.0-or-later
// A close while other threads or other objects still use the board: the drivers are unloaded only
// once nothing runs inside them, and objects that outlive the close never call into a freed board
// object. Run under the address and thread sanitizers too.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "RynErrorCodes.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace {

using namespace std::chrono_literals;
using rynsim::Carrier;
using rynsim::Link;

constexpr auto kBound = 10s;  // far beyond what a close takes; reaching it means a hang

class SafeClose : public ryntest::SimFixture,
                  public testing::WithParamInterface<uint32_t /* time-out, 0 = none */> {
protected:
    // Starts a read of one comport word that nothing answers and waits until it is blocked.
    std::future<ryntest::Thrown> BlockedRead(IFRynFPGA* module) {
        module->SetTimeout(GetParam());
        auto read = std::async(std::launch::async, [module] {
            return ryntest::WhatThrew([module] {
                uint32_t word = 0;
                module->ReadData(&word, 4, kRynLinkComport);
            });
        });
        EXPECT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, 5000));
        return read;
    }
};

}  // namespace

TEST_P(SafeClose, CloseOfTheObjectWhoseReadIsBlockedEndsTheRead) {
    IFRynFPGA* module = Library().Open(0);
    auto read = BlockedRead(module);
    auto close = std::async(std::launch::async, [&] { Library().Close(module); });
    ASSERT_EQ(close.wait_for(kBound), std::future_status::ready) << "the close hangs";
    ASSERT_EQ(read.wait_for(kBound), std::future_status::ready);
    const ryntest::Thrown thrown = read.get();
    EXPECT_TRUE(thrown.plain);
    EXPECT_EQ(thrown.record.nCode, ryn::kErrDriverClosed);
}

TEST_P(SafeClose, CloseOfAnotherObjectEndsTheReadAndNothingTouchesTheFreedBoardLater) {
    IFRynFPGA* blocked = Library().Open(0);
    IFRynFPGA* other = Library().Open(0);
    auto read = BlockedRead(blocked);
    Library().Close(other);
    ASSERT_EQ(read.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(read.get().record.nCode, ryn::kErrDriverClosed);
    // Past the time-out the watchdog has nothing to cancel; the sanitizers see any call into the
    // unloaded driver.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() + 20));
    Library().Close(blocked);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTimeout, SafeClose, testing::Values(0u, 200u));

namespace {
using ObjectAfterClose = ryntest::SimFixture;
}  // namespace

TEST_F(ObjectAfterClose, EveryBoardOperationRaisesTheClosedDriverRecord) {
    IFRynFPGA* first = Library().Open(0);
    IFRynFPGA* second = Library().Open(0);
    Library().Close(first);
    uint8_t bytes[8] = {};
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"WriteRegister", [&] { second->WriteRegister(0x00010005); }},
        {"ReadData", [&] { second->ReadData(bytes, 4, kRynLinkComport); }},
        {"WriteData QLK", [&] { second->WriteData(bytes, 8, kRynLinkQlk); }},
        {"ReadChannel", [&] { second->ReadChannel(bytes, 8, kRynModeChannel, 3); }},
        {"CancelData", [&] { second->CancelData(kRynLinkComport); }},
        {"CancelChannel", [&] { second->CancelChannel(kRynModeChannel, 3); }},
        {"ResetModule", [&] { second->ResetModule(); }},
        {"ResetCarrier", [&] { second->ResetCarrier(); }},
        {"ConfigureFPGA quick", [&] { second->ConfigureFPGA("design.bit", true); }},
    };
    for (const auto& [name, operation] : operations) {
        const ryntest::Thrown thrown = ryntest::WhatThrew(operation);
        EXPECT_TRUE(thrown.raised) << name;
        EXPECT_EQ(thrown.record.nCode, ryn::kErrDriverClosed) << name;
        EXPECT_STREQ(thrown.record.szText, "Could not open the interface to the carrier board")
            << name;
    }
    // Work without the board still serves.
    int32_t samples[4] = {};
    second->GenerateWaveform(2, 5, 4.0f, 1.0f, samples, sizeof samples);
    EXPECT_EQ(samples[0], 10);
    Library().Close(second);
}

TEST_F(ObjectAfterClose, SixObjectsClosedAtTheEndAsTheProgramDoes) {
    std::vector<IFRynFPGA*> modules;
    for (int i = 0; i < 6; ++i) {
        modules.push_back(Library().Open(0));
    }
    for (uint32_t i = 0; i < modules.size(); ++i) {
        modules[i]->WriteRegister(i << 16);
    }
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0),
              (std::vector<uint32_t>{0x10000000, 0x10010000, 0x10020000, 0x10030000, 0x10040000,
                                     0x10050000}));
    for (IFRynFPGA* module : modules) {
        Library().Close(module);
    }
    EXPECT_EQ(rynsim::DriverOpens(Carrier::kPci), 1u);
    EXPECT_EQ(rynsim::DriverCloses(Carrier::kPci), 1u);
    // The next open starts afresh.
    auto again = Open(0);
    (*again)->WriteRegister(0x00070001);
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0).back(), 0x10070001u);
}
