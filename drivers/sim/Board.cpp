// SPDX-License-Identifier: LGPL-2.1-or-later
// One simulated carrier board: its construction, module and carrier resets, board information,
// trace, and the set-up and inspection the world forwards to it.
#include "Board.h"

#include <cstdio>

namespace rynsim::detail {

// The module is built on the board's command port, the COM port link of a PCI board or the USB
// link of a USB one; SetInfoType may later replace the reported type.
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

TraceEntry Board::Traced(TraceKind kind, LinkId link, uint32_t bytes) {
    TraceEntry entry;
    entry.kind = kind;
    entry.link = link.link;
    entry.channel = link.channel;
    // Only transfer opens, transfer closes and cancels record a transfer kind; other entries keep
    // the default.
    if (kind == TraceKind::kOpenTransfer || kind == TraceKind::kCloseTransfer ||
        kind == TraceKind::kCancel) {
        entry.transferKind = TransferKindOf(link.link);
    }
    entry.bytes = bytes;
    return entry;
}

void Board::AddTrace(TraceEntry entry) {
    // With tracing off nothing is kept; a last of 0 keeps every entry, else only the newest: with
    // last 3 and three entries held, a fourth push drops the oldest.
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
    // A new limit applies at once to what is held: switching off clears, and a smaller last drops
    // the oldest entries.
    if (!limit.enabled) {
        m_trace.clear();
    }
    while (limit.last != 0 && m_trace.size() > limit.last) {
        m_trace.pop_front();
    }
}

// ------------------------------------------------------------------------------------------------
// Board operations

void Board::ResetModule() {
    Lock lock(m_mutex);
    CheckGone();
    // Injection comes first: an error raised at once leaves the call uncounted and untraced, while
    // one held back is thrown only after the counter, trace and reset.
    const std::optional<OperationError> error = InjectError(Operation::kResetModule);
    ++m_counters.resetModule;
    AddTrace(Traced(TraceKind::kResetModule, CommandPort()));
    m_module.Reset();
    // The reset changes the module's state, so blocked calls are woken to check their conditions
    // again.
    m_changed.notify_all();
    RaiseAfterEffect(error);
}

void Board::ResetCarrier() {
    Lock lock(m_mutex);
    CheckGone();
    const std::optional<OperationError> error = InjectError(Operation::kResetCarrier);
    ++m_counters.resetCarrier;
    // A carrier reset leaves the module alone; it is only counted and traced.
    AddTrace(Traced(TraceKind::kResetCarrier));
    RaiseAfterEffect(error);
}

RynBoardInfo Board::Info() {
    Lock lock(m_mutex);
    CheckGone();  // a board that has gone has no information to give either
    RynBoardInfo info{};
    info.nType = m_infoType;
    info.nIndex = m_index;
    // The serial follows the index: board 3 gets 0x5103; snprintf cuts the name to fit szName.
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
    // Retired as well as gone, so a later SetGone(false) cannot bring it back; waiters are woken
    // to fail with the gone error.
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

std::vector<TraceEntry> Board::Trace() {
    Lock lock(m_mutex);
    // A copy, oldest entry first, so the caller reads it without the lock.
    return {m_trace.begin(), m_trace.end()};
}

void Board::ClearTrace() {
    Lock lock(m_mutex);
    m_trace.clear();
}

}  // namespace rynsim::detail
