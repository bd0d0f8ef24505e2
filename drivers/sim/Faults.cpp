// SPDX-License-Identifier: LGPL-2.1-or-later
// Faults of a board: errors injected into its operations, the board that has gone, and the link
// faults (never answers, latency) that the link engine honours.
#include "Board.h"
#include "RynExc.h"
#include "SimErrorCodes.h"

namespace rynsim::detail {

namespace {

constexpr const char* kRynSourceFile = "Faults.cpp";

}  // namespace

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

bool Board::SetGone(bool gone) {
    Lock lock(m_mutex);
    const bool was = m_gone;
    m_gone = gone || m_retired;
    m_changed.notify_all();
    return m_gone != was;
}

}  // namespace rynsim::detail
