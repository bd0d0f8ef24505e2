// SPDX-License-Identifier: GPL-3.0-or-later
// Whole ryn commands on the simulated carrier, each started as a script starts it and waited for:
// `ryn configure` of raw files and bitstreams of 64 and 256 MiB, beside what no configuration can
// beat (starting ryn at all, reading the file, and for a bitstream writing its raw file, plus the
// module's fixed 100 ms to start); `ryn boards` after a Ryn427 capture of 256 MiB, the first one
// (which also drops the capture's command words) and the ones after it, beside `ryn boards` with no
// state file and starting ryn at all.
//
// The files, the state file and the raw file a bitstream gives go to the scratch directory: set
// RYN_BENCH_DIR to a directory on the disk the build is on to include that disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFiles.h"

extern char** environ;

namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr size_t kBlockBytes = 1u << 20;
constexpr uint64_t kRyn427CaptureBytes = 256 * kMiB;

// Absolute, since ryn runs in the scratch directory.
std::string Scratch(const std::string& name) {
    return std::filesystem::absolute(rynbench::Scratch().File(name.c_str())).string();
}

// Runs ryn in the scratch directory with the given state file (and configuration file); its
// exit status, -1 when it could not be started.
int RunRyn(const std::vector<std::string>& args, const std::string& state,
           const std::string& config = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "RYNSIM_", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("RYNSIM_STATE=" + state);
    if (!config.empty()) {
        env.push_back("RYNSIM_CONFIG=" + config);
    }
    std::vector<std::string> argv = {RYN_BIN_DIR "/ryn"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    std::vector<char*> envp;
    for (std::string& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, Scratch("ryn.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string directory = Scratch("");
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Written to the disk, as the program that left the file wrote it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0) {
        std::perror(path.c_str());
    }
    ::close(fd);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Configuration data without a 0x00 byte, so the end word cannot come early, in a bitstream (a
// header, then the data from its 0xFF on) or a raw file (start word, data, end word).
const std::string& ConfigurationFile(bool bitstream, uint64_t mib) {
    static std::string paths[2][2];
    std::string& path = paths[bitstream ? 1 : 0][mib == 256 ? 1 : 0];
    if (path.empty()) {
        path = Scratch((bitstream ? "design" : "raw") + std::to_string(mib) +
                       (bitstream ? ".bit" : ".app"));
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::vector<uint8_t> block(kBlockBytes);
        uint64_t x = mib;
        std::fputs(bitstream ? "header of the design\xFF" : "\xBC\xBC\xBC\xBC", out);
        for (uint64_t done = 0; done < mib * kMiB; done += kBlockBytes) {
            for (uint8_t& byte : block) {
                x = x * 6364136223846793005ull + 1442695040888963407ull;
                byte = static_cast<uint8_t>(x >> 56) | 1;
            }
            std::fwrite(block.data(), 1, block.size(), out);
        }
        if (!bitstream) {
            std::fwrite("\x00\xBC\xBC\xBC", 1, 4, out);
        }
        std::fclose(out);
    }
    return path;
}

void SetFileBytes(benchmark::State& state, const std::string& file) {
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * std::filesystem::file_size(file)));
}

// ---- starting ryn ------------------------------------------------------------------------------

void BM_RynHelp(benchmark::State& state) {
    for (auto _ : state) {
        if (RunRyn({"--help"}, "off") != 0) {
            state.SkipWithError("ryn --help failed");
        }
    }
    state.SetLabel("starting ryn (limit of every command)");
}
BENCHMARK(BM_RynHelp)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- ryn configure -----------------------------------------------------------------------------

// Argument 0: raw file, 1: bitstream; argument 1: MiB.
void BM_RynConfigure(benchmark::State& state) {
    const bool bitstream = state.range(0) != 0;
    const std::string& file = ConfigurationFile(bitstream, static_cast<uint64_t>(state.range(1)));
    const std::string stateFile = Scratch("configure.state");
    for (auto _ : state) {
        if (RunRyn({"-q", "configure", file}, stateFile) != 0) {
            state.SkipWithError(ReadBytes(Scratch("ryn.err")).c_str());
        }
    }
    SetFileBytes(state, file);
    state.SetLabel(bitstream ? "bitstream" : "raw file");
}
BENCHMARK(BM_RynConfigure)
    ->Args({0, 64})
    ->Args({1, 64})
    ->Args({0, 256})
    ->Args({1, 256})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reading the file in 1 MiB blocks: what any configuration of it does at the least.
void BM_ReadFile(benchmark::State& state) {
    const std::string& file = ConfigurationFile(true, static_cast<uint64_t>(state.range(0)));
    std::vector<uint8_t> block(kBlockBytes);
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        while (std::fread(block.data(), 1, block.size(), in) == block.size()) {
        }
        std::fclose(in);
    }
    SetFileBytes(state, file);
    state.SetLabel("read the file (limit)");
}
BENCHMARK(BM_ReadFile)
    ->Arg(64)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reading the file and writing it into a new file, which is removed after: what a bitstream
// configuration does at the least, since its raw file is written whole before it is sent.
void BM_CopyFile(benchmark::State& state) {
    const std::string& file = ConfigurationFile(true, static_cast<uint64_t>(state.range(0)));
    const std::string copy = Scratch("copy.tmp");
    std::vector<uint8_t> block(kBlockBytes);
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), in)) != 0) {
            std::fwrite(block.data(), 1, got, out);
        }
        std::fclose(in);
        std::fclose(out);
        std::remove(copy.c_str());
    }
    SetFileBytes(state, file);
    state.SetLabel("copy into a new file (limit for a bitstream)");
}
BENCHMARK(BM_CopyFile)
    ->Arg(64)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---- ryn boards --------------------------------------------------------------------------------

// The state a Ryn427 capture of 256 MiB leaves, made once: the state file and the command words
// file as they were right after it (the first ryn boards after it changes them).
struct Ryn427State {
    std::string path;
    std::string text;
    std::string words;
    bool ok = false;
};

const Ryn427State& AfterRyn427Capture() {
    static const Ryn427State made = [] {
        Ryn427State s;
        s.path = Scratch("ryn427.state");
        const std::string config = Scratch("ryn427.conf");
        WriteBytes(config, "[pci 0]\nmodel = Ryn427\nconfigured = yes\n");
        s.ok = RunRyn({"-q", "capture", "Ryn427", "--bytes", std::to_string(kRyn427CaptureBytes),
                       "--format", "raw", "-o", Scratch("ryn427.raw")},
                      s.path, config) == 0;
        std::remove(Scratch("ryn427.raw").c_str());
        s.text = ReadBytes(s.path);
        s.words = ReadBytes(s.path + ".pci0.words");
        return s;
    }();
    return made;
}

// Argument 1: every run is the first after the capture; 0: the runs after that one.
void BM_RynBoardsAfterRyn427Capture(benchmark::State& state) {
    const Ryn427State& capture = AfterRyn427Capture();
    if (!capture.ok) {
        state.SkipWithError("the Ryn427 capture failed");
        return;
    }
    const bool first = state.range(0) != 0;
    WriteBytes(capture.path, capture.text);
    WriteBytes(capture.path + ".pci0.words", capture.words);
    if (!first && RunRyn({"boards"}, capture.path) != 0) {
        state.SkipWithError("ryn boards failed");
    }
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            WriteBytes(capture.path, capture.text);
            WriteBytes(capture.path + ".pci0.words", capture.words);
            state.ResumeTiming();
        }
        if (RunRyn({"boards"}, capture.path) != 0) {
            state.SkipWithError(ReadBytes(Scratch("ryn.err")).c_str());
        }
    }
    state.SetLabel(first ? "first after the capture" : "later ones");
}
BENCHMARK(BM_RynBoardsAfterRyn427Capture)
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_RynBoardsWithoutState(benchmark::State& state) {
    for (auto _ : state) {
        if (RunRyn({"boards"}, "off") != 0) {
            state.SkipWithError("ryn boards failed");
        }
    }
    state.SetLabel("no state file (limit)");
}
BENCHMARK(BM_RynBoardsWithoutState)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
