// SPDX-License-Identifier: LGPL-2.1-or-later
// Simulated PCI carrier driver: board objects that forward to the simulated world, where the
// module emulation shared with the USB carrier lives.
#include <memory>
#include <mutex>
#include <vector>

#include "DriverIdentity.h"
#include "DriverPort.h"
#include "RynDrvApi.h"
#include "RynErrorCodes.h"

namespace {

constexpr const char* kRynSourceFile = "RynDrv.cpp";

using rynsim::Link;
using rynsim::Operation;

class SimPciBoard final : public IRynBoard {
public:
    explicit SimPciBoard(uint32_t index) : m_board(rynsim::Carrier::kPci, index) {}

    void ResetModule() override { m_board.ResetModule(); }
    void ResetCarrier() override { m_board.ResetCarrier(); }
    // Each reserved slot of the interface raises the same parameter error that Unsupported gives.
    // A caller that reaches one gets an exception and never a silent no-op.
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
    // The comport reads, writes and cancels all pass the comport link together with their own
    // operation tag to the shared DriverBoard.
    void ComportRead(void* buffer, uint32_t bytes) override {
        m_board.Read(Link::kComport, buffer, bytes, Operation::kComportRead);
    }
    void ComportWrite(const void* buffer, uint32_t bytes) override {
        m_board.Write(Link::kComport, buffer, bytes, Operation::kComportWrite);
    }
    // The channel argument is ignored, so the whole comport link is cancelled.
    void ComportCancel(uint32_t) override {
        m_board.CancelLink(Link::kComport, Operation::kComportCancel);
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
    // Only the size and the out pointer reach the DriverBoard; the two middle arguments are
    // dropped.
    void* AllocateBuffer(uint32_t bytes, uint32_t, uint32_t, uint32_t* out) override {
        return m_board.AllocateBuffer(bytes, out);
    }
    void FreeBuffer(void* buffer) override { m_board.FreeBuffer(buffer); }
    void Reserved31() override { Unsupported(); }
    // Each transfer call passes its arguments straight through. The RynTransfer handle is whatever
    // DriverBoard::OpenTransfer returned.
    RynTransfer* OpenTransfer(uint32_t kind, uint32_t channel, void* buffer,
                              uint32_t bytes) override {
        return m_board.OpenTransfer(kind, channel, buffer, bytes);
    }
    void Reserved33() override { Unsupported(); }
    void TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes) override {
        m_board.TransferRead(handle, offset, bytes);
    }
    void Reserved35() override { Unsupported(); }
    void TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes) override {
        m_board.TransferWrite(handle, offset, bytes);
    }
    void CloseTransfer(RynTransfer* handle) override { m_board.CloseTransfer(handle); }
    void Cancel(uint32_t kind, uint32_t channel) override { m_board.Cancel(kind, channel); }

private:
    // Marked noreturn because RYN_RAISE leaves by throwing, so the reserved slots need no return
    // path.
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    // Built with the PCI carrier and this board's index, so every call reaches that one board of
    // the simulated world.
    rynsim::DriverBoard m_board;
};

// g_mutex guards g_boards. Pointers handed out by RynOpenBoard live only until the next RynOpen or
// RynClose clears the vector.
std::mutex g_mutex;
std::vector<std::unique_ptr<SimPciBoard>> g_boards;

// The callbacks given to this library go with it, as a real driver's do: once it is unloaded the
// world, which outlasts it, never calls them again.
struct ForgetCallbacksAtUnload {
    // Runs when this static object is destroyed at library unload or program exit. Clearing both
    // PCI callbacks means the world, which outlives this library, never calls into code that is
    // gone.
    ~ForgetCallbacksAtUnload() {
        rynsim::SetRefreshCallback(rynsim::Carrier::kPci, nullptr, nullptr);
        rynsim::SetHWStatusCallback(rynsim::Carrier::kPci, nullptr, nullptr);
    }
} g_forgetCallbacks;

}  // namespace

extern "C" {

// Returns the world's OpenDriver result unchanged, but rebuilds the board list whatever it says.
// For example, if BoardCount reports 2, boards 0 and 1 are created. Only the list is guarded by
// g_mutex; the world is opened before the lock is taken.
RYN_API int RynOpen() {
    const int result = rynsim::OpenDriver(rynsim::Carrier::kPci, "RynDrv");
    std::lock_guard lock(g_mutex);
    g_boards.clear();
    const uint32_t count = rynsim::BoardCount(rynsim::Carrier::kPci);
    for (uint32_t i = 0; i < count; ++i) {
        g_boards.push_back(std::make_unique<SimPciBoard>(i));
    }
    return result;
}

// The world is closed first, and then the board objects that forward to it are dropped.
RYN_API void RynClose() {
    rynsim::CloseDriver(rynsim::Carrier::kPci);
    std::lock_guard lock(g_mutex);
    g_boards.clear();
}

// An index outside the list gives nullptr. The board stays owned by g_boards; the caller only
// borrows it.
RYN_API IRynBoard* RynOpenBoard(uint32_t index) {
    std::lock_guard lock(g_mutex);
    return index < g_boards.size() ? g_boards[index].get() : nullptr;
}

// Does nothing, because boards are owned by g_boards and freed only when RynOpen or RynClose
// clears the list.
RYN_API void RynCloseBoard(IRynBoard*) {}

// The world reports a bool, which becomes 1 or 0. The caller's untyped buffer is taken to be a
// RynBoardInfo.
RYN_API int RynGetBoardInfo(uint32_t index, void* info) {
    return rynsim::GetBoardInfo(rynsim::Carrier::kPci, index, static_cast<RynBoardInfo*>(info)) ? 1
                                                                                                : 0;
}

// Board numbers map to themselves. With 3 boards, 2 gives 2 and 3 gives -1.
RYN_API int RynGetBoardIndex(uint32_t n) {
    std::lock_guard lock(g_mutex);
    return n < g_boards.size() ? static_cast<int>(n) : -1;
}

// Counts the boards built by the last RynOpen, not the world's current count.
RYN_API int RynGetBoardCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_boards.size());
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
// This driver offers no factory, so callers always receive nullptr.
RYN_API void* RynGetFactory() {
    return nullptr;
}
RYN_API uint32_t RynGetPluginVersion() {
    return ryn::driver::kPluginVersion;
}
// Kept in the simulated world, where rynsim::RaiseRefresh and RaiseHWStatus find them.
RYN_API void RynSetRefreshCallback(RynRefreshCallback fn, void* context) {
    rynsim::SetRefreshCallback(rynsim::Carrier::kPci, fn, context);
}
// Like the refresh callback, this is stored per carrier; the PCI and USB libraries each keep their
// own.
RYN_API void RynSetHWStatusCallback(RynHWStatusCallback fn, void* context) {
    rynsim::SetHWStatusCallback(rynsim::Carrier::kPci, fn, context);
}

}  // extern "C"
