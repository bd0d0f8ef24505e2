// SPDX-License-Identifier: GPL-3.0-or-later
// The same work through the module library on the local simulated driver and, on loopback,
// through the network driver and a server inside this process over the same simulated world: one
// board query (a single call to the server), a register word's round trip (the read command
// written, the answer word read), a capture of 256 MiB read in the 1 MiB blocks that ryn reads, and
// a 64 MiB configuration from a raw file.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IFRynFPGA.h"
#include "InProcessServer.h"
#include "ModuleLibrary.h"
#include "RemoteLimits.h"
#include "RynRemote.grpc.pb.h"
#include "RynSim.h"

namespace {

constexpr uint32_t kCaptureBytes = 256u << 20;
constexpr uint32_t kReadBlockBytes = 1u << 20;
constexpr size_t kConfigurationBytes = 64u << 20;

using rynsim::Carrier;

// The driver the library takes at its next open: 0 the local simulated one, 1 the network one.
class Route {
public:
    explicit Route(int64_t network) {
        if (network != 0) {
            m_pServer = std::make_unique<ryntest::InProcessServer>();
        }
    }
    static const char* Name(int64_t network) { return network != 0 ? "network" : "local"; }

private:
    std::unique_ptr<ryntest::InProcessServer> m_pServer;
};

// A world whose module keeps no trace or command words: the benchmarks move more than a test
// would ever read back.
void QuietWorld(bool configured) {
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(configured);
    rynsim::SetTraceLimit(Carrier::kPci, 0, {.enabled = false});
    rynsim::SetCommandWordLimit(Carrier::kPci, 0, {.enabled = false});
}

// One board query answered by the driver without the module: through the network it is one call
// to the server and back, the least any remote operation costs.
void BM_BoardQuery(benchmark::State& state) {
    QuietWorld(true);
    Route route(state.range(0));
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    {
        ryntest::OpenModule module(library, library.Open(0));
        for (auto _ : state) {
            benchmark::DoNotOptimize(library.GetBoardCount());
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(Route::Name(state.range(0)));
    }
    library.Close(nullptr);
}
BENCHMARK(BM_BoardQuery)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RegisterRoundTrip(benchmark::State& state) {
    QuietWorld(true);
    Route route(state.range(0));
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    {
        ryntest::OpenModule module(library, library.Open(0));
        const uint32_t request = 0x20050000;  // command 2: answer with register 5
        uint32_t answer = 0;
        for (auto _ : state) {
            module->WriteData(&request, sizeof request, kRynLinkComport);
            module->ReadData(&answer, sizeof answer, kRynLinkComport);
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(Route::Name(state.range(0)));
    }
    library.Close(nullptr);
}
// The machine's floor under any call across loopback: four bytes each way between two threads over
// a TCP connection, each side blocked until the other's bytes arrive. Every call through the server
// costs at least this, whatever carries it.
void BM_LoopbackSocketRoundTrip(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        state.SkipWithError("no loopback socket");
        return;
    }
    const auto noDelay = [](int fd) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    };
    std::thread answering([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        noDelay(peer);
        char word[4];
        while (::recv(peer, word, sizeof word, MSG_WAITALL) == sizeof word &&
               ::send(peer, word, sizeof word, 0) == sizeof word) {
        }
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        noDelay(client);
        char word[4] = {1, 2, 3, 4};
        for (auto _ : state) {
            if (::send(client, word, sizeof word, 0) != sizeof word ||
                ::recv(client, word, sizeof word, MSG_WAITALL) != sizeof word) {
                state.SkipWithError("the connection broke");
                break;
            }
        }
    } else {
        state.SkipWithError("no connection");
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::shutdown(listener, SHUT_RDWR);  // an accept still waiting, had the connect failed
    answering.join();
    ::close(listener);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("socket alone");
}
BENCHMARK(BM_LoopbackSocketRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// gRPC's own floor for a call on an open stream: one empty message each way, to a service that
// answers at once, over a channel set up as the network driver's is. A register word's round trip
// through the server is two such calls.
class AnsweringService final : public ryn::remote::CarrierBoards::Service {
    grpc::Status Exchange(
        grpc::ServerContext*,
        grpc::ServerReaderWriter<ryn::remote::Reply, ryn::remote::Call>* stream) override {
        ryn::remote::Call call;
        const ryn::remote::Reply reply;
        while (stream->Read(&call) && stream->Write(reply)) {
        }
        return grpc::Status::OK;
    }
};

void BM_BareStreamCall(benchmark::State& state) {
    AnsweringService service;
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    const std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    {
        const auto channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                                       grpc::InsecureChannelCredentials(),
                                                       ryn::remote::ClientChannelArguments());
        const auto stub = ryn::remote::CarrierBoards::NewStub(channel);
        grpc::ClientContext context;
        const auto stream = stub->Exchange(&context);
        const ryn::remote::Call call;
        ryn::remote::Reply reply;
        for (auto _ : state) {
            if (!stream->Write(call) || !stream->Read(&reply)) {
                state.SkipWithError("the stream broke");
                break;
            }
        }
        stream->WritesDone();
        (void)stream->Finish();
    }
    server->Shutdown();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("gRPC alone");
}
BENCHMARK(BM_BareStreamCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RegisterRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Capture256MiB(benchmark::State& state) {
    QuietWorld(true);
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
    Route route(state.range(0));
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    {
        ryntest::OpenModule module(library, library.Open(0));
        module->SetTimeout(0);
        std::vector<uint8_t> block(kReadBlockBytes);
        for (auto _ : state) {
            // Arms a Ryn412 capture: control register with bit 3 clear, a pulse on register 0,
            // then bit 3 set; a capture starts at sample 0 every time it is armed.
            for (const uint32_t word : {0x001C0000u, 0x00000040u, 0x00000000u, 0x001C0008u}) {
                module->WriteRegister(word);
            }
            for (uint32_t read = 0; read < kCaptureBytes; read += kReadBlockBytes) {
                module->ReadData(block.data(), kReadBlockBytes, kRynLinkComport);
            }
            module->WriteRegister(0x001C0000);  // stops it
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCaptureBytes);
        state.SetLabel(Route::Name(state.range(0)));
    }
    library.Close(nullptr);
}
BENCHMARK(BM_Capture256MiB)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A raw configuration file: the start word, data, the end word.
std::string ConfigurationFile() {
    static const std::string path = [] {
        char name[] = "/tmp/ryn-bench-configuration-XXXXXX";
        const int fd = ::mkstemp(name);
        ::close(fd);
        std::vector<uint8_t> bytes(kConfigurationBytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        for (size_t i = 0; i < 4; ++i) {
            bytes[i] = 0xBC;
        }
        const uint8_t end[] = {0x00, 0xBC, 0xBC, 0xBC};
        std::copy(std::begin(end), std::end(end), bytes.end() - 4);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::atexit([] { std::remove(path.c_str()); });
        return std::string(name);
    }();
    return path;
}

void BM_Configure64MiB(benchmark::State& state) {
    const std::string file = ConfigurationFile();
    QuietWorld(false);
    Route route(state.range(0));
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    {
        ryntest::OpenModule module(library, library.Open(0));
        for (auto _ : state) {
            module->ConfigureFPGA(file.c_str(), false);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kConfigurationBytes));
        state.SetLabel(Route::Name(state.range(0)));
    }
    library.Close(nullptr);
    const rynsim::Configuration taken = rynsim::LastConfiguration(Carrier::kPci, 0);
    if (!taken.configured || taken.byteCount != kConfigurationBytes - 4) {
        state.SkipWithError("the module did not take the configuration whole");
    }
}
BENCHMARK(BM_Configure64MiB)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
