// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the network driver against a server inside the test process, on the simulated world:
// every test starts from the simulator's defaults with configured modules and a server of its
// own, and leaves the drivers stopped.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "InProcessServer.h"
#include "ModuleLibrary.h"
#include "RynSim.h"
#include "Thrown.h"

namespace ryntest {

class RemoteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        m_pServer = std::make_unique<InProcessServer>();
    }
    void TearDown() override {
        Library().Close(nullptr);
        m_pServer.reset();
    }

    ModuleLibrary& Library() { return BuiltLibrary(); }
    std::unique_ptr<OpenModule> Open(uint32_t index = 0) {
        return std::make_unique<OpenModule>(Library(), Library().Open(index));
    }
    // The record an open threw; fails the test when the open succeeded.
    RYNExc OpenFailure() {
        const Thrown thrown = WhatThrew([&] { Library().Close(Library().Open(0)); });
        EXPECT_TRUE(thrown.raised) << "the open succeeded";
        return thrown.record;
    }
    InProcessServer& Server() { return *m_pServer; }

    std::unique_ptr<InProcessServer> m_pServer;
};

// Waits, a bounded time, for a condition that another thread or process brings about.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether the board's trace shows a read that began on the link.
inline bool ReadBegan(rynsim::Link link) {
    for (const rynsim::TraceEntry& entry : rynsim::Trace(rynsim::Carrier::kPci, 0)) {
        if (entry.kind == rynsim::TraceKind::kRead && entry.link == link) {
            return true;
        }
    }
    return false;
}

struct Ran {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs a built program in another process, with this process's environment (so the same server
// and token), bounded by timeout(1).
inline Ran RunProgram(const std::string& program, const std::string& arguments) {
    const std::string command = "timeout 30 " + BinaryDir() + program + " " + arguments + " 2>&1";
    Ran ran;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return ran;
    }
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        ran.output.append(chunk, got);
    }
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

inline Ran RunRyn(const std::string& arguments) {
    return RunProgram("ryn", arguments);
}

}  // namespace ryntest
