// Simulated PCI carrier driver: board objects over the simulated world.
#include <memory>
#include <mutex>
#include <vector>

#include "RynDrvApi.h"
#include "RynErrorCodes.h"
#include "RynSim.h"

namespace {

constexpr const char* kRynSourceFile = "RynDrv.cpp";

class SimPciBoard final : public IRynBoard {
public:
    explicit SimPciBoard(uint32_t index) : m_index(index) {}

    void ResetModule() override { rynsim::CountResetModule(rynsim::Carrier::kPci, m_index); }
    void ResetCarrier() override { rynsim::CountResetCarrier(rynsim::Carrier::kPci, m_index); }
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
    void ComportRead(void*, uint32_t) override { Unsupported(); }
    void ComportWrite(const void*, uint32_t) override { Unsupported(); }
    void ComportCancel(uint32_t) override {}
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
    void* AllocateBuffer(uint32_t, uint32_t, uint32_t, uint32_t*) override { return nullptr; }
    void FreeBuffer(void*) override {}
    void Reserved31() override { Unsupported(); }
    RynTransfer* OpenTransfer(uint32_t, uint32_t, void*, uint32_t) override {
        Unsupported();
    }
    void Reserved33() override { Unsupported(); }
    void TransferRead(RynTransfer*, uint32_t, uint32_t) override { Unsupported(); }
    void Reserved35() override { Unsupported(); }
    void TransferWrite(RynTransfer*, uint32_t, uint32_t) override { Unsupported(); }
    void CloseTransfer(RynTransfer*) override {}
    void Cancel(uint32_t, uint32_t) override {}

private:
    [[noreturn]] static void Unsupported() { RYN_RAISE(ryn::kErrDriverParameter); }

    uint32_t m_index;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<SimPciBoard>> g_boards;

}  // namespace

extern "C" {

RYN_API int RynOpen() {
    rynsim::CountDriverOpen(rynsim::Carrier::kPci);
    std::lock_guard lock(g_mutex);
    g_boards.clear();
    const uint32_t count = rynsim::BoardCount(rynsim::Carrier::kPci);
    for (uint32_t i = 0; i < count; ++i) {
        g_boards.push_back(std::make_unique<SimPciBoard>(i));
    }
    return rynsim::OpenResult(rynsim::Carrier::kPci);
}

RYN_API void RynClose() {
    rynsim::CountDriverClose(rynsim::Carrier::kPci);
    std::lock_guard lock(g_mutex);
    g_boards.clear();
}

RYN_API IRynBoard* RynOpenBoard(uint32_t index) {
    std::lock_guard lock(g_mutex);
    return index < g_boards.size() ? g_boards[index].get() : nullptr;
}

RYN_API void RynCloseBoard(IRynBoard*) {}

RYN_API int RynGetBoardInfo(uint32_t index, void* info) {
    std::lock_guard lock(g_mutex);
    if (info == nullptr || index >= g_boards.size()) {
        return 0;
    }
    RynBoardInfo record{};
    record.nType = kRynCarrierPci;
    record.nIndex = index;
    auto* out = static_cast<RynBoardInfo*>(info);
    *out = record;
    return 1;
}

RYN_API int RynGetBoardIndex(uint32_t n) {
    std::lock_guard lock(g_mutex);
    return n < g_boards.size() ? static_cast<int>(n) : -1;
}

RYN_API int RynGetBoardCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_boards.size());
}

RYN_API uint32_t RynGetDLLVer() { return 0x00010000; }
RYN_API uint32_t RynGetDLLBuildNo() { return 1; }
RYN_API intptr_t RynGetError(uint32_t code) {
    RYNExc record{};
    record.nCode = code;
    return reinterpret_cast<intptr_t>(GetErrorText(record));
}
RYN_API void* RynGetFactory() { return nullptr; }
RYN_API uint32_t RynGetPluginVersion() { return 0x00010000; }
RYN_API void RynSetRefreshCallback(RynRefreshCallback, void*) {}
RYN_API void RynSetHWStatusCallback(RynHWStatusCallback, void*) {}

}  // extern "C"
