// SPDX-License-Identifier: LGPL-2.1-or-later
// The simulated world: the carriers, their boards and the driver opens, and the functions that
// tests and the driver front ends reach it through.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Board.h"
#include "DriverPort.h"
#include "RynSim.h"
#include "WorldBoards.h"

namespace rynsim {

namespace {

// A ring of 4 MiB: every register sequence of a page, a Ryn448 memory load among them, and the
// end of anything longer (a Ryn427 memory write sends two words per 4 bytes).
constexpr size_t kProgramCommandWords = 1 << 20;

using detail::Board;
using detail::LinkId;
using detail::Module;

// boardCount is the number of boards the driver is told about, which GetBoardInfo and SetBoardGone
// check against. boards holds every board made on demand, at any index, including ones past that
// count.
struct CarrierState {
    uint32_t boardCount = 0;
    int openResult = 0;
    uint32_t opens = 0;
    uint32_t closes = 0;
    std::map<uint32_t, std::shared_ptr<Board>> boards;
};

// A fresh world has one PCI board and no USB board.
CarrierState DefaultPci() {
    CarrierState pci;
    pci.boardCount = 1;
    return pci;
}

// mutex guards the carriers and the flags; each board's own state is under the board's lock.
struct World {
    std::mutex mutex;
    CarrierState pci = DefaultPci();
    CarrierState usb;
    // Read only when a board is made, so changing it leaves existing boards as they are.
    bool freshConfigured = false;
    // Whether the drivers keep the module state in the state file: until the process sets the
    // world up itself.
    bool persistent = true;

    // Any carrier other than kPci selects usb.
    CarrierState& Of(Carrier carrier) { return carrier == Carrier::kPci ? pci : usb; }
};

World& TheWorld() {
    // A function-local static is built once, on the first call, and that start is thread-safe.
    static World world;
    return world;
}

// The board at (carrier, index), made with the defaults the first time it is asked for. The
// caller keeps it alive while it works on it, also across a ResetWorld.
std::shared_ptr<Board> BoardOf(Carrier carrier, uint32_t index) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    // operator[] inserts an empty slot for an unseen index, so every index gets a board here,
    // whatever boardCount says.
    std::shared_ptr<Board>& board = world.Of(carrier).boards[index];
    if (!board) {
        board = std::make_shared<Board>(carrier, index);
        const bool configured = world.freshConfigured;
        // The board's lock is taken while world.mutex is held, so the order is world first, then
        // board.
        board->WithModule([&](Module& module) { module.SetConfigured(configured); });
        // In a program nothing can read the trace back (it is not kept in the state file), so
        // it is kept only when the configuration file asks for it; of the command words, which
        // the state file keeps for the next program, the last kProgramCommandWords.
        if (world.persistent) {
            board->SetTraceLimit(RecordLimit{.enabled = false});
            board->WithModule([](Module& module) {
                module.SetCommandWordLimit(
                    RecordLimit{.enabled = true, .last = kProgramCommandWords});
            });
        }
    }
    return board;
}

// Runs f(module) of the board under the board's lock.
template <typename F>
auto WithModule(Carrier carrier, uint32_t index, F&& f) {
    // The shared_ptr from BoardOf lives until the end of the full expression, so the board
    // outlives f even if ResetWorld runs meanwhile.
    return BoardOf(carrier, index)->WithModule(std::forward<F>(f));
}

}  // namespace

namespace detail {

// The shared_ptrs are copied under the world lock. The result is PCI then USB, each in ascending
// index because boards is a std::map.
std::vector<WorldBoard> WorldBoards() {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    std::vector<WorldBoard> boards;
    for (Carrier carrier : {Carrier::kPci, Carrier::kUsb}) {
        for (auto& [index, board] : world.Of(carrier).boards) {
            boards.push_back({carrier, index, board});
        }
    }
    return boards;
}

std::shared_ptr<Board> BoardAt(Carrier carrier, uint32_t index) {
    return BoardOf(carrier, index);
}

}  // namespace detail

// ------------------------------------------------------------------------------------------------
// World and drivers

void ResetWorld() {
    // Retires every board before dropping it; callers still holding one keep a retired board. The
    // rest returns to the defaults: PCI count 1, USB count 0, counters and open results 0.
    // persistent goes false, so StateFilePath returns an empty path, and BoardOf no longer sets
    // the trace and command-word limits on new boards.
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    for (CarrierState* carrier : {&world.pci, &world.usb}) {
        for (auto& [index, board] : carrier->boards) {
            board->Retire();
        }
    }
    world.pci = DefaultPci();
    world.usb = CarrierState{};
    world.freshConfigured = false;
    world.persistent = false;
}

// Applies only to boards made after this call.
void SetFreshModulesConfigured(bool configured) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.freshConfigured = configured;
}

// Makes the board if it does not exist yet, like every function here that goes through BoardOf.
void SetConfigured(Carrier carrier, uint32_t index, bool configured) {
    WithModule(carrier, index, [&](Module& m) { m.SetConfigured(configured); });
}

// Neither makes nor removes boards; it only changes what GetBoardInfo and SetBoardGone treat as
// present.
void SetBoardCount(Carrier carrier, uint32_t count) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.Of(carrier).boardCount = count;
}

uint32_t BoardCount(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).boardCount;
}

// Only stored here, for OpenResult to return.
void SetOpenResult(Carrier carrier, int result) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.Of(carrier).openResult = result;
}

int OpenResult(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).openResult;
}

BoardCounters Counters(Carrier carrier, uint32_t index) {
    return BoardOf(carrier, index)->Counters();
}

uint32_t DriverOpens(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).opens;
}

uint32_t DriverCloses(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).closes;
}

// opens and closes return to 0 on ResetWorld.
void CountDriverOpen(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).opens;
}

void CountDriverClose(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).closes;
}

void SetBoardInfoType(Carrier carrier, uint32_t index, uint32_t type) {
    BoardOf(carrier, index)->SetInfoType(type);
}

// ------------------------------------------------------------------------------------------------
// State file path

std::string StateFilePath() {
    {
        // The world lock guards only this check and is released before the environment is read.
        World& world = TheWorld();
        std::lock_guard lock(world.mutex);
        if (!world.persistent) {
            return "";
        }
    }
    // A set, non-empty variable is used as the path, and the value "off" turns the file off; an
    // empty value falls through to the default.
    if (const char* path = std::getenv(kStateVariable); path != nullptr && *path != '\0') {
        return std::strcmp(path, "off") == 0 ? "" : path;
    }
    std::string directory;
    // With XDG_RUNTIME_DIR set, the path is <XDG_RUNTIME_DIR>/rynsim/state. Otherwise it is
    // /tmp/rynsim-<uid>/state, for example /tmp/rynsim-1000/state for uid 1000.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        directory = std::string(runtime) + "/rynsim";
    } else {
        directory = "/tmp/rynsim-" + std::to_string(::getuid());
    }
    return directory + "/state";
}

void SetRegisterCorruption(Carrier carrier, uint32_t index, uint32_t address, uint16_t xorMask) {
    WithModule(carrier, index, [&](Module& m) { m.SetCorruption(address, xorMask); });
}

// ------------------------------------------------------------------------------------------------
// Board information

bool GetBoardInfo(Carrier carrier, uint32_t index, RynBoardInfo* info) {
    // A null record returns false and writes nothing.
    if (info == nullptr) {
        return false;
    }
    // With the default PCI count of 1, index 0 gets Info() and index 1 gets a zeroed record,
    // without any board being made.
    if (index >= BoardCount(carrier)) {
        *info = RynBoardInfo{};  // a board this carrier does not have: a zeroed record
        return false;
    }
    *info = BoardOf(carrier, index)->Info();
    return true;
}

// ------------------------------------------------------------------------------------------------
// Links, registers, faults

void QueueWords(Carrier carrier, uint32_t index, Link link, const std::vector<uint32_t>& words,
                uint32_t channel) {
    // Each word is split low byte first, whatever the host order: 0x11223344 queues 44 33 22 11.
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    QueueBytes(carrier, index, link, bytes, channel);
}

void QueueBytes(Carrier carrier, uint32_t index, Link link, const std::vector<uint8_t>& bytes,
                uint32_t channel) {
    BoardOf(carrier, index)->Queue(LinkId{link, channel}, bytes);
}

size_t PendingBytes(Carrier carrier, uint32_t index, Link link, uint32_t channel) {
    return BoardOf(carrier, index)->Pending(LinkId{link, channel});
}

uint32_t BlockedOperations(Carrier carrier, uint32_t index, Link link, uint32_t channel) {
    return BoardOf(carrier, index)->Blocked(LinkId{link, channel});
}

bool WaitUntilBlocked(Carrier carrier, uint32_t index, Link link, uint32_t timeoutMs,
                      uint32_t channel) {
    // The timeout is taken in milliseconds.
    return BoardOf(carrier, index)
        ->WaitUntilBlocked(LinkId{link, channel}, std::chrono::milliseconds(timeoutMs));
}

void SetRegister(Carrier carrier, uint32_t index, uint32_t address, uint16_t value) {
    WithModule(carrier, index, [&](Module& m) { m.PresetRegister(address, value); });
}

uint16_t Register(Carrier carrier, uint32_t index, uint32_t address) {
    return WithModule(carrier, index, [&](Module& m) { return m.RegisterValue(address); });
}

void SetLinkFault(Carrier carrier, uint32_t index, Link link, const LinkFault& fault,
                  uint32_t channel) {
    BoardOf(carrier, index)->SetLinkFault(LinkId{link, channel}, fault);
}

void SetOperationError(Carrier carrier, uint32_t index, Operation operation,
                       const OperationError& error) {
    BoardOf(carrier, index)->SetOperationError(operation, error);
}

void ClearOperationError(Carrier carrier, uint32_t index, Operation operation) {
    BoardOf(carrier, index)->ClearOperationError(operation);
}

void SetBoardGone(Carrier carrier, uint32_t index, bool gone) {
    // Raised after the change and outside every lock, so that the callback sees the board as it
    // now is and may ask the driver about it.
    if (BoardOf(carrier, index)->SetGone(gone) && index < BoardCount(carrier)) {
        RaiseRefresh(carrier);
    }
}

void SetLockFaults(Carrier carrier, uint32_t index, uint32_t faults) {
    WithModule(carrier, index, [&](Module& m) { m.SetLockFaults(faults); });
}

void SetDriverBuffers(Carrier carrier, uint32_t index, bool driverBuffers) {
    BoardOf(carrier, index)->SetDriverBuffers(driverBuffers);
}

uint32_t OutstandingBuffers(Carrier carrier, uint32_t index) {
    return BoardOf(carrier, index)->OutstandingBuffers();
}

uint32_t OpenTransferCount(Carrier carrier, uint32_t index) {
    return BoardOf(carrier, index)->OpenTransfers();
}

// ------------------------------------------------------------------------------------------------
// Trace, configuration, model

std::vector<TraceEntry> Trace(Carrier carrier, uint32_t index) {
    return BoardOf(carrier, index)->Trace();
}

void ClearTrace(Carrier carrier, uint32_t index) {
    BoardOf(carrier, index)->ClearTrace();
}

std::vector<uint32_t> ReceivedCommandWords(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.CommandWords(); });
}

Configuration LastConfiguration(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.LastConfiguration(); });
}

void SetModel(Carrier carrier, uint32_t index, Model model) {
    WithModule(carrier, index, [&](Module& m) { m.SetModel(model); });
}

Model FittedModel(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.GetModel(); });
}

void SetSignal(Carrier carrier, uint32_t index, const Signal& signal) {
    WithModule(carrier, index, [&](Module& m) { m.SetSignal(signal); });
}

Signal GetSignal(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.GetSignal(); });
}

CaptureLayout ActiveCapture(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.Layout(); });
}

std::vector<uint32_t> MemoryWords(Carrier carrier, uint32_t index, uint32_t address,
                                  uint32_t count) {
    return WithModule(carrier, index, [&](Module& m) { return m.MemoryWords(address, count); });
}

void SetLeftoverWords(Carrier carrier, uint32_t index, uint32_t words) {
    WithModule(carrier, index, [&](Module& m) { m.SetLeftoverWords(words); });
}

SampleFormat ActiveSampleFormat(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.Format(); });
}

CaptureCount CaptureByteCount(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.Count(); });
}

void SetTraceLimit(Carrier carrier, uint32_t index, const RecordLimit& limit) {
    BoardOf(carrier, index)->SetTraceLimit(limit);
}

void SetCommandWordLimit(Carrier carrier, uint32_t index, const RecordLimit& limit) {
    WithModule(carrier, index, [&](Module& m) { m.SetCommandWordLimit(limit); });
}

// ------------------------------------------------------------------------------------------------
// Decoded settings

SamplingClock DecodedSamplingClock(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.DecodeSamplingClock(); });
}

void SetExternalClock(Carrier carrier, uint32_t index, double frequencyMHz) {
    WithModule(carrier, index, [&](Module& m) { m.SetExternalClock(frequencyMHz); });
}

Ad9510Settings DecodedAd9510(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.DecodeAd9510(); });
}

Cdcm7005Settings DecodedCdcm7005(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.DecodeCdcm7005(); });
}

DacState DecodedDac(Carrier carrier, uint32_t index) {
    return WithModule(carrier, index, [](Module& m) { return m.Dac(); });
}

void SetRyn586Timing(Carrier carrier, uint32_t index, const Ryn586Timing& timing) {
    WithModule(carrier, index, [&](Module& m) { m.SetRyn586Timing(timing); });
}

// ------------------------------------------------------------------------------------------------
// Driver board front end

void DriverBoard::ResetModule() {
    // Each DriverBoard call looks the board up again, so after a ResetWorld it reaches the new
    // board at the same carrier and index.
    BoardOf(m_carrier, m_index)->ResetModule();
}

void DriverBoard::ResetCarrier() {
    BoardOf(m_carrier, m_index)->ResetCarrier();
}

void DriverBoard::Read(Link link, void* buffer, uint32_t bytes, Operation operation) {
    // Read, Write and CancelLink always use channel 0.
    BoardOf(m_carrier, m_index)->Read(LinkId{link, 0}, buffer, bytes, operation);
}

void DriverBoard::Write(Link link, const void* buffer, uint32_t bytes, Operation operation) {
    BoardOf(m_carrier, m_index)->Write(LinkId{link, 0}, buffer, bytes, operation);
}

void DriverBoard::CancelLink(Link link, Operation operation) {
    BoardOf(m_carrier, m_index)->CancelLink(LinkId{link, 0}, operation);
}

void* DriverBoard::AllocateBuffer(uint32_t bytes, uint32_t* out) {
    // A buffer allocated before a ResetWorld lives in the retired board's m_buffers. Freeing it
    // afterwards reaches the new board, which raises kErrDriverParameter.
    return BoardOf(m_carrier, m_index)->AllocateBuffer(bytes, out);
}

void DriverBoard::FreeBuffer(void* buffer) {
    BoardOf(m_carrier, m_index)->FreeBuffer(buffer);
}

RynTransfer* DriverBoard::OpenTransfer(uint32_t kind, uint32_t channel, void* buffer,
                                       uint32_t bytes) {
    // As with buffers, a transfer handle opened before a ResetWorld is unknown to the new board,
    // so later reads, writes and closes raise kErrDriverParameter.
    return BoardOf(m_carrier, m_index)->OpenTransfer(kind, channel, buffer, bytes);
}

void DriverBoard::TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes) {
    BoardOf(m_carrier, m_index)->TransferRead(handle, offset, bytes);
}

void DriverBoard::TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes) {
    BoardOf(m_carrier, m_index)->TransferWrite(handle, offset, bytes);
}

void DriverBoard::CloseTransfer(RynTransfer* handle) {
    BoardOf(m_carrier, m_index)->CloseTransfer(handle);
}

void DriverBoard::Cancel(uint32_t kind, uint32_t channel) {
    BoardOf(m_carrier, m_index)->Cancel(kind, channel);
}

}  // namespace rynsim
