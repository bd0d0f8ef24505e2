// SPDX-License-Identifier: LGPL-2.1-or-later
// Simulated USB carrier driver: board objects that forward to the simulated world, where the
// module emulation shared with the PCI carrier lives.
#include <memory>
#include <mutex>
#include <vector>

#include "DriverIdentity.h"
#include "DriverPort.h"
#include "RynDrvApi.h"
#include "RynErrorCodes.h"

namespace {

constexpr const char* kRynSourceFile = "RynDrvUsb.cpp";

using rynsim::Link;
using rynsim::Operation;

class SimUsbBoard final : public IRynUsbBoard {
public:
    explicit SimUsbBoard(uint32_t index) : m_board(rynsim::Carrier::kUsb, index) {}

    void Reserved0() override { Unsupported(); }
    void Reset() override { m_board.ResetModule(); }
    void Reserved2() override { Unsupported(); }
    void Reserved3() override { Unsupported(); }
    void Reserved4() override { Unsupported(); }
    void Read(void* buffer, uint32_t bytes) override {
        m_board.Read(Link::kUsb, buffer, bytes, Operation::kUsbRead);
    }
    void Write(const void* buffer, uint32_t bytes) override {
        m_board.Write(Link::kUsb, buffer, bytes, Operation::kUsbWrite);
    }
    void Cancel() override { m_board.CancelLink(Link::kUsb, Operation::kUsbCancel); }

private:
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    rynsim::DriverBoard m_board;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<SimUsbBoard>> g_boards;

// The callbacks given to this library go with it, as a real driver's do: once it is unloaded the
// world, which outlasts it, never calls them again.
struct ForgetCallbacksAtUnload {
    ~ForgetCallbacksAtUnload() {
        rynsim::SetRefreshCallback(rynsim::Carrier::kUsb, nullptr, nullptr);
        rynsim::SetHWStatusCallback(rynsim::Carrier::kUsb, nullptr, nullptr);
    }
} g_forgetCallbacks;

}  // namespace

extern "C" {

RYN_API int RynUsbOpen(int) {
    const int result = rynsim::OpenDriver(rynsim::Carrier::kUsb, "RynDrvUsb");
    std::lock_guard lock(g_mutex);
    g_boards.clear();
    const uint32_t count = rynsim::BoardCount(rynsim::Carrier::kUsb);
    for (uint32_t i = 0; i < count; ++i) {
        g_boards.push_back(std::make_unique<SimUsbBoard>(i));
    }
    return result;
}

RYN_API void RynUsbClose() {
    rynsim::CloseDriver(rynsim::Carrier::kUsb);
    std::lock_guard lock(g_mutex);
    g_boards.clear();
}

RYN_API IRynUsbBoard* RynUsbOpenBoard(uint32_t index) {
    std::lock_guard lock(g_mutex);
    return index < g_boards.size() ? g_boards[index].get() : nullptr;
}

RYN_API void RynUsbCloseBoard(IRynUsbBoard*) {}

RYN_API int RynUsbGetBoardIndex(uint32_t n) {
    std::lock_guard lock(g_mutex);
    return n < g_boards.size() ? static_cast<int>(n) : -1;
}

RYN_API int RynUsbGetBoardCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_boards.size());
}

RYN_API int RynUsbGetBoardInfo(uint32_t index, void* info) {
    return rynsim::GetBoardInfo(rynsim::Carrier::kUsb, index, static_cast<RynBoardInfo*>(info)) ? 1
                                                                                                : 0;
}

RYN_API intptr_t RynUsbGetError(uint32_t code) {
    return ryn::driver::ErrorText(code);
}
// Kept in the simulated world, where rynsim::RaiseRefresh and RaiseHWStatus find them.
RYN_API void RynUsbSetRefreshCallback(RynRefreshCallback fn, void* context) {
    rynsim::SetRefreshCallback(rynsim::Carrier::kUsb, fn, context);
}
RYN_API void RynUsbSetHWStatusCallback(RynHWStatusCallback fn, void* context) {
    rynsim::SetHWStatusCallback(rynsim::Carrier::kUsb, fn, context);
}
RYN_API uint32_t RynUsbGetDLLVer() {
    return ryn::driver::kDllVersion;
}

}  // extern "C"
