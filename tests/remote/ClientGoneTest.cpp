// SPDX-License-Identifier: GPL-3.0-or-later
// A client process that dies with a read blocked on the server: the server cancels the read, closes
// what the client left open and frees the board for the next process.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "RemoteFixture.h"

extern char** environ;

namespace {

using RemoteClientGone = ryntest::RemoteFixture;
using rynsim::Carrier;
using rynsim::Link;

}  // namespace

TEST_F(RemoteClientGone, TheServerCancelsItsReadAndFreesTheBoard) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, {.neverAnswers = true});
    // A capture over QLK, which never answers: ryn's read waits on the server.
    const std::string program = ryntest::BinaryDir() + "ryn";
    const std::string output = Server().Dir() + "/capture.raw";
    const char* argv[] = {program.c_str(), "-q",     "capture", "--bytes", "4096",
                          "--format",      "raw",    "--link",  "qlk",     "-o",
                          output.c_str(),  "Ryn412", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(
        ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    const bool waiting = ryntest::WaitFor([] { return ryntest::ReadBegan(Link::kQlk); });
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(waiting) << "ryn's read never reached the module";

    // Freed: this process gets the board, and no transfer of the dead client is left open.
    ASSERT_TRUE(ryntest::WaitFor(
        [&] { return !ryntest::WhatThrew([&] { Library().Close(Library().Open(0)); }).raised; }));
    EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
    bool cancelled = false;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(Carrier::kPci, 0)) {
        cancelled |= entry.kind == rynsim::TraceKind::kCancel && entry.link == Link::kQlk;
    }
    EXPECT_TRUE(cancelled) << "the server did not cancel the dead client's read";
    bool disconnected = false;
    for (const std::string& line : Server().Log()) {
        disconnected |= line.find("disconnected") != std::string::npos;
    }
    EXPECT_TRUE(disconnected);
}
