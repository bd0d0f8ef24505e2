// SPDX-License-Identifier: GPL-3.0-or-later
// A ryn-server inside the test process, on loopback, over the simulated world the test sets up and
// inspects; the process's environment then names it (RYN_REMOTE, RYN_REMOTE_TOKEN_FILE), so the
// module library opened afterwards takes the network driver.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RemoteServer.h"
#include "ScratchDir.h"

namespace ryntest {

class InProcessServer {
public:
    // adjust changes the options before the server starts (TLS files, for instance); Dir() is
    // ready by then.
    explicit InProcessServer(
        const std::function<void(InProcessServer&, rynserver::ServerOptions&)>& adjust = {});
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_pServer->Port()); }
    const std::string& TokenFile() const { return m_strTokenFile; }
    const std::string& Dir() const { return m_dir.Path(); }
    // Writes a token file of mode 0600 (or the given mode) in the server's scratch folder.
    std::string WriteToken(const std::string& name, const std::string& token,
                           unsigned mode = 0600) const;
    // The server's log lines so far.
    std::vector<std::string> Log() const;
    rynserver::RemoteServer& Server() { return *m_pServer; }

private:
    ScratchDir m_dir;
    std::string m_strTokenFile;
    mutable std::mutex m_csLog;
    std::vector<std::string> m_log;
    std::unique_ptr<rynserver::RemoteServer> m_pServer;
};

}  // namespace ryntest
