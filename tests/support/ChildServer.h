// SPDX-License-Identifier: GPL-3.0-or-later
// ryn-server from the build in a process of its own, on loopback, over a simulated Ryn412 that
// holds a configuration: a server that a test can kill or stop as a machine's failure would.
#pragma once

#include <sys/types.h>

#include <string>

namespace ryntest {

class InProcessServer;

class ChildServer {
public:
    // Takes its token and scratch files from the in-process server's folder (whose token the
    // environment names).
    explicit ChildServer(const InProcessServer& scratch);
    ~ChildServer();
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    // Sends the signal and waits, a bounded time, until the server has stopped or ended; false
    // when it has not.
    bool Signal(int signal);
    // Whether it has said that it listens, and where: Address() is known from then on.
    bool Listening();
    const std::string& Address() const { return m_strAddress; }
    // Kills it (a stopped one too) and waits for it.
    void Kill();

private:
    pid_t m_nPid = -1;
    std::string m_strLog;
    std::string m_strAddress;
};

}  // namespace ryntest
