#include "RynRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace ryntest {

RynBench::RynBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryntest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_dir = pattern;
    rynsim::ResetWorld();
}

RynBench::~RynBench() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void RynBench::WriteConfig(const std::string& text) {
    WriteFile("sim.conf", text);
}

void RynBench::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string RynBench::ReadFile(const std::string& name) const {
    std::ifstream in(name.starts_with("/") ? name : PathOf(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RynBench::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

int RynBench::Start(const std::vector<std::string>& args) const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("RYNSIM_")) {
            env.push_back(entry);
        }
    }
    env.push_back("RYNSIM_STATE=" + StatePath());
    if (Exists("sim.conf")) {
        env.push_back("RYNSIM_CONFIG=" + PathOf("sim.conf"));
    }
    std::vector<std::string> argv{RYN_BIN_DIR "/ryn"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const std::string out = PathOf("ryn.out");
    const std::string err = PathOf("ryn.err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || chdir(m_dir.c_str()) != 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
            _exit(127);
        }
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

RynResult RynBench::Finish(int pid) const {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RynResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = ReadFile("ryn.out");
    result.err = ReadFile("ryn.err");
    return result;
}

RynResult RynBench::Run(const std::vector<std::string>& args) const {
    return Finish(Start(args));
}

bool RynBench::LoadState() const {
    rynsim::ResetWorld();
    return std::filesystem::exists(StatePath()) && rynsim::LoadStateFile(StatePath()).ok;
}

}  // namespace ryntest
