// SPDX-License-Identifier: LGPL-2.1-or-later
// The network PCI carrier driver: RynDrv's exports and board objects, each operation sent to the
// ryn-server that RYN_REMOTE names.
#include <map>
#include <memory>
#include <mutex>

#include "DriverIdentity.h"
#include "RemoteCarrier.h"
#include "RynErrorCodes.h"

namespace {

constexpr const char* kRynSourceFile = "RemoteRynDrv.cpp";

using ryn::remote::RemoteCarrier;

// Never destroyed: at the process's exit the server sees the connection go and cleans up, while a
// close from a destructor could run after gRPC's own state has gone.
RemoteCarrier& TheCarrier() {
    // A function-local static is initialised exactly once even when threads race to the first
    // call, so every export and every board object of the process reaches this one carrier, built
    // at first use rather than at library load.
    static RemoteCarrier* carrier = new RemoteCarrier(ryn::remote::CARRIER_PCI, "RynDrv");
    return *carrier;
}

// Holds nothing but its board index: each operation hands that index to the shared carrier, which
// does the work and raises any failure, and each reserved slot fails through Unsupported.
class RemotePciBoard final : public IRynBoard {
public:
    explicit RemotePciBoard(uint32_t index) : m_nIndex(index) {}

    void ResetModule() override { TheCarrier().Simple(ryn::remote::RESET_MODULE, m_nIndex); }
    void ResetCarrier() override { TheCarrier().Simple(ryn::remote::RESET_CARRIER, m_nIndex); }
    void Reserved02() override { Unsupported(); }
    void Reserved03() override { Unsupported(); }
    void Reserved04() override { Unsupported(); }
    void Reserved05() override { Unsupported(); }
    void Reserved06() override { Unsupported(); }
    void Reserved07() override { Unsupported(); }
    void Reserved08() override { Unsupported(); }
    void Reserved09() override { Unsupported(); }
    void Reserved10() override { Unsupported(); }
    void Reserved11() override { Unsupported(); }
    void Reserved12() override { Unsupported(); }
    void Reserved13() override { Unsupported(); }
    void ComportRead(void* buffer, uint32_t bytes) override {
        TheCarrier().Read(ryn::remote::COMPORT_READ, m_nIndex, buffer, bytes);
    }
    void ComportWrite(const void* buffer, uint32_t bytes) override {
        TheCarrier().Write(ryn::remote::COMPORT_WRITE, m_nIndex, buffer, bytes);
    }
    // The argument is not passed on; the cancel carries only the board index, with kind and
    // channel left at 0.
    void ComportCancel(uint32_t) override {
        TheCarrier().Simple(ryn::remote::COMPORT_CANCEL, m_nIndex);
    }
    void Reserved17() override { Unsupported(); }
    void Reserved18() override { Unsupported(); }
    void Reserved19() override { Unsupported(); }
    void Reserved20() override { Unsupported(); }
    void Reserved21() override { Unsupported(); }
    void Reserved22() override { Unsupported(); }
    void Reserved23() override { Unsupported(); }
    void Reserved24() override { Unsupported(); }
    void Reserved25() override { Unsupported(); }
    void Reserved26() override { Unsupported(); }
    void Reserved27() override { Unsupported(); }
    void Reserved28() override { Unsupported(); }
    // Only the size reaches the carrier; the other three arguments are ignored and the out pointer
    // is left as the caller set it.
    void* AllocateBuffer(uint32_t bytes, uint32_t, uint32_t, uint32_t*) override {
        return TheCarrier().AllocateBuffer(m_nIndex, bytes);
    }
    void FreeBuffer(void* buffer) override { TheCarrier().FreeBuffer(m_nIndex, buffer); }
    void Reserved31() override { Unsupported(); }
    RynTransfer* OpenTransfer(uint32_t kind, uint32_t channel, void* buffer,
                              uint32_t bytes) override {
        return TheCarrier().OpenTransfer(m_nIndex, kind, channel, buffer, bytes);
    }
    void Reserved33() override { Unsupported(); }
    void TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes) override {
        TheCarrier().TransferRead(m_nIndex, handle, offset, bytes);
    }
    void Reserved35() override { Unsupported(); }
    void TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes) override {
        TheCarrier().TransferWrite(m_nIndex, handle, offset, bytes);
    }
    void CloseTransfer(RynTransfer* handle) override {
        TheCarrier().CloseTransfer(m_nIndex, handle);
    }
    // Unlike ComportCancel, kind and channel go with the call.
    void Cancel(uint32_t kind, uint32_t channel) override {
        TheCarrier().Simple(ryn::remote::CANCEL, m_nIndex, kind, channel);
    }

private:
    // Never returns: a reserved slot fails with the driver-parameter error instead of doing
    // nothing.
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    uint32_t m_nIndex;
};

std::mutex g_mutex;
// One board object per index, created at the first open of that index and destroyed only by the
// driver's close; g_mutex guards the map against opens and closes on different threads.
std::map<uint32_t, std::unique_ptr<RemotePciBoard>> g_boards;

}  // namespace

extern "C" {

// Marks this driver as the network one, which ryn-server refuses to load.
RYN_API int RynRemoteDriver() {
    return 1;
}

RYN_API int RynOpen() {
    return TheCarrier().Open();
}

RYN_API void RynClose() {
    // The connection ends before the board objects go, and every IRynBoard pointer handed out
    // before is destroyed with them, so none may be used after this close.
    TheCarrier().Close();
    std::lock_guard lock(g_mutex);
    g_boards.clear();
}

RYN_API IRynBoard* RynOpenBoard(uint32_t index) {
    // On refusal no board object is created or kept, and the caller gets null.
    if (!TheCarrier().OpenBoard(index)) {
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    // operator[] inserts an empty slot for a new index; a second open of the same index finds the
    // object and returns the same pointer, so opening board 1 twice gives one object.
    auto& board = g_boards[index];
    if (!board) {
        board = std::make_unique<RemotePciBoard>(index);
    }
    return board.get();
}

// Nothing to release: the object stays in g_boards until RynClose, so the pointer remains usable
// and a later open of that index returns it again.
RYN_API void RynCloseBoard(IRynBoard*) {}

RYN_API int RynGetBoardInfo(uint32_t index, void* info) {
    // The caller's buffer is taken to be a RynBoardInfo; the carrier's true or false becomes 1 or
    // 0.
    return TheCarrier().BoardInfo(index, static_cast<RynBoardInfo*>(info)) ? 1 : 0;
}

RYN_API int RynGetBoardIndex(uint32_t n) {
    return TheCarrier().BoardIndex(n);
}

RYN_API int RynGetBoardCount() {
    return TheCarrier().BoardCount();
}

RYN_API uint32_t RynGetDLLVer() {
    return ryn::driver::kDllVersion;
}
RYN_API uint32_t RynGetDLLBuildNo() {
    return ryn::driver::kDllBuild;
}
RYN_API intptr_t RynGetError(uint32_t code) {
    return ryn::driver::ErrorText(code);
}
RYN_API void* RynGetFactory() {
    return nullptr;
}
RYN_API uint32_t RynGetPluginVersion() {
    return ryn::driver::kPluginVersion;
}
RYN_API void RynSetRefreshCallback(RynRefreshCallback fn, void* context) {
    TheCarrier().SetRefreshCallback(fn, context);
}
RYN_API void RynSetHWStatusCallback(RynHWStatusCallback fn, void* context) {
    TheCarrier().SetStatusCallback(fn, context);
}

}  // extern "C"
