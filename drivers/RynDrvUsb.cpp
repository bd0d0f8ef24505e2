// Simulated USB carrier driver: board objects over the simulated world.
#include <memory>
#include <mutex>
#include <vector>

#include "RynDrvApi.h"
#include "RynErrorCodes.h"
#include "RynSim.h"

namespace {

constexpr const char* kRynSourceFile = "RynDrvUsb.cpp";

class SimUsbBoard final : public IRynUsbBoard {
public:
    explicit SimUsbBoard(uint32_t index) : m_index(index) {}

    void Reserved0() override { Unsupported(); }
    void Reset() override { rynsim::CountResetModule(rynsim::Carrier::kUsb, m_index); }
    void Reserved2() override { Unsupported(); }
    void Reserved3() override { Unsupported(); }
    void Reserved4() override { Unsupported(); }
    void Read(void*, uint32_t) override { Unsupported(); }
    void Write(const void*, uint32_t) override { Unsupported(); }
    void Cancel() override {}

private:
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    uint32_t m_index;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<SimUsbBoard>> g_boards;

}  // namespace

extern "C" {

RYN_API int RynUsbOpen(int) {
    rynsim::CountDriverOpen(rynsim::Carrier::kUsb);
    std::lock_guard lock(g_mutex);
    g_boards.clear();
    const uint32_t count = rynsim::BoardCount(rynsim::Carrier::kUsb);
    for (uint32_t i = 0; i < count; ++i) {
        g_boards.push_back(std::make_unique<SimUsbBoard>(i));
    }
    return rynsim::OpenResult(rynsim::Carrier::kUsb);
}

RYN_API void RynUsbClose() {
    rynsim::CountDriverClose(rynsim::Carrier::kUsb);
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
    std::lock_guard lock(g_mutex);
    if (info == nullptr || index >= g_boards.size()) {
        return 0;
    }
    RynBoardInfo record{};
    record.nType = kRynCarrierUsb;
    record.nIndex = index;
    *static_cast<RynBoardInfo*>(info) = record;
    return 1;
}

RYN_API intptr_t RynUsbGetError(uint32_t code) {
    RYNExc record{};
    record.nCode = code;
    return reinterpret_cast<intptr_t>(GetErrorText(record));
}
RYN_API void RynUsbSetRefreshCallback(RynRefreshCallback, void*) {}
RYN_API void RynUsbSetHWStatusCallback(RynHWStatusCallback, void*) {}
RYN_API uint32_t RynUsbGetDLLVer() { return 0x00010000; }

}  // extern "C"
