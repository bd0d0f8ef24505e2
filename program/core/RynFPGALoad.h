// SPDX-License-Identifier: GPL-3.0-or-later
// The program's binding of the module library: loads it by name at run time and offers the open
// and close exports that the program uses as member operations. It is the only code of the
// programs that loads the module library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Library.h"
#include "ModelTable.h"
#include "RynBoard.h"

class CRynFPGALoad {
public:
    // Loads "RynFPGA.dll" and resolves the sixteen exports; throws RynExcept when the library or
    // one of them is missing.
    CRynFPGALoad();
    virtual ~CRynFPGALoad();
    CRynFPGALoad(const CRynFPGALoad&) = delete;
    CRynFPGALoad& operator=(const CRynFPGALoad&) = delete;

    int Load();

    IFRynFPGA* RynFPGAOpen(uint32_t index) { return m_pfnRynFPGAOpen(index); }
    void RynFPGAClose(IFRynFPGA* object) { m_pfnRynFPGAClose(object); }

    // A model's object of the board, as its interface or as the generic one.
    template <zentrim::ModelId Id>
    typename zentrim::ModelInterface<Id>::type* Open(uint32_t index) {
        using Interface = typename zentrim::ModelInterface<Id>::type;
        return reinterpret_cast<Interface* (*)(uint32_t)>(Slot(Id).open)(index);
    }
    IFRynFPGA* Open(zentrim::ModelId model, uint32_t index);
    void Close(zentrim::ModelId model, IFRynFPGA* object);

// Every model's close is the generic one exported under the model's name: called as it is defined.
#define RYN_MODEL_ACCESSORS(name, interface, ...)                                          \
    interface* name##Open(uint32_t index) {                                                \
        return Open<zentrim::ModelId::k##name>(index);                                     \
    }                                                                                      \
    void name##Close(interface* object) {                                                  \
        reinterpret_cast<PFN_RynFPGAClose>(Slot(zentrim::ModelId::k##name).close)(object); \
    }
    RYN_MODEL_ROWS(RYN_MODEL_ACCESSORS)
#undef RYN_MODEL_ACCESSORS

    // Whether every slot is set, and whether the library is loaded (for checks of the unload).
    bool AllResolved() const;
    bool IsLoaded() const {
        return m_hLibrary != nullptr;
    }

    // The boards of a carrier with their information records, in index order (the library
    // answers once an open has started the drivers). A board that has gone answers with the
    // driver's record instead.
    enum class Carrier { kPci, kUsb };
    struct BoardEntry {
        uint32_t index = 0;
        RynBoardInfo info{};
        std::optional<RYNExc> gone;
    };
    std::vector<BoardEntry> Boards(Carrier carrier) const;
    // The file the library was loaded from, or "".
    std::string LibraryFile() const;
    // An export beyond the sixteen, by name, or null: for a caller that drives a model which
    // the program's table leaves out.
    void* FindExport(const char* name) const;

protected:
    // Loads the library from another name or path; the program always uses the default.
    explicit CRynFPGALoad(const char* libraryName);

private:
    struct ModelSlot {
        void* open = nullptr;
        void* close = nullptr;
    };
    const ModelSlot& Slot(zentrim::ModelId id) const {
        return m_models[static_cast<uint32_t>(id)];
    }

    void ClearSlots();

    std::string m_strLibraryName;
    PFN_RynFPGAOpen m_pfnRynFPGAOpen;
    PFN_RynFPGAClose m_pfnRynFPGAClose;
    std::array<ModelSlot, zentrim::kModelCount> m_models;
    ryn::platform::LibraryHandle m_hLibrary;
};
