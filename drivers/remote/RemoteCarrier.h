// SPDX-License-Identifier: LGPL-2.1-or-later
// One carrier driver's connection to ryn-server: the session that the driver's open starts and its
// close ends, and the board operations sent over it. All board objects of a process share it.
// A connection that fails (the server gone, a session the server no longer knows) fails every call
// with the record of a board that has gone; the next driver open connects again.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RynDrvApi.h"
#include "RynRemote.grpc.pb.h"
#include "Thread.h"

namespace ryn::remote {

class RemoteCarrier {
public:
    RemoteCarrier(Carrier carrier, const char* driverName);
    ~RemoteCarrier();
    RemoteCarrier(const RemoteCarrier&) = delete;
    RemoteCarrier& operator=(const RemoteCarrier&) = delete;

    // The driver open: connects to the server that RYN_REMOTE names with the token of
    // RYN_REMOTE_TOKEN_FILE and opens the carrier driver there. Anything that stops it is said on
    // standard error; the result is then -1, else the server driver's own open result.
    int Open();
    void Close();

    int BoardCount();
    int BoardIndex(uint32_t n);
    bool BoardInfo(uint32_t index, RynBoardInfo* info);
    // Takes the board for this process; false (with the reason on standard error) when there is
    // no such board or another process has it.
    bool OpenBoard(uint32_t index);
    // The server driver's notifications reach these on the thread that watches the session, one
    // at a time; they are kept across opens, and a null fn clears. Once a setter returns, the old
    // callback is not running and is never called again: it waits for a call running on that
    // thread (not from a callback itself, which may change them). A callback must not close the
    // driver, whose close joins that thread.
    void SetRefreshCallback(RynRefreshCallback fn, void* context);
    void SetStatusCallback(RynHWStatusCallback fn, void* context);

    // The operations of one board.
    void Simple(Operation operation, uint32_t index, uint32_t kind = 0, uint32_t channel = 0);
    void Read(Operation operation, uint32_t index, void* buffer, uint32_t bytes);
    void Write(Operation operation, uint32_t index, const void* buffer, uint32_t bytes);
    void* AllocateBuffer(uint32_t index, uint32_t bytes);
    void FreeBuffer(uint32_t index, void* buffer);
    RynTransfer* OpenTransfer(uint32_t index, uint32_t kind, uint32_t channel, void* buffer,
                              uint32_t bytes);
    void TransferRead(uint32_t index, RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void TransferWrite(uint32_t index, RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void CloseTransfer(uint32_t index, RynTransfer* handle);

private:
    struct Transfer {
        uint64_t id;
        uint8_t* buffer;
        uint32_t bytes;
    };
    // An open stream of the Exchange call, used by one thread at a time.
    struct Exchange {
        grpc::ClientContext context;
        std::unique_ptr<grpc::ClientReaderWriter<Call, Reply>> stream;
    };
    struct Callbacks {
        RynRefreshCallback refresh = nullptr;
        void* refreshContext = nullptr;
        RynHWStatusCallback status = nullptr;
        void* statusContext = nullptr;
    };

    Call NewCall(Operation operation, uint32_t index) const;
    // An operation that never waits for the module, bounded in time.
    Reply Unary(const Call& call);
    // A read or write of one block on an open stream: a stream of an earlier call that is idle,
    // else a new one. A stream that fails is dropped, and the call gets the board-gone record.
    Reply Exchanged(const Call& call);
    std::unique_ptr<Exchange> TakeExchange();
    void CancelBusyExchanges();
    void EndExchanges();
    void ReadInto(const Call& call, uint8_t* into, uint32_t bytes);
    // One message when the data fits in a block, else a stream of blocks.
    void SendWrite(Call& call, const uint8_t* data, uint32_t bytes);
    // Throws the record the server's driver raised, or the board-gone record for a failed call.
    void Check(const grpc::Status& status, const Reply& reply);
    void Watch();
    Transfer* FindTransfer(RynTransfer* handle);
    // The call of a transfer's read or write of `bytes` at `offset`, and where those bytes sit
    // in the caller's buffer; a part outside the transfer is refused.
    std::pair<Call, uint8_t*> TransferPart(Operation operation, uint32_t index, RynTransfer* handle,
                                           uint32_t offset, uint32_t bytes);

    const Carrier m_eCarrier;
    const char* const m_szDriverName;
    std::string m_strServer;
    std::shared_ptr<grpc::Channel> m_pChannel;
    std::unique_ptr<CarrierBoards::Stub> m_pStub;
    std::string m_strSession;
    std::atomic<bool> m_bLost{false};
    std::atomic<bool> m_bClosing{false};

    std::mutex m_csWatch;
    std::unique_ptr<grpc::ClientContext> m_pWatchContext;
    ryn::platform::Thread m_hWatch;
    // Held while a callback runs and while they change.
    ryn::platform::ReentrantLock m_csCallbacks;
    Callbacks m_callbacks;  // under m_csCallbacks

    std::mutex m_csExchanges;
    std::vector<std::unique_ptr<Exchange>> m_idleExchanges;
    // Exchanges with a call on them, cancelled when the connection is found gone: a call that
    // began as it went may be waiting for a new connection to a server that never answers.
    std::set<Exchange*> m_busyExchanges;

    std::mutex m_csObjects;
    std::map<RynTransfer*, std::unique_ptr<Transfer>> m_transfers;
    std::map<void*, std::pair<uint64_t, std::unique_ptr<uint8_t[]>>> m_buffers;
};

}  // namespace ryn::remote
