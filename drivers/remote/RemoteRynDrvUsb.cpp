// SPDX-License-Identifier: LGPL-2.1-or-later
// The network USB carrier driver: RynDrvUsb's exports and board objects, each operation sent to
// the ryn-server that RYN_REMOTE names.
#include <map>
#include <memory>
#include <mutex>

#include "DriverIdentity.h"
#include "RemoteCarrier.h"
#include "RynErrorCodes.h"

namespace {

constexpr const char* kRynSourceFile = "RemoteRynDrvUsb.cpp";

using ryn::remote::RemoteCarrier;

// Never destroyed: at the process's exit the server sees the connection go and cleans up, while a
// close from a destructor could run after gRPC's own state has gone.
RemoteCarrier& TheCarrier() {
    static RemoteCarrier* carrier = new RemoteCarrier(ryn::remote::CARRIER_USB, "RynDrvUsb");
    return *carrier;
}

class RemoteUsbBoard final : public IRynUsbBoard {
public:
    explicit RemoteUsbBoard(uint32_t index) : m_nIndex(index) {}

    void Reserved0() override { Unsupported(); }
    void Reset() override { TheCarrier().Simple(ryn::remote::RESET_MODULE, m_nIndex); }
    void Reserved2() override { Unsupported(); }
    void Reserved3() override { Unsupported(); }
    void Reserved4() override { Unsupported(); }
    void Read(void* buffer, uint32_t bytes) override {
        TheCarrier().Read(ryn::remote::USB_READ, m_nIndex, buffer, bytes);
    }
    void Write(const void* buffer, uint32_t bytes) override {
        TheCarrier().Write(ryn::remote::USB_WRITE, m_nIndex, buffer, bytes);
    }
    void Cancel() override { TheCarrier().Simple(ryn::remote::USB_CANCEL, m_nIndex); }

private:
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    uint32_t m_nIndex;
};

std::mutex g_mutex;
std::map<uint32_t, std::unique_ptr<RemoteUsbBoard>> g_boards;

}  // namespace

extern "C" {

// Marks this driver as the network one, which ryn-server refuses to load.
RYN_API int RynRemoteDriver() {
    return 1;
}

RYN_API int RynUsbOpen(int) {
    return TheCarrier().Open();
}

RYN_API void RynUsbClose() {
    TheCarrier().Close();
    std::lock_guard lock(g_mutex);
    g_boards.clear();
}

RYN_API IRynUsbBoard* RynUsbOpenBoard(uint32_t index) {
    if (!TheCarrier().OpenBoard(index)) {
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    auto& board = g_boards[index];
    if (!board) {
        board = std::make_unique<RemoteUsbBoard>(index);
    }
    return board.get();
}

RYN_API void RynUsbCloseBoard(IRynUsbBoard*) {}

RYN_API int RynUsbGetBoardIndex(uint32_t n) {
    return TheCarrier().BoardIndex(n);
}

RYN_API int RynUsbGetBoardCount() {
    return TheCarrier().BoardCount();
}

RYN_API int RynUsbGetBoardInfo(uint32_t index, void* info) {
    return TheCarrier().BoardInfo(index, static_cast<RynBoardInfo*>(info)) ? 1 : 0;
}

RYN_API intptr_t RynUsbGetError(uint32_t code) {
    return ryn::driver::ErrorText(code);
}
RYN_API void RynUsbSetRefreshCallback(RynRefreshCallback fn, void* context) {
    TheCarrier().SetRefreshCallback(fn, context);
}
RYN_API void RynUsbSetHWStatusCallback(RynHWStatusCallback fn, void* context) {
    TheCarrier().SetStatusCallback(fn, context);
}
RYN_API uint32_t RynUsbGetDLLVer() {
    return ryn::driver::kDllVersion;
}

}  // extern "C"
