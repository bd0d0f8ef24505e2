// SPDX-License-Identifier: GPL-3.0-or-later
#include "RynRun.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// The test process's environment, copied by Prepare for every run.
extern char** environ;

namespace ryntest {

// Resetting the in-process simulated world lets LoadState and the rynsim queries in a test see
// only what that test's runs saved.
RynBench::RynBench() : m_dir("ryntest") {
    rynsim::ResetWorld();
}

void RynBench::WriteConfig(const std::string& text) {
    WriteFile("sim.conf", text);
}

// Truncated and binary, so the file holds exactly the given bytes, control characters included.
void RynBench::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string RynBench::ReadFile(const std::string& name) const {
    // An absolute path is read as it is, so tests can read files named from StatePath; any other
    // name is taken in the scratch directory.
    std::ifstream in(name.starts_with("/") ? name : PathOf(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RynBench::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

// The program's arguments and environment, kept alive for execve.
struct RynBench::Exec {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<char*> argp;
    std::vector<char*> envp;

    // The char pointers are taken here, right before execve, and point into the strings kept in
    // argv and env.
    void Run() {
        for (std::string& a : argv) {
            argp.push_back(a.data());
        }
        argp.push_back(nullptr);
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        // execve does not search PATH, so argp[0] must be the full program path; if it fails,
        // _exit(127) ends the child without running the parent's exit handlers.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
};

RynBench::Exec RynBench::Prepare(const std::vector<std::string>& args) const {
    Exec exec;
    // Every RYNSIM_ variable of the test's environment is dropped, so ryn sees only the state and
    // configuration paths set below.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("RYNSIM_")) {
            exec.env.push_back(entry);
        }
    }
    exec.env.push_back("RYNSIM_STATE=" + StatePath());
    // Without sim.conf, RYNSIM_CONFIG is not set at all.
    if (Exists("sim.conf")) {
        exec.env.push_back("RYNSIM_CONFIG=" + PathOf("sim.conf"));
    }
    exec.argv = {RYN_BIN_DIR "/ryn"};
    exec.argv.insert(exec.argv.end(), args.begin(), args.end());
    return exec;
}

int RynBench::Start(const std::vector<std::string>& args) const {
    Exec exec = Prepare(args);
    const std::string out = PathOf("ryn.out");
    const std::string err = PathOf("ryn.err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any failure to set up the child exits 127, which Finish then reports as the status.
        if (o < 0 || e < 0 || chdir(m_dir.Path().c_str()) != 0 || dup2(o, 1) < 0 ||
            dup2(e, 2) < 0) {
            _exit(127);
        }
        exec.Run();
    }
    return pid;
}

RynResult RynBench::RunOnTerminal(const std::vector<std::string>& args) const {
    Exec exec = Prepare(args);
    int terminal = -1;
    // The child's standard input, output and error are the terminal's other side, so ryn sees a
    // terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(m_dir.Path().c_str()) != 0) {
            _exit(127);
        }
        exec.Run();
    }
    RynResult result;
    // If forkpty fails, the result keeps status -1 and empty output.
    if (pid < 0) {
        return result;
    }
    char buffer[4096];
    // The terminal is read until the child closes it, before waitpid, since a child whose terminal
    // buffer is full would block and never exit.
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the program has closed the terminal
        }
        result.err.append(buffer, static_cast<size_t>(got));
    }
    close(terminal);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal gets the shell's status 128 + signal number, so 130 for SIGINT.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

RynResult RynBench::Finish(int pid) const {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RynResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // Output is read only after the child has exited, so the files are complete.
    result.out = ReadFile("ryn.out");
    result.err = ReadFile("ryn.err");
    return result;
}

RynResult RynBench::Run(const std::vector<std::string>& args) const {
    return Finish(Start(args));
}

bool RynBench::LoadState() const {
    rynsim::ResetWorld();
    // False both when no run saved a state file and when loading it fails.
    return std::filesystem::exists(StatePath()) && rynsim::LoadStateFile(StatePath()).ok;
}

}  // namespace ryntest
