// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "InProcessServer.h"
#include "ModuleLibrary.h"

extern char** environ;

namespace ryntest {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildServer::ChildServer(const InProcessServer& scratch) {
    const std::string config =
        scratch.WriteToken("sim.conf", "[pci 0]\nmodel = Ryn412\nconfigured = yes");
    m_strLog = scratch.TokenFile() + ".log";
    // Any free port, which it names when it listens: a port chosen here could be taken by
    // another process before the server binds it.
    const std::string program = BinaryDir() + "ryn-server";
    const std::string command = "RYNSIM_STATE=off RYNSIM_CONFIG=" + config + " exec " + program +
                                " --listen 127.0.0.1:0 --token-file " + scratch.TokenFile() +
                                " 2>" + m_strLog;
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ::posix_spawn(&m_nPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
}

ChildServer::~ChildServer() {
    Kill();
}

bool ChildServer::Signal(int signal) {
    if (m_nPid <= 0) {
        return false;
    }
    ::kill(m_nPid, signal);
    // kill() only marks the signal pending and wakes one of the server's threads: the others go
    // on answering until that one has taken it. Its parent hears once it has stopped or ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t got = ::waitpid(m_nPid, &status, WUNTRACED | WNOHANG);
        if (got < 0) {
            return false;
        }
        if (got == m_nPid && WIFSTOPPED(status)) {
            return true;
        }
        if (got == m_nPid && (WIFEXITED(status) || WIFSIGNALED(status))) {
            m_nPid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool ChildServer::Listening() {
    if (!m_strAddress.empty()) {
        return true;
    }
    // "ryn-server: listening on 127.0.0.1:PORT without TLS"
    const std::string said = "listening on ";
    const std::string log = ReadFile(m_strLog);
    const size_t at = log.find(said);
    if (at == std::string::npos) {
        return false;
    }
    const size_t from = at + said.size();
    m_strAddress = log.substr(from, log.find(' ', from) - from);
    return true;
}

void ChildServer::Kill() {
    if (m_nPid > 0) {
        ::kill(m_nPid, SIGKILL);
        ::waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
    }
}

}  // namespace ryntest
