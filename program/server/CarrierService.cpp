// SPDX-License-Identifier: GPL-3.0-or-later
#include "CarrierService.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "BoardOperations.h"
#include "RemoteLimits.h"
#include "RynErrorCodes.h"
#include "TokenFile.h"

namespace rynserver {

namespace {

constexpr const char* kRynSourceFile = "CarrierService.cpp";
// How long the end of a session cancels the calls its boards have in flight before it gives up
// on them (and keeps their driver open rather than pull it away under them).
constexpr auto kCancelPatience = std::chrono::seconds(5);
// Notices a session keeps for a client that does not take them; beyond, the oldest go.
constexpr size_t kMaxWaitingNotices = 4096;

using namespace ryn::remote;

// Fills 16 bytes from getrandom and spells them as 32 lowercase hex characters, high nibble first.
// The loop repeats until every byte is filled, because a call may return fewer bytes; a negative
// result adds nothing.
std::string NewSessionId() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

// "ipv4:127.0.0.1:40000" -> "127.0.0.1:40000"; "ipv6:%5B::1%5D:40000" -> "[::1]:40000".
std::string PeerAddress(const std::string& peer) {
    // Drops everything up to the first colon. With no colon, find returns npos, npos + 1 wraps to
    // 0, and the whole string is kept. Then each "%5B" or "%5D" (three characters) becomes its
    // bracket.
    std::string address = peer.substr(peer.find(':') + 1);
    for (const auto& [from, to] : {std::pair{"%5B", "["}, std::pair{"%5D", "]"}}) {
        for (size_t at; (at = address.find(from)) != std::string::npos;) {
            address.replace(at, 3, to);
        }
    }
    return address;
}

// Both refusals and an unknown session answer UNAUTHENTICATED, so the client sees the reason only
// in the message.
grpc::Status Refused(const char* why) {
    return {grpc::StatusCode::UNAUTHENTICATED, std::string("refused: ") + why};
}

grpc::Status UnknownSession() {
    return {grpc::StatusCode::UNAUTHENTICATED, "no such session (the server ended it)"};
}

}  // namespace

CarrierService::CarrierService(std::string tokenFile, Log log)
    : m_strTokenFile(std::move(tokenFile)), m_fnLog(std::move(log)) {
    // A carrier whose driver failed to load is logged, but it still gets its notify hook, so the
    // service runs with whichever carriers did load.
    for (LocalCarrier* carrier : {&m_pci, &m_usb}) {
        if (carrier->LoadFailure()) {
            m_fnLog(std::string("ryn-server: ") + carrier->Name() +
                    " carrier driver: " + carrier->LoadFailure()->szText);
        }
        // Every session of the carrier gets the notice: it concerns the carrier's boards, which
        // any of them may open.
        carrier->SetNotify([this, carrier](bool refresh, uint32_t status) {
            // Takes the sessions' lock and then each session's lock, the same order OpenBoard and
            // End use. When a session's queue already holds kMaxWaitingNotices, the oldest notice
            // is dropped before the new one is pushed, so a client that never watches costs
            // bounded memory.
            std::lock_guard lock(m_csSessions);
            for (const auto& [id, session] : m_sessions) {
                if (&session->Carrier() == carrier) {
                    std::lock_guard sessionLock(session->mutex);
                    if (session->notices.size() == kMaxWaitingNotices) {
                        session->notices.pop_front();
                    }
                    session->notices.push_back({refresh, status});
                    session->changed.notify_all();
                }
            }
        });
    }
}

CarrierService::~CarrierService() {
    // EndAll also sets m_bStopping, so an Open racing with destruction closes its driver instead
    // of adding a session.
    EndAll("server stopped");
    // Before the sessions' map and lock go: a session whose calls never ended keeps its driver
    // open, and the driver could still call.
    m_pci.StopNotifications();
    m_usb.StopNotifications();
}

LocalCarrier& CarrierService::CarrierOf(Carrier carrier) {
    // Any value other than CARRIER_USB, unknown ones included, selects the PCI carrier.
    return carrier == CARRIER_USB ? m_usb : m_pci;
}

grpc::Status CarrierService::Open(grpc::ServerContext* context, const OpenRequest* request,
                                  OpenReply* reply) {
    const std::string peer = PeerAddress(context->peer());
    // Read at every open: a token replaced in the file refuses every client that still has the
    // old one.
    std::string expected;
    try {
        // Any failure to read the token file refuses the client with a generic message; only the
        // log shows the cause.
        expected = ReadTokenFile(m_strTokenFile);
    } catch (const std::exception& error) {
        m_fnLog("ryn-server: client " + peer + " refused: " + error.what());
        return Refused("the server has no usable token");
    }
    if (request->token().empty()) {
        m_fnLog("ryn-server: client " + peer + " refused: no token");
        return Refused("no token");
    }
    if (!SameToken(request->token(), expected)) {
        m_fnLog("ryn-server: client " + peer + " refused: wrong token");
        return Refused("wrong token");
    }
    LocalCarrier& carrier = CarrierOf(request->carrier());
    // A carrier whose driver never loaded answers FAILED_PRECONDITION with the load error's text.
    if (carrier.LoadFailure()) {
        return {grpc::StatusCode::FAILED_PRECONDITION, carrier.LoadFailure()->szText};
    }
    // Outside the sessions' lock: a driver's open may wait (for a module another program holds).
    const int result = carrier.Open();
    reply->set_result(result);
    // A nonzero driver result goes back in the reply with an OK status and no session, so the
    // client sees the driver's own code.
    if (result != 0) {
        return grpc::Status::OK;
    }
    auto session = std::make_shared<Session>(NewSessionId(), carrier, peer);
    bool added = false;
    {
        std::lock_guard lock(m_csSessions);
        // Checked under the same lock EndAll uses to set m_bStopping, so no session is added after
        // EndAll has copied the map; the driver opened above is closed again.
        if (!m_bStopping) {
            m_sessions[session->Id()] = session;
            added = true;
        }
    }
    if (!added) {
        carrier.Close();
        return {grpc::StatusCode::UNAVAILABLE, "the server is shutting down"};
    }
    reply->set_session(session->Id());
    m_fnLog("ryn-server: client " + peer + " connected to the " + carrier.Name() + " carrier");
    return grpc::Status::OK;
}

std::shared_ptr<Session> CarrierService::Find(const std::string& id) {
    std::lock_guard lock(m_csSessions);
    const auto found = m_sessions.find(id);
    return found != m_sessions.end() ? found->second : nullptr;
}

void CarrierService::End(const std::shared_ptr<Session>& session, const std::string& reason) {
    {
        // Erased from the map first, so later calls no longer Find it. The ended flag makes a
        // second End, for example Watch and CLOSE_DRIVER racing, return at once. The notify wakes
        // Watch so it returns.
        std::lock_guard lock(m_csSessions);
        m_sessions.erase(session->Id());
    }
    {
        std::lock_guard lock(session->mutex);
        if (session->ended) {
            return;
        }
        session->ended = true;
    }
    session->changed.notify_all();
    // Cancels are repeated every 5 ms, for at most kCancelPatience, until no call is counted in
    // flight; for example, a read blocked in the driver should return once its link is cancelled.
    const auto giveUp = std::chrono::steady_clock::now() + kCancelPatience;
    while (session->inFlight > 0 && std::chrono::steady_clock::now() < giveUp) {
        CancelEverything(*session);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only now: a call that the cancels above ended still sends its answer on its stream.
    {
        std::lock_guard lock(session->mutex);
        for (grpc::ServerContext* exchange : session->exchanges) {
            exchange->TryCancel();
        }
    }
    // If calls still remain, the session keeps its transfers, buffers, board ownerships and open
    // driver rather than having them freed under a running call.
    if (session->inFlight > 0) {
        m_fnLog("ryn-server: client " + session->Peer() + ": calls in flight did not end");
        return;
    }
    // What the client left open would refuse the next client's transfers on the same links.
    {
        std::lock_guard lock(session->mutex);
        // Each leftover transfer is closed and each driver buffer freed, with failures ignored,
        // before the boards are forgotten.
        for (auto& [id, transfer] : session->transfers) {
            try {
                session->boards[transfer.index].pci->CloseTransfer(transfer.handle);
            } catch (...) {
            }
        }
        session->transfers.clear();
        for (auto& [id, buffer] : session->buffers) {
            try {
                session->boards[buffer.index].pci->FreeBuffer(buffer.address);
            } catch (...) {
            }
        }
        session->buffers.clear();
        session->boards.clear();
    }
    // Neither under the session's lock: the sessions' lock is taken before a session's (board
    // opens, notices), and the last close waits for a notice being delivered.
    {
        std::lock_guard sessionsLock(m_csSessions);
        // Drops every board ownership this session held, so other sessions can open those boards.
        std::erase_if(m_owners, [&](const auto& owner) { return owner.second == session; });
    }
    session->Carrier().Close();
    m_fnLog("ryn-server: client " + session->Peer() + " " + reason);
}

void CarrierService::EndAll(const std::string& reason) {
    std::map<std::string, std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(m_csSessions);
        m_bStopping = true;
        // The map is copied so that End, which takes m_csSessions itself, runs without the lock
        // held.
        sessions = m_sessions;
    }
    for (const auto& [id, session] : sessions) {
        End(session, reason);
    }
}

void CarrierService::OpenBoard(const std::shared_ptr<Session>& session, uint32_t index,
                               Reply& reply) {
    LocalCarrier& carrier = session->Carrier();
    // The sessions' lock is held through the driver open, so two sessions cannot both take the
    // same board. A board owned by another session is refused: the reply names the owner's peer
    // address and leaves result unset. The owner may open it again. A failed open also leaves
    // result unset.
    std::lock_guard lock(m_csSessions);
    const auto key = std::pair{carrier.Kind(), index};
    if (const auto owner = m_owners.find(key);
        owner != m_owners.end() && owner->second != session) {
        reply.set_owner(owner->second->Peer());
        return;
    }
    BoardRef ref;
    if (carrier.Kind() == CarrierKind::kPci) {
        ref.pci = carrier.OpenPciBoard(index);
    } else {
        ref.usb = carrier.OpenUsbBoard(index);
    }
    if (ref.pci == nullptr && ref.usb == nullptr) {
        return;
    }
    m_owners[key] = session;
    std::lock_guard sessionLock(session->mutex);
    session->boards[index] = ref;
    reply.set_result(1);
}

grpc::Status CarrierService::Unary(grpc::ServerContext*, const Call* call, Reply* reply) {
    const std::shared_ptr<Session> session = Find(call->session());
    if (!session) {
        return UnknownSession();
    }
    // CLOSE_DRIVER and OPEN_BOARD are handled here and never reach RunOperation. Every other
    // operation takes the call's data as its written bytes; a read made this way returns no data,
    // and its buffer is freed with unused.
    if (call->operation() == CLOSE_DRIVER) {
        End(session, "closed the " + std::string(session->Carrier().Name()) + " carrier");
        return grpc::Status::OK;
    }
    if (call->operation() == OPEN_BOARD) {
        OpenBoard(session, call->index(), *reply);
        return grpc::Status::OK;
    }
    InFlight counted(*session);
    ReadResult unused;
    RunOperation(*session, *call, call->data(), unused, *reply);
    return grpc::Status::OK;
}

grpc::Status CarrierService::Exchange(grpc::ServerContext* context,
                                      grpc::ServerReaderWriter<Reply, Call>* stream) {
    Call call;
    // The first message decides the session; a stream that closes before sending one ends with OK.
    if (!stream->Read(&call)) {
        return grpc::Status::OK;
    }
    const std::shared_ptr<Session> session = Find(call.session());
    if (!session) {
        return UnknownSession();
    }
    {
        // Registered under the session's lock after checking ended, so End's TryCancel loop
        // reaches every stream that began before End set ended.
        std::lock_guard lock(session->mutex);
        if (session->ended) {
            return UnknownSession();
        }
        session->exchanges.insert(context);
    }
    grpc::Status status = grpc::Status::OK;
    Reply reply;
    do {
        if (call.session() != session->Id()) {
            status = {grpc::StatusCode::INVALID_ARGUMENT, "one stream carries one session"};
            break;
        }
        reply.Clear();
        // Only reads and writes may travel on a stream. Any other operation gets an error reply,
        // and the stream goes on with the next message.
        switch (call.operation()) {
            case COMPORT_READ:
            case USB_READ:
            case TRANSFER_READ:
            case COMPORT_WRITE:
            case USB_WRITE:
            case TRANSFER_WRITE:
                break;
            default:
                Fill(*reply.mutable_error(),
                     MakeRynError(ryn::kErrDriverParameter, kRynSourceFile, __LINE__));
        }
        const bool isRead = call.operation() == COMPORT_READ || call.operation() == USB_READ ||
                            call.operation() == TRANSFER_READ;
        // A read's answer goes back in one message, so reads larger than kBlockBytes are refused
        // here.
        if (isRead && call.bytes() > kBlockBytes) {
            Fill(*reply.mutable_error(),
                 MakeRynError(ryn::kErrDriverParameter, kRynSourceFile, __LINE__));
        }
        // Counted until the answer is sent, so that the session's end lets it go out first.
        InFlight counted(*session);
        if (!reply.has_error()) {
            ReadResult read;
            RunOperation(*session, call, call.data(), read, reply);
            if (!reply.has_error() && read.bytes > 0) {
                reply.mutable_data()->assign(reinterpret_cast<const char*>(read.data), read.bytes);
            }
            // Returned after the bytes were copied into the reply, since read.data may point into
            // this buffer.
            GiveBack(*session, std::move(read.owned), read.ownedBytes);
        }
        if (!stream->Write(reply)) {
            break;  // the client has gone or the session's end cancelled the stream
        }
    } while (stream->Read(&call));
    std::lock_guard lock(session->mutex);
    session->exchanges.erase(context);
    return status;
}

grpc::Status CarrierService::Read(grpc::ServerContext*, const Call* call,
                                  grpc::ServerWriter<Reply>* writer) {
    // The whole read runs first, then its bytes go out in kBlockBytes pieces: a read of 2.5 blocks
    // sends three messages, the last holding half a block. An error sends a single reply that
    // carries the error, with OK status. A zero-byte read writes no message at all.
    const std::shared_ptr<Session> session = Find(call->session());
    if (!session) {
        return UnknownSession();
    }
    InFlight counted(*session);
    ReadResult read;
    Reply reply;
    if (call->operation() != COMPORT_READ && call->operation() != USB_READ &&
        call->operation() != TRANSFER_READ) {
        Fill(*reply.mutable_error(),
             MakeRynError(ryn::kErrDriverParameter, kRynSourceFile, __LINE__));
    } else {
        RunOperation(*session, *call, {}, read, reply);
    }
    if (reply.has_error()) {
        writer->Write(reply);
        return grpc::Status::OK;
    }
    grpc::Status status = grpc::Status::OK;
    for (uint32_t sent = 0; sent < read.bytes;) {
        const size_t block = std::min<size_t>(kBlockBytes, read.bytes - sent);
        // Assigned into the same string each time, so its memory is reused.
        reply.mutable_data()->assign(reinterpret_cast<const char*>(read.data) + sent, block);
        if (!writer->Write(reply)) {
            status = {grpc::StatusCode::CANCELLED, "the client has gone"};
            break;
        }
        sent += static_cast<uint32_t>(block);
    }
    GiveBack(*session, std::move(read.owned), read.ownedBytes);
    return status;
}

grpc::Status CarrierService::Write(grpc::ServerContext*, grpc::ServerReader<Call>* reader,
                                   Reply* reply) {
    Call call;
    // The first message names the operation and may already carry data; later messages only add
    // bytes.
    if (!reader->Read(&call)) {
        return {grpc::StatusCode::INVALID_ARGUMENT, "a write without its operation"};
    }
    const std::shared_ptr<Session> session = Find(call.session());
    if (!session) {
        return UnknownSession();
    }
    InFlight counted(*session);
    if (call.operation() != COMPORT_WRITE && call.operation() != USB_WRITE &&
        call.operation() != TRANSFER_WRITE) {
        return {grpc::StatusCode::INVALID_ARGUMENT, "not a write"};
    }
    // Gathered whole first: the driver takes a write in one call, as the client made it.
    std::string written = std::move(*call.mutable_data());
    written.reserve(call.bytes());
    Call block;
    // Stops once the declared count is reached. An overrun is refused: with 100 bytes declared and
    // 60 already gathered, a block of 50 fails because 50 > 40.
    while (written.size() < call.bytes() && reader->Read(&block)) {
        if (block.data().size() > call.bytes() - written.size()) {
            return {grpc::StatusCode::INVALID_ARGUMENT, "more bytes than the write has"};
        }
        written += block.data();
    }
    // A stream that ends short is answered CANCELLED, and nothing reaches the driver.
    if (written.size() != call.bytes()) {
        return {grpc::StatusCode::CANCELLED, "the write ended early"};
    }
    ReadResult unused;
    RunOperation(*session, call, written, unused, *reply);
    return grpc::Status::OK;
}

grpc::Status CarrierService::Watch(grpc::ServerContext* context, const WatchRequest* request,
                                   grpc::ServerWriter<Notice>* writer) {
    const std::shared_ptr<Session> session = Find(request->session());
    if (!session) {
        return UnknownSession();
    }
    std::unique_lock lock(session->mutex);
    for (;;) {
        // Waits at most 200 ms at a time, so a cancelled client is noticed even when no notices
        // arrive.
        session->changed.wait_for(lock, std::chrono::milliseconds(200),
                                  [&] { return session->ended || !session->notices.empty(); });
        if (session->ended) {
            return grpc::Status::OK;
        }
        bool delivered = true;
        while (!session->notices.empty() && delivered) {
            // Each notice is popped before it is written, and the lock is released during the
            // write so the carrier's hook can keep queuing. A failed write or a cancelled context
            // ends the whole session.
            const SessionNotice next = session->notices.front();
            session->notices.pop_front();
            Notice notice;
            notice.set_kind(next.refresh ? Notice::REFRESH : Notice::STATUS);
            notice.set_status(next.status);
            lock.unlock();
            delivered = writer->Write(notice);
            lock.lock();
        }
        if (!delivered || context->IsCancelled()) {
            lock.unlock();
            End(session, "disconnected");
            return grpc::Status::CANCELLED;
        }
    }
}

}  // namespace rynserver
