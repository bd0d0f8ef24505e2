// SPDX-License-Identifier: GPL-3.0-or-later
// The drivers' notifications: the callbacks each simulated driver keeps for its carrier, the
// simulator's raises that call them, a board that goes or comes back, and a callback taken back
// while it runs.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "DriverFixture.h"
#include "HeldCallback.h"
#include "ScenarioDir.h"

namespace ryntest {
namespace {

using namespace std::chrono_literals;
using rynsim::Carrier;

// The code a board query throws once its board is marked gone.
constexpr uint32_t kBoardGone = 0x000B0003;

// One call of a recording callback.
struct Call {
    bool refresh = false;
    uint32_t status = 0;
    void* context = nullptr;
    std::thread::id thread;
};

// Both recording callbacks append to g_calls, possibly from a raising thread, so every access
// holds the mutex.
std::mutex g_callsMutex;
std::vector<Call> g_calls;

void RecordRefresh(void* context) {
    std::lock_guard lock(g_callsMutex);
    g_calls.push_back({true, 0, context, std::this_thread::get_id()});
}

void RecordStatus(uint32_t status, void* context) {
    std::lock_guard lock(g_callsMutex);
    g_calls.push_back({false, status, context, std::this_thread::get_id()});
}

std::vector<Call> TakeCalls() {
    std::lock_guard lock(g_callsMutex);
    // Returns the recorded calls and empties the list in one locked step, so no call is lost
    // between the read and the clear.
    return std::exchange(g_calls, {});
}

// One carrier's driver exports, as DriverLibraries holds them.
struct DriverCase {
    const char* name;
    Carrier carrier;
    // A pointer to member converts only between identical member types. These entries therefore
    // compile for the USB members only because each USB export type is the same type as its PCI
    // counterpart.
    PFN_RynSetRefreshCallback DriverLibraries::*setRefresh;
    PFN_RynSetHWStatusCallback DriverLibraries::*setStatus;
    PFN_RynGetBoardInfo DriverLibraries::*getBoardInfo;
};

// The order matters: OtherDriver takes index 1 for the PCI case and index 0 otherwise.
const DriverCase kDrivers[] = {
    {"Pci", Carrier::kPci, &DriverLibraries::rynSetRefreshCallback,
     &DriverLibraries::rynSetHWStatusCallback, &DriverLibraries::rynGetBoardInfo},
    {"Usb", Carrier::kUsb, &DriverLibraries::usbSetRefreshCallback,
     &DriverLibraries::usbSetHWStatusCallback, &DriverLibraries::usbGetBoardInfo},
};

// Test names and failure messages show the carrier by name.
void PrintTo(const DriverCase& driver, std::ostream* out) {
    *out << driver.name;
}

class NotificationTest : public DriverTest, public ::testing::WithParamInterface<DriverCase> {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // Drops any calls left over from an earlier test.
        TakeCalls();
    }
    void TearDown() override {
        // The callbacks outlive the test otherwise: they are the driver's, not the world's.
        for (const DriverCase& driver : kDrivers) {
            (m_drivers.*driver.setRefresh)(nullptr, nullptr);
            (m_drivers.*driver.setStatus)(nullptr, nullptr);
        }
        // The base TearDown closes the drivers only after both carriers' callbacks have been
        // cleared.
        DriverTest::TearDown();
    }

    const DriverCase& Driver() const { return GetParam(); }
    const DriverCase& OtherDriver() const {
        return Driver().carrier == Carrier::kPci ? kDrivers[1] : kDrivers[0];
    }
    void SetRefresh(RynRefreshCallback fn, void* context) {
        (m_drivers.*Driver().setRefresh)(fn, context);
    }
    void SetStatus(RynHWStatusCallback fn, void* context) {
        (m_drivers.*Driver().setStatus)(fn, context);
    }
};

TEST_P(NotificationTest, EachCarrierCallsItsOwnCallbacksWithTheirContextsOnTheRaisingThread) {
    int refreshContext = 0;
    int statusContext = 0;
    int otherContext = 0;
    SetRefresh(RecordRefresh, &refreshContext);
    SetStatus(RecordStatus, &statusContext);
    (m_drivers.*OtherDriver().setRefresh)(RecordRefresh, &otherContext);
    (m_drivers.*OtherDriver().setStatus)(RecordStatus, &otherContext);

    // A raise returns whether a callback was called; the tests with a cleared callback expect
    // false.
    ASSERT_TRUE(rynsim::RaiseRefresh(Driver().carrier));
    ASSERT_TRUE(rynsim::RaiseHWStatus(Driver().carrier, 0x8000A5C3));
    const std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].refresh);
    EXPECT_EQ(calls[0].context, &refreshContext);
    EXPECT_FALSE(calls[1].refresh);
    // A value with the top bit set shows the status word is passed through without truncation.
    EXPECT_EQ(calls[1].status, 0x8000A5C3u) << "the status word arrives whole";
    EXPECT_EQ(calls[1].context, &statusContext);
    for (const Call& call : calls) {
        // Callbacks run synchronously on the thread that raises them, here the test thread.
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
}

TEST_P(NotificationTest, TheCallbacksStayAcrossOpenCloseAndAWorldReset) {
    int context = 0;
    SetRefresh(RecordRefresh, &context);
    SetStatus(RecordStatus, &context);
    // Gives the USB carrier a board so that OpenUsb can open it.
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    if (Driver().carrier == Carrier::kPci) {
        OpenPci();
        m_drivers.rynClose();
    } else {
        OpenUsb();
        m_drivers.usbClose();
    }
    // The callbacks were set before the open and must survive the close and the world reset.
    rynsim::ResetWorld();

    EXPECT_TRUE(rynsim::RaiseRefresh(Driver().carrier));
    EXPECT_TRUE(rynsim::RaiseHWStatus(Driver().carrier, 7));
    EXPECT_EQ(TakeCalls().size(), 2u);
}

TEST_P(NotificationTest, ANullFunctionClearsAndANewOneReplaces) {
    int first = 0;
    int second = 0;
    SetRefresh(RecordRefresh, &first);
    SetStatus(RecordStatus, &first);

    // A null function clears the callback even when a non-null context is passed.
    SetRefresh(nullptr, &second);
    EXPECT_FALSE(rynsim::RaiseRefresh(Driver().carrier));
    EXPECT_TRUE(TakeCalls().empty()) << "a cleared refresh callback was called";
    ASSERT_TRUE(rynsim::RaiseHWStatus(Driver().carrier, 1)) << "clearing one clears only it";
    EXPECT_EQ(TakeCalls().size(), 1u);

    SetStatus(nullptr, nullptr);
    EXPECT_FALSE(rynsim::RaiseHWStatus(Driver().carrier, 2));
    EXPECT_TRUE(TakeCalls().empty()) << "a cleared status callback was called";

    SetRefresh(RecordRefresh, &first);
    // The second set replaces the first: one raise gives exactly one call, carrying the second
    // context.
    SetRefresh(RecordRefresh, &second);
    ASSERT_TRUE(rynsim::RaiseRefresh(Driver().carrier));
    const std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].context, &second);
}

using ryntest::HeldCallback;

TEST_P(NotificationTest, ClearingWaitsForACallRunningOnAnotherThread) {
    std::promise<void> release;
    HeldCallback held;
    held.release = release.get_future().share();
    SetStatus(HeldCallback::Hold, &held);

    // std::jthread joins in its destructor, so an ASSERT that returns early still waits for the
    // raiser.
    std::jthread raiser([&] { rynsim::RaiseHWStatus(Driver().carrier, 1); });
    // The raise runs on its own thread because the held callback does not return until `release`
    // is set.
    ASSERT_EQ(held.entered.get_future().wait_for(5s), std::future_status::ready);
    std::atomic<bool> cleared{false};
    std::jthread clearer([&] {
        SetStatus(nullptr, nullptr);
        cleared = true;
    });
    // The clear must still be waiting: once it returns the caller may free the context.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(cleared) << "the clear returned while the callback was running";
    release.set_value();
    raiser.join();
    clearer.join();
    EXPECT_TRUE(cleared);
    // After the clear returns, a raise finds no callback and calls nothing.
    EXPECT_FALSE(rynsim::RaiseHWStatus(Driver().carrier, 2));
    EXPECT_EQ(held.calls, 1);
}

// A refresh callback that takes itself back, as a caller that wants one notice does.
struct OneShot {
    DriverLibraries* drivers;
    PFN_RynSetRefreshCallback DriverLibraries::*setRefresh;
    int calls = 0;

    static void Once(void* context) {
        auto* once = static_cast<OneShot*>(context);
        ++once->calls;
        (once->drivers->*once->setRefresh)(nullptr, nullptr);
    }
};

TEST_P(NotificationTest, ACallbackMayTakeItselfBack) {
    OneShot once{&m_drivers, Driver().setRefresh};
    SetRefresh(OneShot::Once, &once);
    EXPECT_TRUE(rynsim::RaiseRefresh(Driver().carrier));
    EXPECT_FALSE(rynsim::RaiseRefresh(Driver().carrier));
    EXPECT_EQ(once.calls, 1);
}

// Asks the driver, from inside the refresh, about board 1 as the callback finds it.
struct BoardWatcher {
    DriverLibraries* drivers;
    PFN_RynGetBoardInfo DriverLibraries::*getBoardInfo;
    std::vector<uint32_t> infoThrew;  // per refresh: what the board query threw (0: nothing)

    static void OnRefresh(void* context) {
        auto* watcher = static_cast<BoardWatcher*>(context);
        // The board query runs inside the refresh, so it sees board 1 as the driver holds it right
        // after the change that raised the refresh.
        RynBoardInfo info{};
        watcher->infoThrew.push_back(
            ThrownBy([&] { (watcher->drivers->*watcher->getBoardInfo)(1, &info); }).code);
    }
};

TEST_P(NotificationTest, ABoardThatGoesOrComesBackRaisesARefreshAfterTheChange) {
    // Two boards are set up so that board 1 exists to be opened and watched.
    rynsim::SetBoardCount(Driver().carrier, 2);
    if (Driver().carrier == Carrier::kPci) {
        OpenPci(1);
    } else {
        OpenUsb(1);
    }
    BoardWatcher watcher{&m_drivers, Driver().getBoardInfo, {}};
    SetRefresh(BoardWatcher::OnRefresh, &watcher);

    rynsim::SetBoardGone(Driver().carrier, 1, true);
    EXPECT_EQ(watcher.infoThrew, (std::vector<uint32_t>{kBoardGone}));
    // Marking the board gone a second time does not add a refresh.
    rynsim::SetBoardGone(Driver().carrier, 1, true);
    EXPECT_EQ(watcher.infoThrew.size(), 1u) << "a board already gone has not gone again";
    rynsim::SetBoardGone(Driver().carrier, 1, false);
    EXPECT_EQ(watcher.infoThrew, (std::vector<uint32_t>{kBoardGone, 0}));
    // Board 2 lies beyond the count of two boards, so no refresh is raised.
    rynsim::SetBoardGone(Driver().carrier, 2, true);
    EXPECT_EQ(watcher.infoThrew.size(), 2u) << "the carrier has no board 2";
    // A board on the other carrier raises nothing on this carrier's callback.
    rynsim::SetBoardGone(OtherDriver().carrier, 0, true);
    EXPECT_EQ(watcher.infoThrew.size(), 2u) << "another carrier's board";
}

INSTANTIATE_TEST_SUITE_P(Carriers, NotificationTest, ::testing::ValuesIn(kDrivers),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NotificationConfigFile, ABoardTheFileSaysIsGoneRaisesNothingAtTheOpen) {
    rynsim::ResetWorld();
    // A plain TEST, not the fixture: it resets the world itself and cleans up its own driver
    // state.
    DriverLibraries& drivers = DriverLibraries::Get();
    ScenarioDir dir;
    const std::string path = dir.Path() + "gone.conf";
    // The file marks PCI board 0 as gone. The variable is set before rynOpen so that the driver
    // reads it at the open.
    std::ofstream(path) << "[pci 0]\ngone = yes\n";
    ::setenv(rynsim::kConfigVariable, path.c_str(), 1);
    TakeCalls();
    int context = 0;
    // The callback is set before the open, so any refresh raised during the open would be
    // recorded.
    drivers.rynSetRefreshCallback(RecordRefresh, &context);

    const int opened = drivers.rynOpen();
    RynBoardInfo info{};
    const uint32_t infoThrew = ThrownBy([&] { drivers.rynGetBoardInfo(0, &info); }).code;
    drivers.rynClose();
    // The callback and the variable are restored before the checks, so later tests run without
    // them.
    drivers.rynSetRefreshCallback(nullptr, nullptr);
    ::unsetenv(rynsim::kConfigVariable);

    EXPECT_EQ(opened, 0);
    EXPECT_EQ(infoThrew, kBoardGone) << "the file was not applied";
    EXPECT_TRUE(TakeCalls().empty()) << "the board was gone when the driver opened";
}

}  // namespace
}  // namespace ryntest
