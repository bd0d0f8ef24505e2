// SPDX-License-Identifier: LGPL-2.1-or-later
// One simulated carrier board: its links with their FIFOs, blocking and cancels, its faults, its
// trace, its driver buffers and block transfers, and the module fitted on it. Every call runs
// under the board's lock; blocked calls wait on its condition variable, so a cancel, a write that
// brings an answer or a fault switched off wakes them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "LinkId.h"
#include "Module.h"
#include "RynBoard.h"
#include "RynSim.h"

// An open block transfer; the handle the PCI board object hands out.
struct RynTransfer {
    uint32_t kind = 0;
    uint32_t channel = 0;
    uint8_t* buffer = nullptr;
    uint32_t bytes = 0;
};

namespace rynsim::detail {

// The transfer kinds of a PCI board and the links they move data on.
struct TransferKind {
    uint32_t kind;
    Link link;
    uint32_t channels;  // valid channel numbers: 0 .. channels-1
};
inline constexpr TransferKind kTransferKinds[] = {
    {kRynTransferQlk, Link::kQlk, 1},
    {kRynTransferChannel, Link::kChannel, kChannelCount},
};
// The row of a kind (null for a kind the board does not know) and the kind of a link (0 for the
// command ports).
const TransferKind* FindTransferKind(uint32_t kind);
uint32_t TransferKindOf(Link link);
// The link of a transfer; refuses an unknown kind or a channel the kind does not have.
LinkId TransferLink(uint32_t kind, uint32_t channel);

class Board {
public:
    Board(Carrier carrier, uint32_t index);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Board operations of the driver front ends.
    void ResetModule();
    void ResetCarrier();
    void Read(LinkId link, void* buffer, uint32_t bytes, Operation operation);
    void Write(LinkId link, const void* buffer, uint32_t bytes, Operation operation);
    void CancelLink(LinkId link, Operation operation);
    void* AllocateBuffer(uint32_t bytes, uint32_t* out);
    void FreeBuffer(void* buffer);
    RynTransfer* OpenTransfer(uint32_t kind, uint32_t channel, void* buffer, uint32_t bytes);
    void TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void CloseTransfer(RynTransfer* handle);
    void Cancel(uint32_t kind, uint32_t channel);
    RynBoardInfo Info();

    // Runs f(module) under the board's lock, for the settings and inspection of the module, and
    // wakes blocked calls afterwards: a setting may be what they wait for.
    template <typename F>
    auto WithModule(F&& f) {
        Lock lock(m_mutex);
        struct Wake {
            std::condition_variable& changed;
            ~Wake() { changed.notify_all(); }
        } wake{m_changed};
        return f(m_module);
    }

    // Set-up and inspection for the world and the tests.
    void Retire();
    BoardCounters Counters();
    void SetInfoType(uint32_t type);
    void Queue(LinkId link, const std::vector<uint8_t>& bytes);
    size_t Pending(LinkId link);
    uint32_t Blocked(LinkId link);
    bool WaitUntilBlocked(LinkId link, std::chrono::milliseconds timeout);
    void SetLinkFault(LinkId link, const LinkFault& fault);
    void SetOperationError(Operation operation, const OperationError& error);
    void ClearOperationError(Operation operation);
    // Whether the board's state changed (a retired board stays gone).
    bool SetGone(bool gone);
    void SetDriverBuffers(bool driverBuffers);
    uint32_t OutstandingBuffers();
    uint32_t OpenTransfers();
    std::vector<TraceEntry> Trace();
    void ClearTrace();
    void SetTraceLimit(const RecordLimit& limit);

private:
    using Lock = std::unique_lock<std::mutex>;
    using Clock = std::chrono::steady_clock;

    struct LinkState {
        std::deque<uint8_t> fifo;
        LinkFault fault;
        uint32_t waiters = 0;
        uint64_t cancels = 0;  // counts only cancels that found a waiter
    };
    struct InjectedError {
        OperationError error;
        uint32_t skipLeft = 0;
        uint32_t countLeft = 0;
    };

    LinkId CommandPort() const;
    LinkState& State(LinkId link) { return m_links[link]; }
    void CheckGone() const;
    // The injected error this call must throw, if any.
    const OperationError* TakeError(Operation operation);
    [[noreturn]] void Raise(const OperationError& error) const;
    // The error injected into this call, if any: raised at once, or returned to be raised by
    // RaiseAfterEffect when the operation is to take effect first.
    std::optional<OperationError> InjectError(Operation operation);
    // Link and bytes of an open transfer that a read or write at offset may use; refuses a range
    // beyond the transfer's buffer.
    struct TransferSpan {
        LinkId link;
        uint8_t* data;
    };
    TransferSpan SpanOf(RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void RaiseAfterEffect(const std::optional<OperationError>& error) const;
    void AddTrace(TraceEntry entry);
    // A trace entry of a call on a link (the transfer kind of a transfer call or a cancel filled in
    // from the link).
    static TraceEntry Traced(TraceKind kind, LinkId link = {}, uint32_t bytes = 0);

    // Waits, counted as blocked on the link, until ready() holds or the deadline passes; throws
    // cancelCode when the link is cancelled meanwhile and the gone error when the board goes.
    template <typename Ready>
    void Wait(Lock& lock, LinkState& state, uint32_t cancelCode, Ready ready,
              const Clock::time_point* deadline);
    void SitOutSetup(Lock& lock, const LinkState& state);
    void SitOutLatency(Lock& lock, LinkState& state, uint32_t bytes, uint32_t cancelCode);
    void ReadLocked(Lock& lock, LinkId link, uint8_t* out, uint32_t bytes);
    void WriteLocked(Lock& lock, LinkId link, const uint8_t* data, uint32_t bytes);
    RynTransfer& FindTransfer(RynTransfer* handle);

    const Carrier m_carrier;
    const uint32_t m_index;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gone = false;
    bool m_retired = false;
    BoardCounters m_counters;
    uint32_t m_infoType;
    std::map<LinkId, LinkState> m_links;
    std::map<Operation, InjectedError> m_errors;
    bool m_driverBuffers = false;
    std::map<void*, std::unique_ptr<uint8_t[]>> m_buffers;
    std::map<RynTransfer*, std::unique_ptr<RynTransfer>> m_transfers;
    std::deque<TraceEntry> m_trace;
    RecordLimit m_traceLimit;
    Module m_module;
};

}  // namespace rynsim::detail
