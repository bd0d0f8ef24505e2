// SPDX-License-Identifier: GPL-3.0-or-later
// A server that dies in the middle of a capture: the client's read ends with the record of a board
// that has gone, nothing waits for ever, and the next open says clearly that there is no server.
#include <signal.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "ChildServer.h"
#include "IFRynFPGA.h"
#include "InProcessServer.h"
#include "ModuleLibrary.h"
#include "RynErrorCodes.h"
#include "StderrCapture.h"
#include "Thrown.h"

namespace {

using namespace std::chrono_literals;
using ryntest::ChildServer;

constexpr uint32_t kBoardGone = 0x000B0003;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

// Killed, the server's socket closes at once; stopped, it stays open and only the keep-alive finds
// that nothing answers any more.
TEST(RemoteServerGone, TheCaptureReadEndsWithTheBoardGoneRecord) {
    const struct {
        int signal;
        const char* what;
    } cases[] = {{SIGKILL, "killed"}, {SIGSTOP, "stopped"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ryntest::InProcessServer scratch;  // its token, in the environment, for the child server
        ChildServer server(scratch);
        ASSERT_TRUE(WaitFor([&] { return server.Listening(); })) << "the server did not start";
        ::setenv("RYN_REMOTE", server.Address().c_str(), 1);
        ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
        {
            ryntest::OpenModule module(library, library.Open(0));
            module->SetTimeout(0);
            // Arms a Ryn412 capture: control register with bit 3 clear, a pulse on register 0,
            // then bit 3 set.
            for (const uint32_t word : {0x001C0000u, 0x00000040u, 0x00000000u, 0x001C0008u}) {
                module->WriteRegister(word);
            }
            std::atomic<int> reads{0};
            auto capture = std::async(std::launch::async, [&] {
                std::vector<uint8_t> block(1 << 20);
                return ryntest::WhatThrew([&] {
                    for (int i = 0; i < 100000; ++i) {
                        module->ReadData(block.data(), static_cast<uint32_t>(block.size()),
                                         kRynLinkComport);
                        ++reads;
                    }
                });
            });
            ASSERT_TRUE(WaitFor([&] { return reads >= 3; })) << "the capture did not flow";
            ASSERT_TRUE(server.Signal(c.signal)) << "the server did not take the signal";
            // Five seconds of keep-alive, and some for a busy machine.
            ASSERT_EQ(capture.wait_for(8s), std::future_status::ready)
                << "the read outlived the server";
            const ryntest::Thrown thrown = capture.get();
            EXPECT_TRUE(thrown.raised);
            EXPECT_EQ(thrown.record.nCode, kBoardGone);
            EXPECT_EQ(ryntest::ThrownCode([&] { module->ResetModule(); }), kBoardGone);
        }
        library.Close(nullptr);
        server.Kill();
        ryntest::StderrCapture stderrText;
        const ryntest::Thrown reopened =
            ryntest::WhatThrew([&] { library.Close(library.Open(0)); });
        EXPECT_EQ(reopened.record.nCode, ryn::kErrDriverOpen);
        EXPECT_NE(stderrText.Text().find("RynDrv: server " + server.Address() + ": "),
                  std::string::npos);
    }
}
