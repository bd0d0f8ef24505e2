// SPDX-License-Identifier: GPL-3.0-or-later
#include "InProcessServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace ryntest {

InProcessServer::InProcessServer(
    const std::function<void(InProcessServer&, rynserver::ServerOptions&)>& adjust)
    : m_dir("ryn-server-test") {
    m_strTokenFile = WriteToken("token", "test-token-0123456789");
    rynserver::ServerOptions options;
    options.listen = "127.0.0.1:0";
    options.tokenFile = m_strTokenFile;
    // The mutex lets Log() copy the lines while the server is still appending them.
    options.log = [this](const std::string& line) {
        std::lock_guard lock(m_csLog);
        m_log.push_back(line);
    };
    if (adjust) {
        adjust(*this, options);
    }
    m_pServer = std::make_unique<rynserver::RemoteServer>(options);
    ::setenv("RYN_REMOTE", Address().c_str(), 1);
    ::setenv("RYN_REMOTE_TOKEN_FILE", m_strTokenFile.c_str(), 1);
}

InProcessServer::~InProcessServer() {
    ::unsetenv("RYN_REMOTE");
    ::unsetenv("RYN_REMOTE_TOKEN_FILE");
    // Resetting the server first ensures it has stopped before m_log and m_csLog, which its log
    // callback writes to, are destroyed.
    m_pServer.reset();
}

std::string InProcessServer::WriteToken(const std::string& name, const std::string& token,
                                        unsigned mode) const {
    const std::string path = m_dir.File(name);
    {
        // The inner block closes the stream, flushing the token, before chmod sets the mode.
        std::ofstream out(path, std::ios::trunc);
        out << token << "\n";
    }
    ::chmod(path.c_str(), mode);
    return path;
}

std::vector<std::string> InProcessServer::Log() const {
    std::lock_guard lock(m_csLog);
    return m_log;
}

}  // namespace ryntest
