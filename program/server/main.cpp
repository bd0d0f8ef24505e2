// SPDX-License-Identifier: GPL-3.0-or-later
// ryn-server: serves the carrier boards of this machine to network carrier drivers elsewhere.
// Runs until SIGTERM or SIGINT, then cancels the transfers in flight and ends.
#include <signal.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "RemoteServer.h"

namespace {
constexpr int kExitCannotStart = 1;
constexpr int kExitUsage = 2;
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Serves the carrier boards of this machine (through their carrier drivers) to the "
        "network carrier driver of clients elsewhere, which name it with RYN_REMOTE=HOST:PORT "
        "and the same token with RYN_REMOTE_TOKEN_FILE=FILE.\nExit status: 0 stopped by "
        "SIGTERM or SIGINT, 1 could not start, 2 bad arguments.",
        "ryn-server"};
    rynserver::ServerOptions options;
    app.add_option("--listen", options.listen,
                   "HOST:PORT to listen on; outside loopback only with TLS")
        ->capture_default_str();
    app.add_option("--token-file", options.tokenFile,
                   "the clients' token, in a file readable by its owner only")
        ->required();
    app.add_option("--tls-cert", options.tlsCert, "TLS certificate chain (PEM)");
    app.add_option("--tls-key", options.tlsKey, "TLS private key (PEM)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ryn-server: %s\nRun with --help for more information.\n", e.what());
        return kExitUsage;
    }

    // Blocked before any thread starts, so every thread leaves them to the wait below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        rynserver::RemoteServer server(options);
        int signal = 0;
        sigwait(&stop, &signal);
        server.Shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ryn-server: %s\n", error.what());
        return kExitCannotStart;
    }
    return 0;
}
