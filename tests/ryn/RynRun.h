// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the ryn program as a script would, in a scratch directory of its own with its own simulator
// state file (and configuration file when a test writes one), and reads back what the simulated
// module kept in that state file.
#pragma once

#include <string>
#include <vector>

#include "RynSim.h"
#include "ScratchDir.h"

namespace ryntest {

struct RynResult {
    int status = -1;
    std::string out;
    std::string err;
};

class RynBench {
public:
    RynBench();
    RynBench(const RynBench&) = delete;
    RynBench& operator=(const RynBench&) = delete;

    const std::string& Dir() const { return m_dir.Path(); }
    std::string PathOf(const std::string& name) const { return m_dir.File(name); }
    std::string StatePath() const { return PathOf("sim.state"); }

    // The simulator configuration every run reads (RYNSIM_CONFIG).
    void WriteConfig(const std::string& text);
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Runs ryn with the arguments in the scratch directory; waits for it.
    RynResult Run(const std::vector<std::string>& args) const;
    // Starts ryn and returns its process id; Finish waits for it.
    int Start(const std::vector<std::string>& args) const;
    RynResult Finish(int pid) const;
    // Runs ryn with a terminal as its standard output and error; what it wrote there is in err.
    RynResult RunOnTerminal(const std::vector<std::string>& args) const;

    // Loads the state file into this process's simulated world (board PCI 0 is then what the
    // module kept; the command words are those of the last run). false when there is none.
    bool LoadState() const;

private:
    struct Exec;
    Exec Prepare(const std::vector<std::string>& args) const;

    ScratchDir m_dir;
};

}  // namespace ryntest
