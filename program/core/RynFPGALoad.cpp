// SPDX-License-Identifier: GPL-3.0-or-later
#include "RynFPGALoad.h"

#include <string>

#include "RynExc.h"
#include "RynVersion.h"

namespace {

// The source name and the line constants are used only as the location in the error records thrown
// by Load.
constexpr const char* kSourceFile = "..\\..\\..\\..\\Host\\Software\\Include\\RynFPGALoad";
constexpr const char* kLibraryName = "RynFPGA.dll";
constexpr uint32_t kLibraryMissing = 0x00080007;
constexpr uint32_t kExportMissing = 0x00080002;
constexpr uint32_t kLibraryMissingLine = 52;
constexpr uint32_t kFirstExportLine = 71;
// Two generic exports, plus an open and a close for each model row.
constexpr size_t kExportCount = 2 + 2 * zentrim::kModelCount;
// Boards queries at most 64 indexes.
constexpr uint32_t kMaxBoards = 64;

// The generic object's pair, then each model's, in the table's order.
constexpr std::array<const char*, kExportCount> kExportNames = [] {
    // Built at compile time. Model i's pair lands at indexes 2 + 2i and 3 + 2i, which is the
    // layout Load unpacks into m_models.
    std::array<const char*, kExportCount> names{"RynFPGAOpen", "RynFPGAClose"};
    size_t at = 2;
    for (const zentrim::ModelRow& row : zentrim::kModelRows) {
        names[at++] = row.openExport;
        names[at++] = row.closeExport;
    }
    return names;
}();

}  // namespace

// The versioned runtime file ("libRynFPGA.so.2"): a program never needs the development files'
// unversioned link.
CRynFPGALoad::CRynFPGALoad()
    : CRynFPGALoad(ryn::platform::LibraryFileName(kLibraryName, RYN_ABI_VERSION).c_str()) {}

// The slots and handle are cleared before Load, so a throw leaves nothing set. This matters
// because the destructor does not run for an object whose constructor threw. Load unloads the
// library itself before throwing for a missing export.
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

// fill({}) sets every model's open and close pointer to null.
void CRynFPGALoad::ClearSlots() {
    m_pfnRynFPGAOpen = nullptr;
    m_pfnRynFPGAClose = nullptr;
    m_models.fill({});
}

bool CRynFPGALoad::AllResolved() const {
    if (m_pfnRynFPGAOpen == nullptr || m_pfnRynFPGAClose == nullptr) {
        return false;
    }
    for (const ModelSlot& slot : m_models) {
        if (slot.open == nullptr || slot.close == nullptr) {
            return false;
        }
    }
    return true;
}

int CRynFPGALoad::Load() {
    // A second call on a loaded object does nothing and returns 0. Otherwise Load either returns 0
    // or throws; it never returns another value.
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
    std::array<void*, kExportCount> resolved{};
    for (size_t i = 0; i < kExportCount; ++i) {
        resolved[i] = ryn::platform::ResolveExport(m_hLibrary, kExportNames[i]);
    }
    m_pfnRynFPGAOpen = reinterpret_cast<PFN_RynFPGAOpen>(resolved[0]);
    m_pfnRynFPGAClose = reinterpret_cast<PFN_RynFPGAClose>(resolved[1]);
    for (size_t i = 0; i < m_models.size(); ++i) {
        // For example, model 0 takes resolved[2] and resolved[3], and model 1 takes resolved[4]
        // and resolved[5].
        m_models[i] = {resolved[2 + 2 * i], resolved[3 + 2 * i]};
    }
    for (size_t i = 0; i < kExportCount; ++i) {
        if (resolved[i] == nullptr) {
            // The program ends after this report; a loader that failed is never used, so the
            // library does not stay mapped for nothing.
            ryn::platform::UnloadLibrary(m_hLibrary);
            m_hLibrary = nullptr;
            ClearSlots();
            const std::string text =
                std::string("Could not locate ") + kExportNames[i] + "() function.";
            // The reported line is 71 plus the slot index: RynFPGAOpen gives 71, RynFPGAClose
            // gives 72, and model i's open gives 73 + 2i.
            throw MakeRynError(kExportMissing, kSourceFile,
                               kFirstExportLine + static_cast<uint32_t>(i), text.c_str());
        }
    }
    return 0;
}

// Each model row expands to its own case. A ModelId outside the rows falls through and returns
// null.
IFRynFPGA* CRynFPGALoad::Open(zentrim::ModelId model, uint32_t index) {
    switch (model) {
#define RYN_OPEN_CASE(name, ...)    \
    case zentrim::ModelId::k##name: \
        return name##Open(index);
        RYN_MODEL_ROWS(RYN_OPEN_CASE)
#undef RYN_OPEN_CASE
    }
    return nullptr;
}

// A ModelId outside the rows does nothing, and the object is not closed.
void CRynFPGALoad::Close(zentrim::ModelId model, IFRynFPGA* object) {
    switch (model) {
#define RYN_CLOSE_CASE(name, interface, ...)          \
    case zentrim::ModelId::k##name:                   \
        name##Close(static_cast<interface*>(object)); \
        return;
        RYN_MODEL_ROWS(RYN_CLOSE_CASE)
#undef RYN_CLOSE_CASE
    }
}

std::vector<CRynFPGALoad::BoardEntry> CRynFPGALoad::Boards(Carrier carrier) const {
    using BoardInfoFn = int (*)(uint32_t index, void* info);
    std::vector<BoardEntry> boards;
    // An unloaded library gives an empty list.
    if (m_hLibrary == nullptr) {
        return boards;
    }
    const auto query = ryn::platform::ResolveFunction<BoardInfoFn>(
        m_hLibrary, carrier == Carrier::kPci ? "RynGetBoardInfo" : "RynUsbGetBoardInfo");
    for (uint32_t index = 0; query != nullptr && index < kMaxBoards; ++index) {
        BoardEntry board;
        board.index = index;
        try {
            // The first index that answers 0 ends the list and is not included.
            if (query(index, &board.info) == 0) {
                break;
            }
        } catch (const RYNExc& record) {
            // A thrown record is kept in the entry, and the scan goes on to the next index.
            board.gone = record;
        }
        boards.push_back(board);
    }
    return boards;
}

// Gives "" when nothing is loaded or when RynFPGAOpen cannot be found.
std::string CRynFPGALoad::LibraryFile() const {
    if (m_hLibrary == nullptr) {
        return "";
    }
    const void* open = ryn::platform::ResolveExport(m_hLibrary, "RynFPGAOpen");
    // The directory comes from the binary that holds RynFPGAOpen, joined with the file name the
    // platform builds from the stored library name.
    return open == nullptr ? ""
                           : ryn::platform::DirectoryOfBinary(open) +
                                 ryn::platform::LibraryFileName(m_strLibraryName);
}

// Looks up any name in the loaded library directly, without the slot table.
void* CRynFPGALoad::FindExport(const char* name) const {
    return ryn::platform::ResolveExport(m_hLibrary, name);
}
