// SPDX-License-Identifier: LGPL-2.1-or-later
// The links of a board: reads that wait for their bytes, writes that a fault holds, latencies,
// cancels that end only the calls blocked at that moment, and the FIFOs tests fill and inspect.
#include <algorithm>
#include <thread>

#include "Board.h"
#include "RynExc.h"
#include "SimErrorCodes.h"

namespace rynsim::detail {

namespace {

constexpr const char* kRynSourceFile = "Links.cpp";

// Command-port and USB reads each have their own cancel code; every other link, the high-speed
// channels among them, falls to the shared high-speed code.
uint32_t ReadCancelCode(Link link) {
    switch (link) {
        case Link::kComport:
            return ryn::kErrComportReadCancelled;
        case Link::kUsb:
            return kErrUsbCancelled;
        default:
            return ryn::kErrHscCancelled;
    }
}

uint32_t WriteCancelCode(Link link) {
    switch (link) {
        case Link::kComport:
            return ryn::kErrComportWriteCancelled;
        case Link::kUsb:
            return kErrUsbCancelled;
        default:
            return ryn::kErrHscCancelled;
    }
}

}  // namespace

// Waits under the board mutex. With no deadline, a condition that already holds returns at once.
// With a deadline, the condition is never checked and the wait ends only at the deadline, on a
// cancel or when the board is gone. A gone board is raised before a cancel.
template <typename Ready>
void Board::Wait(Lock& lock, LinkState& state, uint32_t cancelCode, Ready ready,
                 const Clock::time_point* deadline) {
    if (deadline == nullptr && ready()) {
        return;
    }
    // The cancel count is read at entry, so only a CancelLink that arrives while this call waits
    // ends it; earlier cancels have no effect.
    const uint64_t cancels = state.cancels;
    const auto interrupted = [&] { return m_gone || state.cancels != cancels; };
    ++state.waiters;
    m_changed.notify_all();  // for WaitUntilBlocked
    if (deadline != nullptr) {
        m_changed.wait_until(lock, *deadline, interrupted);
    } else {
        m_changed.wait(lock, [&] { return interrupted() || ready(); });
    }
    --state.waiters;
    CheckGone();
    if (state.cancels != cancels) {
        RYN_RAISE(cancelCode);
    }
}

// The mutex is released for the sleep so other calls can run. The waiter count is not raised, so a
// cancel during setup finds nobody and is dropped.
void Board::SitOutSetup(Lock& lock, const LinkState& state) {
    if (state.fault.setupUs == 0) {
        return;
    }
    const auto setup = std::chrono::microseconds(state.fault.setupUs);
    lock.unlock();
    std::this_thread::sleep_for(setup);
    lock.lock();
}

// The delay is bytes times the per-byte latency. For example, 100 bytes at 5 us give a deadline
// 500 us ahead. Unlike setup, a cancel or a gone board cuts it short.
void Board::SitOutLatency(Lock& lock, LinkState& state, uint32_t bytes, uint32_t cancelCode) {
    if (state.fault.latencyUsPerByte == 0 || bytes == 0) {
        return;
    }
    const auto deadline = Clock::now() + std::chrono::microseconds(static_cast<uint64_t>(bytes) *
                                                                   state.fault.latencyUsPerByte);
    Wait(
        lock, state, cancelCode, [] { return false; }, &deadline);
}

void Board::ReadLocked(Lock& lock, LinkId link, uint8_t* out, uint32_t bytes) {
    LinkState& state = State(link);
    AddTrace(Traced(TraceKind::kRead, link, bytes));

    const uint32_t cancelCode = ReadCancelCode(link.link);
    SitOutSetup(lock, state);
    SitOutLatency(lock, state, bytes, cancelCode);
    // A read delivers all its bytes at once or waits: waiting answers first, then the stream.
    const auto ready = [&] {
        if (state.fault.neverAnswers) {
            return false;
        }
        const uint64_t stream = m_module.StreamAvailable(link.link);
        // The subtraction is only evaluated when the FIFO holds fewer than bytes. For example,
        // with a FIFO of 3, a read of 10 and a stream of 7, the read is ready.
        return state.fifo.size() >= bytes || stream >= bytes - state.fifo.size();
    };
    Wait(lock, state, cancelCode, ready, nullptr);
    // The FIFO bytes are consumed first, and the module stream supplies the rest, in that order.
    const size_t fromFifo = std::min<size_t>(bytes, state.fifo.size());
    std::copy_n(state.fifo.begin(), fromFifo, out);
    state.fifo.erase(state.fifo.begin(),
                     state.fifo.begin() + static_cast<std::ptrdiff_t>(fromFifo));
    if (fromFifo < bytes) {
        m_module.TakeStream(link.link, out + fromFifo, bytes - fromFifo);
    }
}

void Board::WriteLocked(Lock& lock, LinkId link, const uint8_t* data, uint32_t bytes) {
    LinkState& state = State(link);
    const uint32_t cancelCode = WriteCancelCode(link.link);
    SitOutSetup(lock, state);
    // The write stays held while the link never answers. SetLinkFault notifies, so clearing the
    // fault releases it; a cancel or a gone board also ends it.
    Wait(
        lock, state, cancelCode, [&] { return !state.fault.neverAnswers; }, nullptr);
    SitOutLatency(lock, state, bytes, cancelCode);

    if (m_traceLimit.enabled) {
        TraceEntry entry = Traced(TraceKind::kWrite, link, bytes);
        entry.data.assign(data, data + bytes);
        AddTrace(std::move(entry));
    }

    // Only bytes written to the command port reach the module. Its replies are appended to the
    // channel-0 FIFO of the link it names, and the notify wakes reads waiting on them.
    if (link == CommandPort()) {
        m_module.Receive(data, bytes, [this](Link to) -> std::deque<uint8_t>& {
            return State({to, 0}).fifo;
        });
        m_changed.notify_all();
    }
}

void Board::Read(LinkId link, void* buffer, uint32_t bytes, Operation operation) {
    Lock lock(m_mutex);
    CheckGone();
    // An injected error without actFirst is raised here, before the parameter check. With
    // actFirst, the read completes and the error is raised afterwards.
    const std::optional<OperationError> error = InjectError(operation);
    if (buffer == nullptr && bytes != 0) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    ReadLocked(lock, link, static_cast<uint8_t*>(buffer), bytes);
    RaiseAfterEffect(error);
}

void Board::Write(LinkId link, const void* buffer, uint32_t bytes, Operation operation) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(operation);
    if (buffer == nullptr && bytes != 0) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    WriteLocked(lock, link, static_cast<const uint8_t*>(buffer), bytes);
    RaiseAfterEffect(error);
}

void Board::CancelLink(LinkId link, Operation operation) {
    Lock lock(m_mutex);
    CheckGone();
    AddTrace(Traced(TraceKind::kCancel, link));
    const std::optional<OperationError> error = InjectError(operation);
    // Only a call blocked right now is cancelled; a cancel that finds nobody is forgotten.
    LinkState& state = State(link);
    // Raising the count wakes every call blocked on this link at this moment.
    if (state.waiters > 0) {
        ++state.cancels;
        m_changed.notify_all();
    }
    RaiseAfterEffect(error);
}

void Board::Queue(LinkId link, const std::vector<uint8_t>& bytes) {
    Lock lock(m_mutex);
    std::deque<uint8_t>& fifo = State(link).fifo;
    fifo.insert(fifo.end(), bytes.begin(), bytes.end());
    m_changed.notify_all();
}

size_t Board::Pending(LinkId link) {
    Lock lock(m_mutex);
    return State(link).fifo.size();
}

uint32_t Board::Blocked(LinkId link) {
    Lock lock(m_mutex);
    return State(link).waiters;
}

// Returns false if no call blocked on the link within the timeout.
bool Board::WaitUntilBlocked(LinkId link, std::chrono::milliseconds timeout) {
    Lock lock(m_mutex);
    LinkState& state = State(link);
    return m_changed.wait_for(lock, timeout, [&] { return state.waiters > 0; });
}

}  // namespace rynsim::detail
