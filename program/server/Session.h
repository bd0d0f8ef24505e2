// SPDX-License-Identifier: GPL-3.0-or-later
// One client process's driver open on ryn-server: the boards it owns, the transfers and driver
// buffers it opened there, the calls it has in flight, and the notices waiting for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "LocalCarrier.h"
#include "RynBoard.h"

namespace grpc {
class ServerContext;
}

namespace rynserver {

struct BoardRef {
    IRynBoard* pci = nullptr;
    IRynUsbBoard* usb = nullptr;
};

struct ServerTransfer {
    uint32_t index = 0;
    uint32_t kind = 0;
    uint32_t channel = 0;
    RynTransfer* handle = nullptr;
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    std::unique_ptr<uint8_t[]> owned;  // the server's own buffer, when no driver buffer was given
    size_t ownedBytes = 0;
};

struct DriverBuffer {
    uint32_t index = 0;
    void* address = nullptr;
    uint32_t bytes = 0;
};

struct SessionNotice {
    bool refresh = true;
    uint32_t status = 0;
};

class Session {
public:
    Session(std::string id, LocalCarrier& carrier, std::string peer)
        : m_strId(std::move(id)), m_rCarrier(carrier), m_strPeer(std::move(peer)) {}

    const std::string& Id() const { return m_strId; }
    LocalCarrier& Carrier() const { return m_rCarrier; }
    const std::string& Peer() const { return m_strPeer; }

    std::mutex mutex;  // guards everything below
    std::map<uint32_t, BoardRef> boards;
    std::map<uint64_t, ServerTransfer> transfers;
    std::map<uint64_t, DriverBuffer> buffers;
    uint64_t nextHandle = 1;
    // The buffer of the last closed transfer, for the next: transfers come one after another,
    // and fresh memory for each costs a page fault per page.
    std::unique_ptr<uint8_t[]> spare;
    size_t spareBytes = 0;
    bool ended = false;
    std::deque<SessionNotice> notices;
    std::condition_variable changed;  // a notice or the end
    // The session's open exchange streams, which wait for their next call between calls: the
    // session's end cancels them, so that none outlives it.
    std::set<grpc::ServerContext*> exchanges;

    std::atomic<int> inFlight{0};

private:
    const std::string m_strId;
    LocalCarrier& m_rCarrier;
    const std::string m_strPeer;
};

// Counts a call in flight for the session's end, which waits for them.
class InFlight {
public:
    explicit InFlight(Session& session) : m_rSession(session) { ++m_rSession.inFlight; }
    ~InFlight() { --m_rSession.inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    Session& m_rSession;
};

}  // namespace rynserver
