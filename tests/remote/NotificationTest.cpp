// SPDX-License-Identifier: GPL-3.0-or-later
// The carrier driver's notifications across the network: the server gives the driver beside the
// boards its callbacks while clients have it open, sends each notice to every session of the
// carrier, and the network driver calls the client's callbacks on its watch thread; callbacks
// taken back, sessions that close and a server that stops while notices are raised.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DriverSearch.h"
#include "HeldCallback.h"
#include "Library.h"
#include "RemoteCarrier.h"
#include "RemoteFixture.h"
#include "RynDrvApi.h"
#include "StderrCapture.h"

namespace {

using namespace std::chrono_literals;
using rynsim::Carrier;

// pthread_getname_np fills a 16-byte buffer, which holds the longest thread name Linux keeps plus
// its terminator.
std::string ThreadName() {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

// What a client's callbacks received, in order ("refresh", "status 0x..."), and on which thread.
class Inbox {
public:
    // Both static callbacks turn the context pointer back into the Inbox, so the context
    // registered with them must be an Inbox.
    static void OnRefresh(void* context) { static_cast<Inbox*>(context)->Add("refresh"); }
    static void OnStatus(uint32_t status, void* context) {
        char text[32];
        // Prints the status as eight lower-case hex digits. For example, 0x8000A5C3 becomes
        // "status 0x8000a5c3" and 42 becomes "status 0x0000002a".
        std::snprintf(text, sizeof text, "status 0x%08x", status);
        static_cast<Inbox*>(context)->Add(text);
    }

    // Waits (at most 5 s) until count notices have come.
    bool WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        // The predicate form rechecks the count after every wake-up. It returns false if fewer
        // than count notices came within 5 s.
        return m_changed.wait_for(lock, 5s, [&] { return m_notices.size() >= count; });
    }
    std::vector<std::string> Notices() {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::vector<std::string> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    // The notice and the thread name are pushed under one lock, so index i of both vectors
    // describes the same call. notify_all then wakes any WaitFor.
    void Add(const std::string& notice) {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(notice);
        m_threads.push_back(ThreadName());
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_notices;
    std::vector<std::string> m_threads;
};

// One row per carrier: the simulator's carrier, the remote carrier id, the file name of the
// network driver and the prefix of its exports.
struct DriverCase {
    const char* name;
    Carrier carrier;
    ryn::remote::Carrier remote;
    const char* library;
    const char* exportPrefix;  // "Ryn" or "RynUsb"
};

// Other depends on this order: PCI maps to entry 1 and USB to entry 0.
const DriverCase kDrivers[] = {
    {"Pci", Carrier::kPci, ryn::remote::CARRIER_PCI, "RynDrv.dll", "Ryn"},
    {"Usb", Carrier::kUsb, ryn::remote::CARRIER_USB, "RynDrvUsb.dll", "RynUsb"},
};

// Test names and failure messages show the carrier by name.
void PrintTo(const DriverCase& driver, std::ostream* out) {
    *out << driver.name;
}

// The network carrier driver as a client program loads it: from its folder in the build tree,
// through its exports. It is one per process (every load shares its connection), so it is left
// closed and without callbacks.
class NetworkDriver {
public:
    // Loads only from the build tree's remote folder and refuses a library that lacks the
    // kRemoteDriverMark export. A carrier driver of the same file name therefore cannot pass for
    // the network driver.
    explicit NetworkDriver(const DriverCase& driver)
        : m_bUsb(driver.carrier == Carrier::kUsb),
          m_hLibrary(ryn::platform::LoadLibraryFromFolders(
              driver.library, {ryntest::BinaryDir() + "rynfpga/remote/"})) {
        if (m_hLibrary == nullptr ||
            ryn::platform::ResolveExport(m_hLibrary, kRemoteDriverMark) == nullptr) {
            throw std::runtime_error(std::string("no network driver ") + driver.library);
        }
        const std::string prefix = driver.exportPrefix;
        // Both open pointers resolve the same export, prefix plus "Open", cast to two signatures.
        // Open calls the USB one with index 0 and the PCI one with no argument.
        m_fnOpen = Get<PFN_RynOpen>(prefix + "Open");
        m_fnUsbOpen = Get<PFN_RynUsbOpen>(prefix + "Open");
        m_fnClose = Get<PFN_RynClose>(prefix + "Close");
        m_fnSetRefresh = Get<PFN_RynSetRefreshCallback>(prefix + "SetRefreshCallback");
        m_fnSetStatus = Get<PFN_RynSetHWStatusCallback>(prefix + "SetHWStatusCallback");
    }
    // Takes both callbacks back before closing and unloading, so no callback stays registered with
    // a context the test destroys afterwards.
    ~NetworkDriver() {
        SetRefresh(nullptr, nullptr);
        SetStatus(nullptr, nullptr);
        Close();
        ryn::platform::UnloadLibrary(m_hLibrary);
    }
    NetworkDriver(const NetworkDriver&) = delete;
    NetworkDriver& operator=(const NetworkDriver&) = delete;

    int Open() {
        const int result = m_bUsb ? m_fnUsbOpen(0) : m_fnOpen();
        // m_bOpen is set only when the result is 0, so Close calls the driver's close only after a
        // successful open, and a second Close does nothing.
        m_bOpen = result == 0;
        return result;
    }
    void Close() {
        if (m_bOpen) {
            m_fnClose();
            m_bOpen = false;
        }
    }
    void SetRefresh(RynRefreshCallback fn, void* context) { m_fnSetRefresh(fn, context); }
    void SetStatus(RynHWStatusCallback fn, void* context) { m_fnSetStatus(fn, context); }
    // Both callbacks share one Inbox, so refresh and status notices land in a single list in the
    // order they were called.
    void Watch(Inbox& inbox) {
        SetRefresh(Inbox::OnRefresh, &inbox);
        SetStatus(Inbox::OnStatus, &inbox);
    }

private:
    template <typename Fn>
    Fn Get(const std::string& name) const {
        const auto fn = ryn::platform::ResolveFunction<Fn>(m_hLibrary, name.c_str());
        if (fn == nullptr) {
            throw std::runtime_error("the network driver has no " + name);
        }
        return fn;
    }

    const bool m_bUsb;
    ryn::platform::LibraryHandle m_hLibrary;
    PFN_RynOpen m_fnOpen = nullptr;
    PFN_RynUsbOpen m_fnUsbOpen = nullptr;
    PFN_RynClose m_fnClose = nullptr;
    PFN_RynSetRefreshCallback m_fnSetRefresh = nullptr;
    PFN_RynSetHWStatusCallback m_fnSetStatus = nullptr;
    bool m_bOpen = false;
};

// Another client process's network driver: a connection and session of its own.
class OtherClient {
public:
    // RemoteCarrier gives this client its own connection and session, and both callbacks are
    // registered before it opens.
    OtherClient(const DriverCase& driver, Inbox& inbox) : m_carrier(driver.remote, "RynDrv") {
        m_carrier.SetRefreshCallback(Inbox::OnRefresh, &inbox);
        m_carrier.SetStatusCallback(Inbox::OnStatus, &inbox);
    }
    ~OtherClient() {
        m_carrier.SetRefreshCallback(nullptr, nullptr);
        m_carrier.SetStatusCallback(nullptr, nullptr);
        m_carrier.Close();
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    int Open() { return m_carrier.Open(); }

private:
    ryn::remote::RemoteCarrier m_carrier;
};

class RemoteNotification : public ryntest::RemoteFixture,
                           public ::testing::WithParamInterface<DriverCase> {
protected:
    Carrier TheCarrier() const { return GetParam().carrier; }
    static const DriverCase& Other(const DriverCase& driver) {
        return driver.carrier == Carrier::kPci ? kDrivers[1] : kDrivers[0];
    }
};

TEST_P(RemoteNotification, TheClientsCallbacksGetTheNoticesWholeOnTheDriversWatchThread) {
    Inbox inbox;
    NetworkDriver driver(GetParam());
    driver.Watch(inbox);
    // With no client open, the server has given the simulated driver no callbacks, so the raise
    // finds none and returns false.
    EXPECT_FALSE(rynsim::RaiseRefresh(TheCarrier())) << "callbacks before any client";

    ASSERT_EQ(driver.Open(), 0);
    ASSERT_TRUE(rynsim::RaiseRefresh(TheCarrier())) << "the server gave its driver no callback";
    ASSERT_TRUE(rynsim::RaiseHWStatus(TheCarrier(), 0x8000A5C3));
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.Notices(), (std::vector<std::string>{"refresh", "status 0x8000a5c3"}));
    // Both callbacks must run on the network driver's watch thread, which is named "ryn-remote".
    EXPECT_EQ(inbox.Threads(), (std::vector<std::string>{"ryn-remote", "ryn-remote"}));

    driver.Close();
    // The last close makes the server take its callbacks back, so both raises return false again.
    EXPECT_FALSE(rynsim::RaiseRefresh(TheCarrier())) << "the last close keeps the callbacks";
    EXPECT_FALSE(rynsim::RaiseHWStatus(TheCarrier(), 1));
}

TEST_P(RemoteNotification, ANoticeAfterTheClientTookItsCallbackBackDoesNotCallIt) {
    Inbox inbox;
    NetworkDriver driver(GetParam());
    driver.Watch(inbox);
    ASSERT_EQ(driver.Open(), 0);

    // One stream carries the notices in order: the one still watched shows when the one before
    // it has been dealt with.
    driver.SetStatus(nullptr, &inbox);
    ASSERT_TRUE(rynsim::RaiseHWStatus(TheCarrier(), 1));
    ASSERT_TRUE(rynsim::RaiseRefresh(TheCarrier()));
    ASSERT_TRUE(inbox.WaitFor(1));

    driver.SetStatus(Inbox::OnStatus, &inbox);
    driver.SetRefresh(nullptr, nullptr);
    // Now refresh is dropped and status restored. The list must gain only "status 0x00000002"
    // after the first round's "refresh".
    ASSERT_TRUE(rynsim::RaiseRefresh(TheCarrier()));
    ASSERT_TRUE(rynsim::RaiseHWStatus(TheCarrier(), 2));
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.Notices(), (std::vector<std::string>{"refresh", "status 0x00000002"}));
}

TEST_P(RemoteNotification, EveryClientOfTheCarrierGetsTheNoticesAndNoOtherClientDoes) {
    Inbox first;
    Inbox second;
    Inbox ofTheOtherCarrier;
    NetworkDriver driver(GetParam());
    driver.Watch(first);
    OtherClient another(GetParam(), second);
    // This client opens the other carrier, so its inbox must receive only status 99 ("status
    // 0x00000063"), which is raised on that carrier.
    OtherClient elsewhere(Other(GetParam()), ofTheOtherCarrier);
    ASSERT_EQ(driver.Open(), 0);
    ASSERT_EQ(another.Open(), 0);
    ASSERT_EQ(elsewhere.Open(), 0);

    ASSERT_TRUE(rynsim::RaiseRefresh(TheCarrier()));
    ASSERT_TRUE(rynsim::RaiseHWStatus(TheCarrier(), 42));
    ASSERT_TRUE(rynsim::RaiseHWStatus(Other(GetParam()).carrier, 99));
    ASSERT_TRUE(rynsim::RaiseRefresh(TheCarrier()));
    // Both sessions of the test's carrier get all three of its notices in order, and never the
    // other carrier's 99.
    for (Inbox* inbox : {&first, &second}) {
        ASSERT_TRUE(inbox->WaitFor(3));
        EXPECT_EQ(inbox->Notices(),
                  (std::vector<std::string>{"refresh", "status 0x0000002a", "refresh"}));
    }
    ASSERT_TRUE(ofTheOtherCarrier.WaitFor(1));
    EXPECT_EQ(ofTheOtherCarrier.Notices(), (std::vector<std::string>{"status 0x00000063"}));
}

// The name lambda shows each instance by carrier name, Pci or Usb.
INSTANTIATE_TEST_SUITE_P(Carriers, RemoteNotification, ::testing::ValuesIn(kDrivers),
                         [](const auto& test) { return std::string(test.param.name); });

using RemoteNotificationLifetime = ryntest::RemoteFixture;

using ryntest::HeldCallback;

TEST_F(RemoteNotificationLifetime, TakingTheClientsCallbackBackWaitsForItsRunningCall) {
    Inbox inbox;
    std::promise<void> release;
    HeldCallback held;
    held.release = release.get_future().share();
    NetworkDriver driver(kDrivers[0]);
    driver.SetStatus(HeldCallback::Hold, &held);
    ASSERT_EQ(driver.Open(), 0);

    ASSERT_TRUE(rynsim::RaiseHWStatus(Carrier::kPci, 1));
    // Once entered is ready, the status callback is running on the watch thread. The test then
    // takes it back from another thread while it runs.
    ASSERT_EQ(held.entered.get_future().wait_for(5s), std::future_status::ready);
    std::atomic<bool> cleared{false};
    std::jthread clearer([&] {
        driver.SetStatus(nullptr, nullptr);
        cleared = true;
    });
    // Still waiting: once it returns the caller may free the context the call is using.
    std::this_thread::sleep_for(100ms);
    // After 100 ms the clearer has still not returned, which shows that SetStatus waits for the
    // running call. release then lets the call finish.
    EXPECT_FALSE(cleared) << "the callback was taken back while it ran";
    release.set_value();
    clearer.join();

    // Status 2 is raised with no status callback and is followed by a refresh. Once the refresh
    // arrives, status 2 has been handled, and calls must still be 1.
    driver.SetRefresh(Inbox::OnRefresh, &inbox);
    ASSERT_TRUE(rynsim::RaiseHWStatus(Carrier::kPci, 2));
    ASSERT_TRUE(rynsim::RaiseRefresh(Carrier::kPci));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(held.calls, 1);
}

TEST_F(RemoteNotificationLifetime, NoticesRaisedWhileSessionsCloseAndTheServerStops) {
    Inbox inbox;
    NetworkDriver driver(kDrivers[0]);
    driver.Watch(inbox);
    std::atomic<int> raised{0};
    // Raises a refresh and a status every 100 µs until stopped, for up to 100000 rounds. It counts
    // only the raises that found the server's callbacks.
    std::jthread raiser([&](std::stop_token stop) {
        for (uint32_t n = 0; !stop.stop_requested() && n < 100000; ++n) {
            raised += rynsim::RaiseRefresh(Carrier::kPci) ? 1 : 0;
            raised += rynsim::RaiseHWStatus(Carrier::kPci, n) ? 1 : 0;
            std::this_thread::sleep_for(100us);
        }
    });
    // Twenty opens and closes while notices are raised, so the server keeps installing and taking
    // back its callbacks during the raises.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(driver.Open(), 0);
        driver.Close();
    }
    ASSERT_EQ(driver.Open(), 0);
    EXPECT_TRUE(inbox.WaitFor(1)) << "no notice came through while the client had it open";

    ryntest::StderrCapture quiet;  // the client says its connection was lost
    // Destroys the server while notices are still being raised. Afterwards a raise must find no
    // callbacks. TearDown's later reset of the now-empty pointer does nothing.
    m_pServer.reset();
    EXPECT_FALSE(rynsim::RaiseRefresh(Carrier::kPci)) << "the stopped server left its callbacks";
    raiser.request_stop();
    raiser.join();
    driver.Close();
    // At least one raise must have found callbacks, so the notices really ran alongside the opens,
    // closes and shutdown.
    EXPECT_GT(raised, 0);
}

}  // namespace
