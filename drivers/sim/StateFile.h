// SPDX-License-Identifier: LGPL-2.1-or-later
// The state file in which the simulated modules keep their state between programs, the files of
// Ryn427 memory and command words beside it, and the lock that gives one program at a time the
// modules.
//
// The state file is text and ends with the line "end": a file cut short is refused. Each board's
// memory and the command words of the last program are binary files of their own
// ("<state file>.pci0.memory", ".pci0.words"), which the state file names with their size and
// CRC-32: a program reads the memory only when an operation needs it, and the command words only
// tests read. Every file is replaced whole: written beside the old one, synced, given the old
// one's mode, and renamed over it.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <vector>

#include "Module.h"
#include "RynSim.h"

namespace rynsim::detail {

// A binary file the state file names: how many pages or words it holds (0: there is none) and the
// CRC-32 of them.
struct SideFile {
    uint64_t count = 0;
    uint32_t checksum = 0;
    bool operator==(const SideFile&) const = default;
};

struct BoardState {
    Carrier carrier = Carrier::kPci;
    uint32_t index = 0;
    Module::SavedState state;
    SideFile memory;
    SideFile words;
};

// The state file's text; ReadStates throws std::runtime_error "N: reason" (N the line).
std::string StatesText(const std::vector<BoardState>& boards);
std::vector<BoardState> ReadStates(std::istream& in);

// "<state file>.pci0.memory", "<state file>.usb1.words".
std::string SideFilePath(const std::string& statePath, Carrier carrier, uint32_t index,
                         const char* kind);

// The side files; every function throws std::runtime_error "<path>: reason".
SideFile WriteMemoryFile(const std::string& path, const ModuleMemory& memory);
// What can be checked without reading the pages: size, header and end.
void CheckMemoryFile(const std::string& path, const SideFile& named);
ModuleMemory ReadMemoryFile(const std::string& path, const SideFile& named);
SideFile WordsFileOf(const std::deque<uint32_t>& words);
void WriteWordsFile(const std::string& path, const std::deque<uint32_t>& words);
std::vector<uint32_t> ReadWordsFile(const std::string& path, const SideFile& named);

// Replaces path with text (beside, synced, the old mode kept, renamed).
void WriteTextFile(const std::string& path, const std::string& text);
// Makes the renames in the state file's directory last.
void SyncDirectoryOf(const std::string& path);

// An exclusive lock on "<state file>.lock", held from construction to destruction. When another
// program holds it, says so on standard error once and waits.
class StateLock {
public:
    explicit StateLock(const std::string& statePath);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool Held() const { return m_fd >= 0; }
    // Why the lock could not be taken.
    const std::string& Failure() const { return m_failure; }

private:
    int m_fd = -1;
    std::string m_failure;
};

}  // namespace rynsim::detail
