// SPDX-License-Identifier: LGPL-2.1-or-later
// A program's session with the simulated modules: the driver opens and closes, and the module
// state that outlives the program. From the first driver open to the last driver close the
// program holds the state file's lock; the first open reads the state file (a board's memory
// stays in its file until an operation needs it), the last close writes what changed.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "DriverPort.h"
#include "RynExc.h"
#include "RynSim.h"
#include "StateFile.h"
#include "WorldBoards.h"

namespace rynsim {

namespace {

using detail::BoardState;
using detail::Module;
using detail::ModuleMemory;
using detail::SideFile;
using detail::StateLock;

constexpr const char* kRynSourceFile = "Session.cpp";
constexpr uint32_t kErrDriverException = 0x000B0008;
constexpr int kUnsavedExitStatus = 1;

using BoardKey = std::pair<Carrier, uint32_t>;

struct Session {
    std::mutex mutex;
    std::unique_ptr<StateLock> lock;
    std::string path;
    std::string text;                    // the state file as read or written; "": none
    std::map<BoardKey, SideFile> words;  // the command words files it names
    uint32_t openDrivers = 0;
};

Session& TheSession() {
    static Session session;
    return session;
}

std::string MemoryPath(const std::string& path, Carrier carrier, uint32_t index) {
    return detail::SideFilePath(path, carrier, index, "memory");
}

std::string WordsPath(const std::string& path, Carrier carrier, uint32_t index) {
    return detail::SideFilePath(path, carrier, index, "words");
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The whole state file, or "" when there is none; throws when it cannot be read.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) {
            return "";
        }
        throw std::runtime_error(path + ": cannot be read: " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<BoardState> ParseStates(const std::string& path, const std::string& text) {
    std::istringstream in(text);
    try {
        return detail::ReadStates(in);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ":" + error.what());
    }
}

// A program whose module state could not be kept must not end as if it had been: the next
// program would find an older state. The failure is reported when it happens; at the exit, a
// status of 0 becomes 1.
void FailTheExitStatus() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::on_exit(
            [](int status, void*) {
                if (status == 0) {
                    std::fflush(nullptr);
                    ::_exit(kUnsavedExitStatus);
                }
            },
            nullptr);
    });
}

// Reads the state file into the world for a program: the memory files are only checked, and read
// when an operation first needs them; the command words are not read at all (the program's own
// start empty).
void LoadForSession(Session& session, const std::string& path) {
    const std::string text = ReadWhole(path);
    std::vector<BoardState> boards;
    if (!text.empty()) {
        boards = ParseStates(path, text);
    }
    for (const BoardState& board : boards) {
        if (board.memory.count != 0) {
            detail::CheckMemoryFile(MemoryPath(path, board.carrier, board.index), board.memory);
        }
    }
    for (const BoardState& board : boards) {
        const std::string memoryPath = MemoryPath(path, board.carrier, board.index);
        const SideFile memory = board.memory;
        detail::BoardAt(board.carrier, board.index)->WithModule([&](Module& m) {
            m.Restore(board.state);
            m.KeepMemoryIn({memory.count, memory.checksum}, [memoryPath, memory] {
                try {
                    return detail::ReadMemoryFile(memoryPath, memory);
                } catch (const std::runtime_error& error) {
                    std::fprintf(stderr, "RynSim: state file %s\n", error.what());
                    RYN_RAISE(kErrDriverException);
                }
            });
        });
        session.words[{board.carrier, board.index}] = board.words;
    }
    for (const detail::WorldBoard& board : detail::WorldBoards()) {
        board.board->WithModule([](Module& m) { m.ForgetCommandWords(); });
    }
    session.text = text;
}

// What the state file names of each board, writing the side files that changed (all of them
// when `everything`), and the state file's new text.
std::string SaveSideFiles(const std::string& path, const std::map<BoardKey, SideFile>& before,
                          bool everything, std::vector<BoardState>& states) {
    for (const detail::WorldBoard& board : detail::WorldBoards()) {
        BoardState state;
        state.carrier = board.carrier;
        state.index = board.index;
        board.board->WithModule([&](Module& m) {
            state.state = m.Save();
            if (everything || m.MemoryChanged()) {
                const ModuleMemory& memory = m.Memory();
                SideFile written;
                if (!memory.Empty()) {
                    written = detail::WriteMemoryFile(MemoryPath(path, board.carrier, board.index),
                                                      memory);
                }
                m.MemoryStored({written.count, written.checksum});
            }
            state.memory = {m.StoredMemory().pages, m.StoredMemory().checksum};
            state.words = detail::WordsFileOf(m.RecordedCommandWords());
            const auto old = before.find({board.carrier, board.index});
            const bool same = old != before.end() && old->second == state.words;
            if (state.words.count != 0 && (everything || !same)) {
                detail::WriteWordsFile(WordsPath(path, board.carrier, board.index),
                                       m.RecordedCommandWords());
            }
        });
        states.push_back(std::move(state));
    }
    return detail::StatesText(states);
}

// Puts the new state file in place, then removes the side files it no longer names.
void CommitStates(const std::string& path, const std::string& text,
                  const std::vector<BoardState>& states) {
    detail::WriteTextFile(path, text);
    for (const BoardState& state : states) {
        if (state.memory.count == 0) {
            ::unlink(MemoryPath(path, state.carrier, state.index).c_str());
        }
        if (state.words.count == 0) {
            ::unlink(WordsPath(path, state.carrier, state.index).c_str());
        }
    }
    detail::SyncDirectoryOf(path);
}

bool MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Takes the lock and loads the state file (a missing file is a fresh module); false, reported,
// when the state could not be kept (no lock, a directory that cannot be written) or the file
// cannot be read, which fails the driver's open.
bool BeginSession(Session& session, const char* driverName) {
    if (session.lock) {
        return true;
    }
    const std::string path = StateFilePath();
    if (path.empty()) {
        return true;
    }
    const std::string directory = DirectoryOf(path);
    MakeDirectory(directory);
    auto lock = std::make_unique<StateLock>(path);
    if (!lock->Held()) {
        std::fprintf(stderr, "%s: state file %s: cannot be kept: %s\n", driverName, path.c_str(),
                     lock->Failure().c_str());
        return false;
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "%s: state file %s: cannot be kept: %s: %s\n", driverName,
                     path.c_str(), directory.c_str(), std::strerror(errno));
        return false;
    }
    try {
        LoadForSession(session, path);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s: state file %s\n", driverName, error.what());
        return false;
    }
    session.lock = std::move(lock);
    session.path = path;
    return true;
}

void EndSession(Session& session, const char* driverName) {
    if (!session.lock) {
        return;
    }
    try {
        std::vector<BoardState> states;
        const std::string text = SaveSideFiles(session.path, session.words, false, states);
        if (text != session.text) {
            CommitStates(session.path, text, states);
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s: state file not saved: %s\n", driverName, error.what());
        FailTheExitStatus();
    } catch (const RYNExc&) {
        // A memory file that could not be read was reported; the state file is left as it was.
        FailTheExitStatus();
    }
    session.lock.reset();
    session.path.clear();
    session.text.clear();
    session.words.clear();
}

}  // namespace

ConfigResult LoadStateFile(const std::string& path) {
    struct Loaded {
        BoardState board;
        ModuleMemory memory;
        std::vector<uint32_t> words;
    };
    std::vector<Loaded> loaded;
    try {
        std::ifstream probe(path);
        if (!probe) {
            return {false, path + ": cannot be read: " + std::strerror(errno)};
        }
        for (BoardState& board : ParseStates(path, ReadWhole(path))) {
            Loaded entry;
            if (board.memory.count != 0) {
                entry.memory = detail::ReadMemoryFile(MemoryPath(path, board.carrier, board.index),
                                                      board.memory);
            }
            if (board.words.count != 0) {
                entry.words =
                    detail::ReadWordsFile(WordsPath(path, board.carrier, board.index), board.words);
            }
            entry.board = std::move(board);
            loaded.push_back(std::move(entry));
        }
    } catch (const std::runtime_error& error) {
        return {false, error.what()};
    }
    for (Loaded& entry : loaded) {
        const BoardState& board = entry.board;
        detail::BoardAt(board.carrier, board.index)->WithModule([&](Module& m) {
            m.Restore(board.state);
            m.RestoreMemory(std::move(entry.memory), {board.memory.count, board.memory.checksum});
            m.RestoreCommandWords(entry.words);
        });
    }
    return {};
}

ConfigResult SaveStateFile(const std::string& path) {
    try {
        std::vector<BoardState> states;
        const std::string text = SaveSideFiles(path, {}, true, states);
        CommitStates(path, text, states);
    } catch (const std::runtime_error& error) {
        return {false, error.what()};
    } catch (const RYNExc& error) {
        return {false, path + ": a memory file cannot be read (error " +
                           std::to_string(error.nCode) + ")"};
    }
    return {};
}

// ------------------------------------------------------------------------------------------------
// Driver opens

namespace {

int OpenConfiguredDriver(Carrier carrier, const char* driverName) {
    if (const char* path = std::getenv(kConfigVariable); path != nullptr && *path != '\0') {
        const ConfigResult result = LoadConfigFile(path);
        if (!result.ok) {
            std::fprintf(stderr, "%s: configuration file %s\n", driverName, result.error.c_str());
            return -1;
        }
    }
    return OpenResult(carrier);
}

}  // namespace

int OpenDriver(Carrier carrier, const char* driverName) {
    CountDriverOpen(carrier);
    Session& session = TheSession();
    std::lock_guard sessionLock(session.mutex);
    if (!BeginSession(session, driverName)) {
        return -1;
    }
    const int result = OpenConfiguredDriver(carrier, driverName);
    if (result == 0) {
        ++session.openDrivers;
    } else if (session.openDrivers == 0) {
        EndSession(session, driverName);
    }
    return result;
}

void CloseDriver(Carrier carrier) {
    CountDriverClose(carrier);
    Session& session = TheSession();
    std::lock_guard sessionLock(session.mutex);
    if (session.openDrivers > 0 && --session.openDrivers == 0) {
        EndSession(session, carrier == Carrier::kPci ? "RynDrv" : "RynDrvUsb");
    }
}

}  // namespace rynsim
