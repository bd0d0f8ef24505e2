// SPDX-License-Identifier: GPL-3.0-or-later
#include "RemoteServer.h"

#include <grpcpp/grpcpp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Endpoint.h"
#include "RemoteLimits.h"
#include "TokenFile.h"

namespace rynserver {

namespace {

void LogToStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

RemoteServer::RemoteServer(ServerOptions options)
    : m_fnLog(options.log ? options.log : Log(LogToStderr)) {
    const auto endpoint = ryn::remote::ParseEndpoint(options.listen, true);
    if (!endpoint) {
        throw std::runtime_error("--listen " + options.listen + ": not HOST:PORT");
    }
    if (options.tokenFile.empty()) {
        throw std::runtime_error("a token file is needed (--token-file)");
    }
    ryn::remote::ReadTokenFile(options.tokenFile);  // refused now rather than at every client
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        throw std::runtime_error("TLS needs both --tls-cert and --tls-key");
    }
    const bool tls = !options.tlsCert.empty();
    if (!tls && !ryn::remote::IsLoopback(endpoint->host)) {
        throw std::runtime_error("--listen " + options.listen +
                                 ": outside loopback the server needs TLS (--tls-cert, --tls-key)");
    }
    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (tls) {
        grpc::SslServerCredentialsOptions ssl;
        ssl.pem_key_cert_pairs.push_back({ryn::remote::ReadWholeFile(options.tlsKey),
                                          ryn::remote::ReadWholeFile(options.tlsCert)});
        credentials = grpc::SslServerCredentials(ssl);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }

    ryn::remote::KeepFreedMemory();
    m_pService = std::make_unique<CarrierService>(options.tokenFile, m_fnLog);
    grpc::ServerBuilder builder;
    // A port that another server holds is refused: shared, the system would hand each client to
    // either server, and a client could land on boards that are not the ones it was pointed at.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(endpoint->Text(), credentials, &m_nPort);
    builder.RegisterService(m_pService.get());
    builder.SetMaxReceiveMessageSize(ryn::remote::kMaxMessageBytes);
    builder.SetMaxSendMessageSize(ryn::remote::kMaxMessageBytes);
    // Clients that have gone are found by the same pings as the clients find a server that has.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, ryn::remote::kKeepAliveMs);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, ryn::remote::kKeepAliveTimeoutMs);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS,
                               ryn::remote::kKeepAliveMs / 2);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES,
                               ryn::remote::kStreamWindowBytes);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_FRAME_SIZE, ryn::remote::kFrameBytes);
    // Threads waiting for the next call before it comes: a register word's round trip is two
    // calls, and a thread woken or made for each would double its time.
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MIN_POLLERS, 2);
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, 8);
    m_pServer = builder.BuildAndStart();
    if (!m_pServer || m_nPort == 0) {
        throw std::runtime_error("cannot listen on " + options.listen);
    }
    ryn::remote::Endpoint bound = *endpoint;
    bound.port = static_cast<uint16_t>(m_nPort);
    m_fnLog("ryn-server: listening on " + bound.Text() + (tls ? " with TLS" : " without TLS"));
}

RemoteServer::~RemoteServer() {
    Shutdown();
}

void RemoteServer::Shutdown() {
    if (m_bShutDown) {
        return;
    }
    m_bShutDown = true;
    m_fnLog("ryn-server: shutting down");
    m_pService->EndAll("disconnected: the server is shutting down");
    m_pServer->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    m_pServer->Wait();
}

}  // namespace rynserver
