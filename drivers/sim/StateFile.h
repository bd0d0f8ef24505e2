// The state file in which the simulated modules keep their state between programs, and the lock
// that gives one program at a time the modules.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Module.h"
#include "RynSim.h"

namespace rynsim::detail {

struct BoardState {
    Carrier carrier = Carrier::kPci;
    uint32_t index = 0;
    Module::SavedState state;
};

// Text form, one board after another; ReadStates throws std::runtime_error "N: reason" (N the
// line).
void WriteStates(std::ostream& out, const std::vector<BoardState>& boards);
std::vector<BoardState> ReadStates(std::istream& in);

// An exclusive lock on "<state file>.lock", held from construction to destruction. When another
// program holds it, says so on standard error once and waits.
class StateLock {
public:
    explicit StateLock(const std::string& statePath);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace rynsim::detail
