// SPDX-License-Identifier: LGPL-2.1-or-later
#include "RemoteCarrier.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Endpoint.h"
#include "RemoteLimits.h"
#include "RynErrorCodes.h"
#include "TokenFile.h"

namespace ryn::remote {

namespace {

constexpr const char* kRynSourceFile = "RemoteCarrier.cpp";
// What a board answers once its server has gone, as a local board that has gone does.
constexpr uint32_t kErrBoardGone = 0x000B0003;
// Calls that never wait for the module are bounded; reads and writes wait as long as the module
// makes them, and only the keep-alive ends them when the connection goes.
constexpr auto kCallDeadline = std::chrono::seconds(10);

// An unset variable gives an empty string. ParseEndpoint rejects that, and the token and CA
// branches treat it as absent.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The deadline is an absolute time 10 seconds from now, so each context needs its own call just
// before use.
void SetDeadline(grpc::ClientContext& context) {
    context.set_deadline(std::chrono::system_clock::now() + kCallDeadline);
}

}  // namespace

RemoteCarrier::RemoteCarrier(Carrier carrier, const char* driverName)
    : m_eCarrier(carrier), m_szDriverName(driverName) {}

RemoteCarrier::~RemoteCarrier() {
    Close();
}

// Any previous session is closed first. Failures before the server replies print to stderr and
// return -1. A nonzero server result is returned as is, with no session kept, so Close and every
// later call treat the carrier as not open.
int RemoteCarrier::Open() {
    Close();
    const std::string remote = Environment("RYN_REMOTE");
    const std::optional<Endpoint> endpoint = ParseEndpoint(remote);
    if (!endpoint) {
        std::fprintf(stderr, "%s: RYN_REMOTE=%s: not HOST:PORT\n", m_szDriverName, remote.c_str());
        return -1;
    }
    m_strServer = endpoint->Text();
    KeepFreedMemory();
    std::string token;
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    try {
        // ReadTokenFile and ReadWholeFile can throw std::exception, which the catch below turns
        // into -1.
        if (const std::string path = Environment("RYN_REMOTE_TOKEN_FILE"); !path.empty()) {
            token = ReadTokenFile(path);
        }
        // With RYN_REMOTE_CA set, the channel uses TLS with that file's PEM roots; otherwise it is
        // unencrypted.
        if (const std::string ca = Environment("RYN_REMOTE_CA"); !ca.empty()) {
            grpc::SslCredentialsOptions tls;
            tls.pem_root_certs = ReadWholeFile(ca);
            credentials = grpc::SslCredentials(tls);
        } else {
            credentials = grpc::InsecureChannelCredentials();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", m_szDriverName, error.what());
        return -1;
    }
    m_pChannel = grpc::CreateCustomChannel(m_strServer, credentials, ClientChannelArguments());
    m_pStub = CarrierBoards::NewStub(m_pChannel);

    OpenRequest request;
    request.set_carrier(m_eCarrier);
    request.set_token(token);
    OpenReply reply;
    grpc::ClientContext context;
    SetDeadline(context);
    const grpc::Status status = m_pStub->Open(&context, request, &reply);
    if (!status.ok()) {
        std::fprintf(stderr, "%s: server %s: %s\n", m_szDriverName, m_strServer.c_str(),
                     status.error_message().c_str());
        // A failed Open leaves no stub or channel behind.
        m_pStub.reset();
        m_pChannel.reset();
        return -1;
    }
    if (reply.result() != 0) {
        return reply.result();
    }
    m_strSession = reply.session();
    // Both flags are reset because an earlier session may have ended lost or closing.
    m_bLost = false;
    m_bClosing = false;
    // The watch context is created under m_csWatch before the thread starts. Watch reads it under
    // the same lock, and Close cancels it there.
    std::lock_guard lock(m_csWatch);
    m_pWatchContext = std::make_unique<grpc::ClientContext>();
    m_hWatch = ryn::platform::Thread("ryn-remote", [this] { Watch(); });
    return 0;
}

// The order matters. Setting m_bClosing first keeps Watch from reporting the end as a lost
// connection. CLOSE_DRIVER is sent only while the server is still believed present.
void RemoteCarrier::Close() {
    if (m_strSession.empty()) {
        return;
    }
    m_bClosing = true;
    EndExchanges();
    if (!m_bLost) {
        Call call = NewCall(CLOSE_DRIVER, 0);
        Reply reply;
        grpc::ClientContext context;
        SetDeadline(context);
        (void)m_pStub->Unary(&context, call, &reply);  // a server that has gone has closed it
    }
    {
        std::lock_guard lock(m_csWatch);
        // Cancelling makes the watch reader's Read return false, so Watch ends and Join can
        // return.
        m_pWatchContext->TryCancel();
    }
    m_hWatch.Join();
    m_pWatchContext.reset();
    // The session is cleared only after the join, because Watch reads m_strSession when it starts.
    m_strSession.clear();
    std::lock_guard lock(m_csObjects);
    // Buffers and transfers handed out earlier lose their local entries, so later calls with them
    // raise a parameter error.
    m_transfers.clear();
    m_buffers.clear();
}

// Runs on the watch thread. Each notice from the server stream is dispatched to the matching
// callback until the stream ends by server close, cancellation or failure.
void RemoteCarrier::Watch() {
    WatchRequest request;
    request.set_session(m_strSession);
    grpc::ClientContext* context = nullptr;
    {
        std::lock_guard lock(m_csWatch);
        context = m_pWatchContext.get();
    }
    auto reader = m_pStub->Watch(context, request);
    Notice notice;
    while (reader->Read(&notice)) {
        // Held during the call: a caller that clears its callback may free the context next.
        ryn::platform::ReentrantGuard lock(m_csCallbacks);
        if (notice.kind() == Notice::REFRESH && m_callbacks.refresh != nullptr) {
            m_callbacks.refresh(m_callbacks.refreshContext);
        } else if (notice.kind() == Notice::STATUS && m_callbacks.status != nullptr) {
            m_callbacks.status(notice.status(), m_callbacks.statusContext);
        }
    }
    const grpc::Status status = reader->Finish();
    // When not closing, the end is unexpected. m_bLost makes every later call raise kErrBoardGone
    // at once.
    if (!m_bClosing) {
        m_bLost = true;
        // A server that ended the session cleanly still answers the calls it cancelled for it.
        if (!status.ok()) {
            // Cancelling wakes threads blocked reading their exchange streams, which would
            // otherwise wait for replies that never come.
            CancelBusyExchanges();
        }
        std::fprintf(stderr, "%s: server %s: connection lost: %s\n", m_szDriverName,
                     m_strServer.c_str(), status.error_message().c_str());
    }
}

Call RemoteCarrier::NewCall(Operation operation, uint32_t index) const {
    Call call;
    call.set_session(m_strSession);
    call.set_operation(operation);
    call.set_index(index);
    return call;
}

// A failed transport status marks the session lost. A server-side error is rebuilt as a RynExcept
// record, with file and text truncated by snprintf to the record's arrays. A reply without an
// error passes.
void RemoteCarrier::Check(const grpc::Status& status, const Reply& reply) {
    if (!status.ok()) {
        m_bLost = true;  // every later call of this open fails the same way, at once
        RYN_RAISE(kErrBoardGone);
    }
    if (reply.has_error()) {
        const Error& error = reply.error();
        RynExcept record{};
        record.nCode = error.code();
        record.nLine = error.line();
        std::snprintf(record.szFile, sizeof record.szFile, "%s", error.file().c_str());
        record.nAddition = error.addition();
        std::snprintf(record.szText, sizeof record.szText, "%s", error.text().c_str());
        throw record;
    }
}

// Idle streams are reused last-in first-out. Every exchange sits in m_busyExchanges while in use
// so that CancelBusyExchanges can reach it.
std::unique_ptr<RemoteCarrier::Exchange> RemoteCarrier::TakeExchange() {
    {
        std::lock_guard lock(m_csExchanges);
        if (!m_idleExchanges.empty()) {
            std::unique_ptr<Exchange> exchange = std::move(m_idleExchanges.back());
            m_idleExchanges.pop_back();
            m_busyExchanges.insert(exchange.get());
            return exchange;
        }
    }
    auto exchange = std::make_unique<Exchange>();
    {
        // Counted before the stream starts: starting it may already wait for a connection.
        std::lock_guard lock(m_csExchanges);
        m_busyExchanges.insert(exchange.get());
    }
    // The stream is opened outside the lock, since opening can block.
    exchange->stream = m_pStub->Exchange(&exchange->context);
    return exchange;
}

// Only TryCancel is called here; each owning thread finishes its own stream in Exchanged.
void RemoteCarrier::CancelBusyExchanges() {
    std::lock_guard lock(m_csExchanges);
    for (Exchange* exchange : m_busyExchanges) {
        exchange->context.TryCancel();
    }
}

// A small call is sent on a pooled bidirectional stream as one write followed by one read. The
// exchange goes back to the idle pool only if it was answered; a failed one is cancelled,
// finished, and freed when the unique_ptr leaves scope.
Reply RemoteCarrier::Exchanged(const Call& call) {
    if (m_strSession.empty() || m_bLost) {
        RYN_RAISE(kErrBoardGone);
    }
    std::unique_ptr<Exchange> exchange = TakeExchange();
    Reply reply;
    const bool answered = exchange->stream->Write(call) && exchange->stream->Read(&reply);
    {
        std::lock_guard lock(m_csExchanges);
        m_busyExchanges.erase(exchange.get());
        if (answered) {
            m_idleExchanges.push_back(std::move(exchange));
        }
    }
    if (!answered) {
        // The server has gone or ended the session; whatever it said, the board is gone.
        exchange->context.TryCancel();
        (void)exchange->stream->Finish();
        m_bLost = true;
        RYN_RAISE(kErrBoardGone);
    }
    // Server errors are checked only after the stream is back in the pool, because a server-side
    // error does not break the stream.
    Check(grpc::Status::OK, reply);
    return reply;
}

// Only idle streams are ended here. Busy ones belong to threads still inside Exchanged.
void RemoteCarrier::EndExchanges() {
    std::vector<std::unique_ptr<Exchange>> idle;
    {
        std::lock_guard lock(m_csExchanges);
        idle.swap(m_idleExchanges);
    }
    // Cancelled rather than closed in turn: a server that has frozen must not hold the close up.
    for (const auto& exchange : idle) {
        exchange->context.TryCancel();
        (void)exchange->stream->Finish();
    }
}

// Bounded by kCallDeadline, for calls that never wait on the module.
Reply RemoteCarrier::Unary(const Call& call) {
    if (m_strSession.empty() || m_bLost) {
        RYN_RAISE(kErrBoardGone);
    }
    Reply reply;
    grpc::ClientContext context;
    SetDeadline(context);
    Check(m_pStub->Unary(&context, call, &reply), reply);
    return reply;
}

// Any raised error reports 0 boards.
int RemoteCarrier::BoardCount() {
    try {
        return static_cast<int>(Unary(NewCall(BOARD_COUNT, 0)).result());
    } catch (RYNExc&) {
        return 0;
    }
}

int RemoteCarrier::BoardIndex(uint32_t n) {
    try {
        return static_cast<int>(Unary(NewCall(BOARD_INDEX, n)).result());
    } catch (RYNExc&) {
        return -1;
    }
}

// The info is zeroed before the result is checked, so a false return leaves it all zeros. The name
// is cut to fit szName.
bool RemoteCarrier::BoardInfo(uint32_t index, RynBoardInfo* info) {
    // A board that has gone throws, as the driver beside the board does.
    const Reply reply = Unary(NewCall(BOARD_INFO, index));
    *info = RynBoardInfo{};
    if (reply.result() == 0) {
        return false;
    }
    info->nType = reply.info().type();
    info->nIndex = reply.info().index();
    info->nSerial = reply.info().serial();
    info->nFirmware = reply.info().firmware();
    std::snprintf(info->szName, sizeof info->szName, "%s", reply.info().name().c_str());
    return true;
}

// An owner is only logged; the server's result alone decides success. Errors are logged and become
// false.
bool RemoteCarrier::OpenBoard(uint32_t index) {
    try {
        const Reply reply = Unary(NewCall(OPEN_BOARD, index));
        if (!reply.owner().empty()) {
            std::fprintf(stderr, "%s: board %u of server %s: in use by %s\n", m_szDriverName, index,
                         m_strServer.c_str(), reply.owner().c_str());
        }
        return reply.result() != 0;
    } catch (RYNExc& error) {
        std::fprintf(stderr, "%s: board %u of server %s: %s\n", m_szDriverName, index,
                     m_strServer.c_str(), error.szText);
        return false;
    }
}

// This takes the same reentrant lock that Watch holds while calling a callback. Once it returns,
// the old callback is not running on the watch thread, and a callback may still replace callbacks
// from inside itself.
void RemoteCarrier::SetRefreshCallback(RynRefreshCallback fn, void* context) {
    ryn::platform::ReentrantGuard lock(m_csCallbacks);
    m_callbacks.refresh = fn;
    m_callbacks.refreshContext = context;
}

void RemoteCarrier::SetStatusCallback(RynHWStatusCallback fn, void* context) {
    ryn::platform::ReentrantGuard lock(m_csCallbacks);
    m_callbacks.status = fn;
    m_callbacks.statusContext = context;
}

// Kind and channel ride along with the operation; the reply is checked and then discarded.
void RemoteCarrier::Simple(Operation operation, uint32_t index, uint32_t kind, uint32_t channel) {
    Call call = NewCall(operation, index);
    call.set_kind(kind);
    call.set_channel(channel);
    Unary(call);
}

// Up to kBlockBytes, the data comes back in one exchange reply that must be exactly that size.
// Larger reads arrive as a server stream of blocks, copied in order.
void RemoteCarrier::ReadInto(const Call& call, uint8_t* into, uint32_t bytes) {
    if (bytes <= kBlockBytes) {
        const Reply reply = Exchanged(call);
        if (reply.data().size() != bytes) {
            m_bLost = true;  // a server that answers with another size is not believed
            RYN_RAISE(kErrBoardGone);
        }
        std::memcpy(into, reply.data().data(), bytes);
        return;
    }
    if (m_strSession.empty() || m_bLost) {
        RYN_RAISE(kErrBoardGone);
    }
    grpc::ClientContext context;
    auto reader = m_pStub->Read(&context, call);
    Reply block;
    Reply failure;
    uint32_t filled = 0;
    bool failed = false;
    while (reader->Read(&block)) {
        if (block.has_error()) {
            failure = std::move(block);
            failed = true;
            break;
        }
        const std::string& data = block.data();
        // filled never exceeds bytes, so the subtraction cannot wrap.
        if (data.size() > bytes - filled) {
            context.TryCancel();  // a server that sends more than was asked is not believed
            failed = true;
            break;
        }
        std::memcpy(into + filled, data.data(), data.size());
        filled += static_cast<uint32_t>(data.size());
    }
    // Remaining messages are read until Read returns false, so Finish is called only once the
    // stream is drained.
    while (failed && reader->Read(&block)) {
    }
    // failure holds the server's error, if one came. After the TryCancel above, Finish returns a
    // non-ok status, so Check marks the session lost and raises.
    Check(reader->Finish(), failure);
    // An ok status with a short total means the stream ended early.
    if (filled != bytes) {
        m_bLost = true;  // the stream ended early: the server went meanwhile
        RYN_RAISE(kErrBoardGone);
    }
}

void RemoteCarrier::Read(Operation operation, uint32_t index, void* buffer, uint32_t bytes) {
    Call call = NewCall(operation, index);
    call.set_bytes(bytes);
    ReadInto(call, static_cast<uint8_t*>(buffer), bytes);
}

void RemoteCarrier::Write(Operation operation, uint32_t index, const void* buffer, uint32_t bytes) {
    Call call = NewCall(operation, index);
    call.set_bytes(bytes);
    SendWrite(call, static_cast<const uint8_t*>(buffer), bytes);
}

// For large writes, the first message carries the call's fields with the first block. Clear leaves
// only data in the later ones. For example, 2.5 blocks go as three messages, the last holding half
// a block.
void RemoteCarrier::SendWrite(Call& call, const uint8_t* data, uint32_t bytes) {
    if (bytes <= kBlockBytes) {
        call.mutable_data()->assign(reinterpret_cast<const char*>(data), bytes);
        Exchanged(call);
        return;
    }
    if (m_strSession.empty() || m_bLost) {
        RYN_RAISE(kErrBoardGone);
    }
    grpc::ClientContext context;
    Reply reply;
    auto writer = m_pStub->Write(&context, &reply);
    for (uint32_t sent = 0; sent < bytes;) {
        const uint32_t block = static_cast<uint32_t>(std::min<size_t>(kBlockBytes, bytes - sent));
        call.mutable_data()->assign(reinterpret_cast<const char*>(data) + sent, block);
        if (!writer->Write(call)) {
            break;  // the server answered early (a refusal) or has gone: Finish says which
        }
        sent += block;
        call.Clear();
    }
    // WritesDone ends the client stream, and Finish delivers the server's single reply.
    writer->WritesDone();
    Check(writer->Finish(), reply);
}

// A handle of 0 means the server gave no buffer, so nullptr is returned. Otherwise a local buffer
// of at least 1 byte is made, so even a zero-size request gets a distinct address, and that
// address is mapped to the server handle.
void* RemoteCarrier::AllocateBuffer(uint32_t index, uint32_t bytes) {
    Call call = NewCall(ALLOCATE_BUFFER, index);
    call.set_bytes(bytes);
    const Reply reply = Unary(call);
    if (reply.handle() == 0) {
        return nullptr;
    }
    // The server's driver gave a buffer of its own; the caller gets one here that stands for it.
    auto local = std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes);
    void* address = local.get();
    std::lock_guard lock(m_csObjects);
    m_buffers[address] = {reply.handle(), std::move(local)};
    return address;
}

// An address not from AllocateBuffer raises a parameter error without contacting the server. The
// local entry is erased only after the server frees its buffer; if Unary throws, the entry stays.
void RemoteCarrier::FreeBuffer(uint32_t index, void* buffer) {
    uint64_t handle = 0;
    {
        std::lock_guard lock(m_csObjects);
        if (auto found = m_buffers.find(buffer); found != m_buffers.end()) {
            handle = found->second.first;
        }
    }
    if (handle == 0) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    Call call = NewCall(FREE_BUFFER, index);
    call.set_handle(handle);
    Unary(call);
    std::lock_guard lock(m_csObjects);
    m_buffers.erase(buffer);
}

// A buffer not from AllocateBuffer sends no handle. The returned handle is the address of the
// local Transfer record, which holds the server id and the caller's buffer range.
RynTransfer* RemoteCarrier::OpenTransfer(uint32_t index, uint32_t kind, uint32_t channel,
                                         void* buffer, uint32_t bytes) {
    Call call = NewCall(OPEN_TRANSFER, index);
    call.set_kind(kind);
    call.set_channel(channel);
    call.set_bytes(bytes);
    {
        std::lock_guard lock(m_csObjects);
        if (auto found = m_buffers.find(buffer); found != m_buffers.end()) {
            call.set_handle(found->second.first);
        }
    }
    const Reply reply = Unary(call);
    auto transfer =
        std::make_unique<Transfer>(Transfer{reply.handle(), static_cast<uint8_t*>(buffer), bytes});
    auto* handle = reinterpret_cast<RynTransfer*>(transfer.get());
    std::lock_guard lock(m_csObjects);
    m_transfers[handle] = std::move(transfer);
    return handle;
}

// An unknown handle raises a parameter error. The pointer is used after the lock is released.
RemoteCarrier::Transfer* RemoteCarrier::FindTransfer(RynTransfer* handle) {
    std::lock_guard lock(m_csObjects);
    const auto found = m_transfers.find(handle);
    if (found == m_transfers.end()) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return found->second.get();
}

std::pair<Call, uint8_t*> RemoteCarrier::TransferPart(Operation operation, uint32_t index,
                                                      RynTransfer* handle, uint32_t offset,
                                                      uint32_t bytes) {
    const Transfer* transfer = FindTransfer(handle);
    // The check is ordered so nothing overflows. For a 100-byte transfer at offset 90, asking for
    // 20 bytes fails because 20 > 100 - 90.
    if (offset > transfer->bytes || bytes > transfer->bytes - offset) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    Call call = NewCall(operation, index);
    call.set_handle(transfer->id);
    call.set_offset(offset);
    call.set_bytes(bytes);
    return {std::move(call), transfer->buffer + offset};
}

// The data lands in the caller's buffer at the given offset.
void RemoteCarrier::TransferRead(uint32_t index, RynTransfer* handle, uint32_t offset,
                                 uint32_t bytes) {
    auto [call, at] = TransferPart(TRANSFER_READ, index, handle, offset, bytes);
    ReadInto(call, at, bytes);
}

void RemoteCarrier::TransferWrite(uint32_t index, RynTransfer* handle, uint32_t offset,
                                  uint32_t bytes) {
    auto [call, at] = TransferPart(TRANSFER_WRITE, index, handle, offset, bytes);
    SendWrite(call, at, bytes);
}

// The local record is dropped only after the server has closed the transfer.
void RemoteCarrier::CloseTransfer(uint32_t index, RynTransfer* handle) {
    const Transfer* transfer = FindTransfer(handle);
    Call call = NewCall(CLOSE_TRANSFER, index);
    call.set_handle(transfer->id);
    Unary(call);
    std::lock_guard lock(m_csObjects);
    m_transfers.erase(handle);
}

}  // namespace ryn::remote
