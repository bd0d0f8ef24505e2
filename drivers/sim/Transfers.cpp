// SPDX-License-Identifier: LGPL-2.1-or-later
// Driver buffers and block transfers of a PCI board: the QLK link and the high-speed channels.
#include "Board.h"
#include "RynExc.h"
#include "SimErrorCodes.h"

namespace rynsim::detail {

namespace {

constexpr const char* kRynSourceFile = "Transfers.cpp";

}  // namespace

// Scans kTransferKinds in order and returns the first row whose kind matches, or nullptr when none
// does; TransferLink turns that nullptr into kErrDriverParameter, and Cancel and OpenTransfer
// trace it first.
const TransferKind* FindTransferKind(uint32_t kind) {
    for (const TransferKind& row : kTransferKinds) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

// The reverse lookup: the kind of the first row carrying this link, or 0 when no row has it.
uint32_t TransferKindOf(Link link) {
    for (const TransferKind& row : kTransferKinds) {
        if (row.link == link) {
            return row.kind;
        }
    }
    return 0;
}

// Checks the kind first, so an unknown kind raises kErrDriverParameter whatever the channel. The
// channel must be below the row's channel count: with 4 channels, channel 3 passes and channel 4
// raises kErrHscChannel.
LinkId TransferLink(uint32_t kind, uint32_t channel) {
    const TransferKind* row = FindTransferKind(kind);
    if (row == nullptr) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    if (channel >= row->channels) {
        RYN_RAISE(ryn::kErrHscChannel);
    }
    return {row->link, channel};
}

// A handle is the address of the RynTransfer that m_transfers owns, used as its key. A handle
// never opened here, or already closed, raises kErrDriverParameter. Every caller in this file
// holds m_mutex.
RynTransfer& Board::FindTransfer(RynTransfer* handle) {
    const auto found = m_transfers.find(handle);
    if (found == m_transfers.end()) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return *found->second;
}

// The lock is released at the end of this block, so CancelLink runs without m_mutex held.
void Board::Cancel(uint32_t kind, uint32_t channel) {
    LinkId link;
    {
        Lock lock(m_mutex);
        CheckGone();
        // An unknown kind is still traced, on the comport link with the kind kept, before
        // TransferLink below raises; a known kind adds no trace here.
        if (FindTransferKind(kind) == nullptr) {
            TraceEntry entry = Traced(TraceKind::kCancel, {Link::kComport, channel});
            entry.transferKind = kind;
            AddTrace(std::move(entry));
        }
        link = TransferLink(kind, channel);
    }
    CancelLink(link, Operation::kCancel);
}

// Hands out a buffer only when driver buffers are on and bytes is above zero. In every other case
// it returns nullptr, and out gets 0 (bytes 0 with driver buffers on also reports 0). The buffer
// stays owned by m_buffers, keyed by its address, until FreeBuffer.
void* Board::AllocateBuffer(uint32_t bytes, uint32_t* out) {
    Lock lock(m_mutex);
    CheckGone();
    // An allocation that fails hands out nothing, whether or not it was to act first.
    if (const OperationError* error = TakeError(Operation::kAllocateBuffer)) {
        Raise(*error);
    }
    TraceEntry entry = Traced(TraceKind::kAllocateBuffer, {}, bytes);
    // Records whether this call really hands out a buffer.
    entry.driverBuffer = m_driverBuffers && bytes > 0;
    AddTrace(std::move(entry));
    if (out != nullptr) {
        *out = m_driverBuffers ? bytes : 0;
    }
    if (!m_driverBuffers || bytes == 0) {
        return nullptr;
    }
    // The array form of make_unique value-initialises, so the buffer starts zeroed.
    auto buffer = std::make_unique<uint8_t[]>(bytes);
    void* pointer = buffer.get();
    m_buffers.emplace(pointer, std::move(buffer));
    return pointer;
}

void Board::FreeBuffer(void* buffer) {
    Lock lock(m_mutex);
    CheckGone();
    // The injected error is taken before the work and raised only after the buffer is released. An
    // unknown pointer raises kErrDriverParameter first, and the injected error is then not raised.
    const std::optional<OperationError> error = InjectError(Operation::kFreeBuffer);
    AddTrace(Traced(TraceKind::kFreeBuffer));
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
    // Traced before it is checked, with the kind as given.
    const TransferKind* row = FindTransferKind(kind);
    // Before validation the kind may be unknown; its link is then traced as Link::kChannel.
    TraceEntry entry = Traced(TraceKind::kOpenTransfer,
                              {row != nullptr ? row->link : Link::kChannel, channel}, bytes);
    entry.transferKind = kind;
    AddTrace(std::move(entry));

    // Checks run in order: kind and channel, then buffer and size, then a duplicate open. A second
    // open of the same kind and channel raises kErrHscOpened even with another buffer. The buffer
    // is kept as a raw pointer, so it must outlive the transfer.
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

// The sum is taken in 64 bits so it cannot wrap. In a 4096-byte transfer, offset 4000 with 96
// bytes passes, and 97 bytes raises. Offset 0xFFFFFFF0 with 0x20 bytes gives 0x100000010 instead
// of wrapping to 0x10.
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
    // The held lock is passed on along with the link and the span's start.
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
    AddTrace(Traced(TraceKind::kCloseTransfer, TransferLink(transfer.kind, transfer.channel)));
    // Destroys the RynTransfer, so the handle is invalid from here on; the caller's buffer is left
    // alone.
    m_transfers.erase(handle);
    RaiseAfterEffect(error);
}

// Skips CheckGone, so the setting can change while the board is gone. It affects only later
// allocations; buffers already handed out stay in m_buffers.
void Board::SetDriverBuffers(bool driverBuffers) {
    Lock lock(m_mutex);
    m_driverBuffers = driverBuffers;
}

// Skips CheckGone as well; it counts buffers not yet freed.
uint32_t Board::OutstandingBuffers() {
    Lock lock(m_mutex);
    return static_cast<uint32_t>(m_buffers.size());
}

uint32_t Board::OpenTransfers() {
    Lock lock(m_mutex);
    return static_cast<uint32_t>(m_transfers.size());
}

}  // namespace rynsim::detail
