#include "RynFPGALoad.h"

#include <string>

#include "RynExc.h"
#include "RynVersion.h"

namespace {

constexpr const char* kSourceFile = "..\\..\\..\\..\\Host\\Software\\Include\\RynFPGALoad";
constexpr const char* kLibraryName = "RynFPGA.dll";
constexpr uint32_t kLibraryMissing = 0x00080007;
constexpr uint32_t kExportMissing = 0x00080002;
constexpr uint32_t kLibraryMissingLine = 52;
constexpr uint32_t kFirstExportLine = 71;

constexpr const char* kExportNames[] = {
    "RynFPGAOpen", "RynFPGAClose", "Ryn412Open", "Ryn412Close", "Ryn427Open", "Ryn427Close",
    "Ryn436Open",  "Ryn436Close",  "Ryn448Open", "Ryn448Close", "Ryn455Open", "Ryn455Close",
    "Ryn463Open",  "Ryn463Close",  "Ryn479Open", "Ryn479Close",
};

}  // namespace

// The versioned runtime file ("libRynFPGA.so.2"): a program never needs the development files'
// unversioned link.
CRynFPGALoad::CRynFPGALoad()
    : CRynFPGALoad(ryn::platform::LibraryFileName(kLibraryName, RYN_ABI_VERSION).c_str()) {}

CRynFPGALoad::CRynFPGALoad(const char* libraryName) : m_strLibraryName(libraryName) {
    ClearSlots();
    m_hLibrary = nullptr;
    Load();
}

CRynFPGALoad::~CRynFPGALoad() {
    ryn::platform::UnloadLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    ClearSlots();
}

void CRynFPGALoad::ClearSlots() {
    m_pfnRynFPGAOpen = nullptr;
    m_pfnRynFPGAClose = nullptr;
    m_pfnRyn412Open = nullptr;
    m_pfnRyn412Close = nullptr;
    m_pfnRyn427Open = nullptr;
    m_pfnRyn427Close = nullptr;
    m_pfnRyn436Open = nullptr;
    m_pfnRyn436Close = nullptr;
    m_pfnRyn448Open = nullptr;
    m_pfnRyn448Close = nullptr;
    m_pfnRyn455Open = nullptr;
    m_pfnRyn455Close = nullptr;
    m_pfnRyn463Open = nullptr;
    m_pfnRyn463Close = nullptr;
    m_pfnRyn479Open = nullptr;
    m_pfnRyn479Close = nullptr;
}

bool CRynFPGALoad::AllResolved() const {
    const void* slots[] = {
        reinterpret_cast<const void*>(m_pfnRynFPGAOpen),
        reinterpret_cast<const void*>(m_pfnRynFPGAClose),
        reinterpret_cast<const void*>(m_pfnRyn412Open),
        reinterpret_cast<const void*>(m_pfnRyn412Close),
        reinterpret_cast<const void*>(m_pfnRyn427Open),
        reinterpret_cast<const void*>(m_pfnRyn427Close),
        reinterpret_cast<const void*>(m_pfnRyn436Open),
        reinterpret_cast<const void*>(m_pfnRyn436Close),
        reinterpret_cast<const void*>(m_pfnRyn448Open),
        reinterpret_cast<const void*>(m_pfnRyn448Close),
        reinterpret_cast<const void*>(m_pfnRyn455Open),
        reinterpret_cast<const void*>(m_pfnRyn455Close),
        reinterpret_cast<const void*>(m_pfnRyn463Open),
        reinterpret_cast<const void*>(m_pfnRyn463Close),
        reinterpret_cast<const void*>(m_pfnRyn479Open),
        reinterpret_cast<const void*>(m_pfnRyn479Close),
    };
    for (const void* slot : slots) {
        if (slot == nullptr) {
            return false;
        }
    }
    return true;
}

int CRynFPGALoad::Load() {
    using ryn::platform::ResolveFunction;
    if (m_hLibrary != nullptr) {
        return 0;
    }
    m_hLibrary = ryn::platform::LoadLibraryByName(m_strLibraryName.c_str());
    if (m_hLibrary == nullptr) {
        throw MakeRynError(kLibraryMissing, kSourceFile, kLibraryMissingLine,
                           "Could not find RynFPGA.dll");
    }
    // Every name is looked up before any is checked, so the report names the first missing one
    // in slot order.
    void* resolved[16];
    for (size_t i = 0; i < 16; ++i) {
        resolved[i] = ryn::platform::ResolveExport(m_hLibrary, kExportNames[i]);
    }
    m_pfnRynFPGAOpen = reinterpret_cast<OpenFn<IFRynFPGA>>(resolved[0]);
    m_pfnRynFPGAClose = reinterpret_cast<CloseFn<IFRynFPGA>>(resolved[1]);
    m_pfnRyn412Open = reinterpret_cast<OpenFn<IFRyn412>>(resolved[2]);
    m_pfnRyn412Close = reinterpret_cast<CloseFn<IFRyn412>>(resolved[3]);
    m_pfnRyn427Open = reinterpret_cast<OpenFn<IFRyn427>>(resolved[4]);
    m_pfnRyn427Close = reinterpret_cast<CloseFn<IFRyn427>>(resolved[5]);
    m_pfnRyn436Open = reinterpret_cast<OpenFn<IFRyn436>>(resolved[6]);
    m_pfnRyn436Close = reinterpret_cast<CloseFn<IFRyn436>>(resolved[7]);
    m_pfnRyn448Open = reinterpret_cast<OpenFn<IFRyn448>>(resolved[8]);
    m_pfnRyn448Close = reinterpret_cast<CloseFn<IFRyn448>>(resolved[9]);
    m_pfnRyn455Open = reinterpret_cast<OpenFn<IFRyn455>>(resolved[10]);
    m_pfnRyn455Close = reinterpret_cast<CloseFn<IFRyn455>>(resolved[11]);
    m_pfnRyn463Open = reinterpret_cast<OpenFn<IFRyn463>>(resolved[12]);
    m_pfnRyn463Close = reinterpret_cast<CloseFn<IFRyn463>>(resolved[13]);
    m_pfnRyn479Open = reinterpret_cast<OpenFn<IFRyn479>>(resolved[14]);
    m_pfnRyn479Close = reinterpret_cast<CloseFn<IFRyn479>>(resolved[15]);
    for (size_t i = 0; i < 16; ++i) {
        if (resolved[i] == nullptr) {
            // The program ends after this report; a loader that failed is never used, so the
            // library does not stay mapped for nothing.
            ryn::platform::UnloadLibrary(m_hLibrary);
            m_hLibrary = nullptr;
            ClearSlots();
            const std::string text =
                std::string("Could not locate ") + kExportNames[i] + "() function.";
            throw MakeRynError(kExportMissing, kSourceFile,
                               kFirstExportLine + static_cast<uint32_t>(i), text.c_str());
        }
    }
    return 0;
}
