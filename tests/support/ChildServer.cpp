// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "InProcessServer.h"
#include "ModuleLibrary.h"

extern char** environ;

namespace ryntest {

namespace {

// A port that was free a moment ago, for a server in another process.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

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
    m_strAddress = "127.0.0.1:" + std::to_string(FreePort());
    const std::string program = BinaryDir() + "ryn-server";
    const std::string command = "RYNSIM_STATE=off RYNSIM_CONFIG=" + config + " exec " + program +
                                " --listen " + m_strAddress + " --token-file " +
                                scratch.TokenFile() + " 2>" + m_strLog;
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ::posix_spawn(&m_nPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
}

ChildServer::~ChildServer() {
    Kill();
}

void ChildServer::Signal(int signal) const {
    ::kill(m_nPid, signal);
}

bool ChildServer::Listening() const {
    return ReadFile(m_strLog).find("listening") != std::string::npos;
}

void ChildServer::Kill() {
    if (m_nPid > 0) {
        ::kill(m_nPid, SIGKILL);
        ::waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
    }
}

}  // namespace ryntest
