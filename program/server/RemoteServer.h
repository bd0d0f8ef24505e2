// SPDX-License-Identifier: GPL-3.0-or-later
// ryn-server's listening end: the address, TLS and token checks of its options, the gRPC server
// over the carrier service, and its shutdown. Tests run one inside their own process.
#pragma once

#include <memory>
#include <string>

#include "CarrierService.h"

namespace grpc {
class Server;
}

namespace rynserver {

struct ServerOptions {
    std::string listen = "127.0.0.1:7712";  // port 0: any free port (Port() tells which)
    std::string tokenFile;
    std::string tlsCert;
    std::string tlsKey;
    Log log;  // one line at a time; standard error when empty
};

class RemoteServer {
public:
    // Listens at once. Throws std::runtime_error saying why it cannot: a bad address, a token
    // file that is missing or open to others, TLS asked for in part, an address outside loopback
    // without TLS, a port that is taken.
    explicit RemoteServer(ServerOptions options);
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    int Port() const { return m_nPort; }
    // Ends every session, cancelling the transfers in flight, and stops listening.
    void Shutdown();

private:
    std::unique_ptr<CarrierService> m_pService;
    std::unique_ptr<grpc::Server> m_pServer;
    Log m_fnLog;
    int m_nPort = 0;
    bool m_bShutDown = false;
};

}  // namespace rynserver
