#include "Board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "RynExc.h"
#include "SimErrorCodes.h"

namespace rynsim::detail {

namespace {

constexpr const char* kRynSourceFile = "Board.cpp";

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

LinkId TransferLink(uint32_t kind, uint32_t channel) {
    if (kind == kRynTransferQlk) {
        if (channel != 0) {
            RYN_RAISE(ryn::kErrHscChannel);
        }
        return {Link::kQlk, 0};
    }
    if (kind == kRynTransferChannel) {
        if (channel >= kChannelCount) {
            RYN_RAISE(ryn::kErrHscChannel);
        }
        return {Link::kChannel, channel};
    }
    RYN_RAISE(ryn::kErrDriverParameter);
}

}  // namespace

Board::Board(Carrier carrier, uint32_t index)
    : m_carrier(carrier),
      m_index(index),
      m_infoType(carrier == Carrier::kPci ? kRynCarrierPci : kRynCarrierUsb),
      m_module(CommandPort().link) {}

Board::~Board() = default;

// ------------------------------------------------------------------------------------------------
// Helpers

LinkId Board::CommandPort() const {
    return {m_carrier == Carrier::kPci ? Link::kComport : Link::kUsb, 0};
}

void Board::CheckGone() const {
    if (m_gone) {
        RYN_RAISE(kErrBoardGone);
    }
}

const OperationError* Board::TakeError(Operation operation) {
    const auto found = m_errors.find(operation);
    if (found == m_errors.end()) {
        return nullptr;
    }
    InjectedError& injected = found->second;
    if (injected.skipLeft > 0) {
        --injected.skipLeft;
        return nullptr;
    }
    if (injected.countLeft == 0) {
        return nullptr;
    }
    if (injected.countLeft != kEveryCall) {
        --injected.countLeft;
    }
    return &injected.error;
}

void Board::Raise(const OperationError& error) const {
    RaiseRynError(error.code, kRynSourceFile, static_cast<uint32_t>(__LINE__),
                  error.text.empty() ? nullptr : error.text.c_str());
}

std::optional<OperationError> Board::InjectError(Operation operation) {
    const OperationError* error = TakeError(operation);
    if (error == nullptr) {
        return std::nullopt;
    }
    if (!error->actFirst) {
        Raise(*error);
    }
    return *error;  // a copy: the table may change while the operation waits unlocked
}

void Board::RaiseAfterEffect(const std::optional<OperationError>& error) const {
    if (error) {
        Raise(*error);
    }
}

void Board::AddTrace(TraceEntry entry) {
    if (!m_traceLimit.enabled) {
        return;
    }
    m_trace.push_back(std::move(entry));
    if (m_traceLimit.last != 0 && m_trace.size() > m_traceLimit.last) {
        m_trace.pop_front();
    }
}

void Board::SetTraceLimit(const RecordLimit& limit) {
    Lock lock(m_mutex);
    m_traceLimit = limit;
    if (!limit.enabled) {
        m_trace.clear();
    }
    while (limit.last != 0 && m_trace.size() > limit.last) {
        m_trace.pop_front();
    }
}

template <typename Ready>
void Board::Wait(Lock& lock, LinkState& state, uint32_t cancelCode, Ready ready,
                 const Clock::time_point* deadline) {
    if (deadline == nullptr && ready()) {
        return;
    }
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

void Board::SitOutSetup(Lock& lock, const LinkState& state) {
    if (state.fault.setupUs == 0) {
        return;
    }
    const auto setup = std::chrono::microseconds(state.fault.setupUs);
    lock.unlock();
    std::this_thread::sleep_for(setup);
    lock.lock();
}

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
    TraceEntry entry;
    entry.kind = TraceKind::kRead;
    entry.link = link.link;
    entry.channel = link.channel;
    entry.bytes = bytes;
    AddTrace(std::move(entry));

    const uint32_t cancelCode = ReadCancelCode(link.link);
    SitOutSetup(lock, state);
    SitOutLatency(lock, state, bytes, cancelCode);
    // A read delivers all its bytes at once or waits: waiting answers first, then the stream.
    const auto ready = [&] {
        if (state.fault.neverAnswers) {
            return false;
        }
        const uint64_t stream = m_module.StreamAvailable(link.link);
        return state.fifo.size() >= bytes || stream >= bytes - state.fifo.size();
    };
    Wait(lock, state, cancelCode, ready, nullptr);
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
    Wait(
        lock, state, cancelCode, [&] { return !state.fault.neverAnswers; }, nullptr);
    SitOutLatency(lock, state, bytes, cancelCode);

    TraceEntry entry;
    entry.kind = TraceKind::kWrite;
    entry.link = link.link;
    entry.channel = link.channel;
    entry.bytes = bytes;
    entry.data.assign(data, data + bytes);
    AddTrace(std::move(entry));

    if (link == CommandPort()) {
        m_module.Receive(data, bytes, [this](Link to) -> std::deque<uint8_t>& {
            return State({to, 0}).fifo;
        });
        m_changed.notify_all();
    }
}

RynTransfer& Board::FindTransfer(RynTransfer* handle) {
    const auto found = m_transfers.find(handle);
    if (found == m_transfers.end()) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return *found->second;
}

// ------------------------------------------------------------------------------------------------
// Board operations

void Board::ResetModule() {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kResetModule);
    ++m_counters.resetModule;
    TraceEntry entry;
    entry.kind = TraceKind::kResetModule;
    entry.link = CommandPort().link;
    AddTrace(std::move(entry));
    m_module.Reset();
    m_changed.notify_all();
    RaiseAfterEffect(error);
}

void Board::ResetCarrier() {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kResetCarrier);
    ++m_counters.resetCarrier;
    TraceEntry entry;
    entry.kind = TraceKind::kResetCarrier;
    AddTrace(std::move(entry));
    RaiseAfterEffect(error);
}

void Board::Read(LinkId link, void* buffer, uint32_t bytes, Operation operation) {
    Lock lock(m_mutex);
    CheckGone();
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
    TraceEntry entry;
    entry.kind = TraceKind::kCancel;
    entry.link = link.link;
    entry.channel = link.channel;
    if (link.link == Link::kQlk) {
        entry.transferKind = kRynTransferQlk;
    } else if (link.link == Link::kChannel) {
        entry.transferKind = kRynTransferChannel;
    }
    AddTrace(std::move(entry));
    const std::optional<OperationError> error = InjectError(operation);
    // Only a call blocked right now is cancelled; a cancel that finds nobody is forgotten.
    LinkState& state = State(link);
    if (state.waiters > 0) {
        ++state.cancels;
        m_changed.notify_all();
    }
    RaiseAfterEffect(error);
}

void Board::Cancel(uint32_t kind, uint32_t channel) {
    LinkId link;
    {
        Lock lock(m_mutex);
        CheckGone();
        if (kind != kRynTransferQlk && kind != kRynTransferChannel) {
            TraceEntry entry;
            entry.kind = TraceKind::kCancel;
            entry.transferKind = kind;
            entry.channel = channel;
            AddTrace(std::move(entry));
        }
        link = TransferLink(kind, channel);
    }
    CancelLink(link, Operation::kCancel);
}

void* Board::AllocateBuffer(uint32_t bytes, uint32_t* out) {
    Lock lock(m_mutex);
    CheckGone();
    // An allocation that fails hands out nothing, whether or not it was to act first.
    if (const OperationError* error = TakeError(Operation::kAllocateBuffer)) {
        Raise(*error);
    }
    TraceEntry entry;
    entry.kind = TraceKind::kAllocateBuffer;
    entry.bytes = bytes;
    entry.driverBuffer = m_driverBuffers && bytes > 0;
    AddTrace(std::move(entry));
    if (out != nullptr) {
        *out = m_driverBuffers ? bytes : 0;
    }
    if (!m_driverBuffers || bytes == 0) {
        return nullptr;
    }
    auto buffer = std::make_unique<uint8_t[]>(bytes);
    void* pointer = buffer.get();
    m_buffers.emplace(pointer, std::move(buffer));
    return pointer;
}

void Board::FreeBuffer(void* buffer) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kFreeBuffer);
    TraceEntry entry;
    entry.kind = TraceKind::kFreeBuffer;
    AddTrace(std::move(entry));
    // Refuses what it did not hand out, as a driver unlocking memory would.
    if (m_buffers.erase(buffer) == 0) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    RaiseAfterEffect(error);
}

RynTransfer* Board::OpenTransfer(uint32_t kind, uint32_t channel, void* buffer, uint32_t bytes) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kOpenTransfer);
    TraceEntry entry;
    entry.kind = TraceKind::kOpenTransfer;
    entry.transferKind = kind;
    entry.channel = channel;
    entry.bytes = bytes;
    entry.link = kind == kRynTransferQlk ? Link::kQlk : Link::kChannel;
    AddTrace(std::move(entry));

    const LinkId link = TransferLink(kind, channel);
    if (buffer == nullptr || bytes == 0) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    for (const auto& [handle, open] : m_transfers) {
        if (open->kind == kind && open->channel == channel) {
            RYN_RAISE(ryn::kErrHscOpened);
        }
    }
    auto transfer = std::make_unique<RynTransfer>();
    transfer->kind = kind;
    transfer->channel = link.channel;
    transfer->buffer = static_cast<uint8_t*>(buffer);
    transfer->bytes = bytes;
    RynTransfer* handle = transfer.get();
    m_transfers.emplace(handle, std::move(transfer));
    RaiseAfterEffect(error);
    return handle;
}

Board::TransferSpan Board::SpanOf(RynTransfer* handle, uint32_t offset, uint32_t bytes) {
    RynTransfer& transfer = FindTransfer(handle);
    if (static_cast<uint64_t>(offset) + bytes > transfer.bytes) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return {TransferLink(transfer.kind, transfer.channel), transfer.buffer + offset};
}

void Board::TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kTransferRead);
    const TransferSpan span = SpanOf(handle, offset, bytes);
    ReadLocked(lock, span.link, span.data, bytes);
    RaiseAfterEffect(error);
}

void Board::TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kTransferWrite);
    const TransferSpan span = SpanOf(handle, offset, bytes);
    WriteLocked(lock, span.link, span.data, bytes);
    RaiseAfterEffect(error);
}

void Board::CloseTransfer(RynTransfer* handle) {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kCloseTransfer);
    const RynTransfer& transfer = FindTransfer(handle);
    TraceEntry entry;
    entry.kind = TraceKind::kCloseTransfer;
    entry.transferKind = transfer.kind;
    entry.channel = transfer.channel;
    entry.link = transfer.kind == kRynTransferQlk ? Link::kQlk : Link::kChannel;
    AddTrace(std::move(entry));
    m_transfers.erase(handle);
    RaiseAfterEffect(error);
}

RynBoardInfo Board::Info() {
    Lock lock(m_mutex);
    RynBoardInfo info{};
    info.nType = m_infoType;
    info.nIndex = m_index;
    info.nSerial = 0x5100 + m_index;
    info.nFirmware = 0x0100;
    std::snprintf(info.szName, sizeof info.szName, "Simulated %s carrier %u",
                  m_carrier == Carrier::kPci ? "PCI" : "USB", m_index);
    return info;
}

// ------------------------------------------------------------------------------------------------
// Set-up and inspection

void Board::Retire() {
    Lock lock(m_mutex);
    m_gone = true;
    m_retired = true;
    m_changed.notify_all();
}

BoardCounters Board::Counters() {
    Lock lock(m_mutex);
    return m_counters;
}

void Board::SetInfoType(uint32_t type) {
    Lock lock(m_mutex);
    m_infoType = type;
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

bool Board::WaitUntilBlocked(LinkId link, std::chrono::milliseconds timeout) {
    Lock lock(m_mutex);
    LinkState& state = State(link);
    return m_changed.wait_for(lock, timeout, [&] { return state.waiters > 0; });
}

void Board::SetLinkFault(LinkId link, const LinkFault& fault) {
    Lock lock(m_mutex);
    State(link).fault = fault;
    m_changed.notify_all();
}

void Board::SetOperationError(Operation operation, const OperationError& error) {
    Lock lock(m_mutex);
    m_errors[operation] = InjectedError{error, error.skip, error.count};
}

void Board::ClearOperationError(Operation operation) {
    Lock lock(m_mutex);
    m_errors.erase(operation);
}

void Board::SetGone(bool gone) {
    Lock lock(m_mutex);
    m_gone = gone || m_retired;
    m_changed.notify_all();
}

void Board::SetDriverBuffers(bool driverBuffers) {
    Lock lock(m_mutex);
    m_driverBuffers = driverBuffers;
}

uint32_t Board::OutstandingBuffers() {
    Lock lock(m_mutex);
    return static_cast<uint32_t>(m_buffers.size());
}

uint32_t Board::OpenTransfers() {
    Lock lock(m_mutex);
    return static_cast<uint32_t>(m_transfers.size());
}

std::vector<TraceEntry> Board::Trace() {
    Lock lock(m_mutex);
    return {m_trace.begin(), m_trace.end()};
}

void Board::ClearTrace() {
    Lock lock(m_mutex);
    m_trace.clear();
}

}  // namespace rynsim::detail
