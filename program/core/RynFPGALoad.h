// The program's binding of the module library: loads it by name at run time and offers the open
// and close exports that the program uses as member operations.
#pragma once

#include <cstdint>
#include <string>

#include "IFRynModels.h"
#include "Library.h"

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
    IFRyn412* Ryn412Open(uint32_t index) { return m_pfnRyn412Open(index); }
    void Ryn412Close(IFRyn412* object) { m_pfnRyn412Close(object); }
    IFRyn427* Ryn427Open(uint32_t index) { return m_pfnRyn427Open(index); }
    void Ryn427Close(IFRyn427* object) { m_pfnRyn427Close(object); }
    IFRyn448* Ryn448Open(uint32_t index) { return m_pfnRyn448Open(index); }
    void Ryn448Close(IFRyn448* object) { m_pfnRyn448Close(object); }
    IFRyn455* Ryn455Open(uint32_t index) { return m_pfnRyn455Open(index); }
    void Ryn455Close(IFRyn455* object) { m_pfnRyn455Close(object); }
    IFRyn479* Ryn479Open(uint32_t index) { return m_pfnRyn479Open(index); }
    void Ryn479Close(IFRyn479* object) { m_pfnRyn479Close(object); }

    // Whether every slot is set, and whether the library is loaded (for checks of the unload).
    bool AllResolved() const;
    bool IsLoaded() const { return m_hLibrary != nullptr; }

protected:
    // Loads the library from another name or path; the program always uses the default.
    explicit CRynFPGALoad(const char* libraryName);

private:
    template <typename Object>
    using OpenFn = Object* (*)(uint32_t index);
    template <typename Object>
    using CloseFn = void (*)(Object* object);

    void ClearSlots();

    std::string m_strLibraryName;
    OpenFn<IFRynFPGA> m_pfnRynFPGAOpen;
    CloseFn<IFRynFPGA> m_pfnRynFPGAClose;
    OpenFn<IFRyn412> m_pfnRyn412Open;
    CloseFn<IFRyn412> m_pfnRyn412Close;
    OpenFn<IFRyn427> m_pfnRyn427Open;
    CloseFn<IFRyn427> m_pfnRyn427Close;
    OpenFn<IFRyn436> m_pfnRyn436Open;
    CloseFn<IFRyn436> m_pfnRyn436Close;
    OpenFn<IFRyn448> m_pfnRyn448Open;
    CloseFn<IFRyn448> m_pfnRyn448Close;
    OpenFn<IFRyn455> m_pfnRyn455Open;
    CloseFn<IFRyn455> m_pfnRyn455Close;
    OpenFn<IFRyn463> m_pfnRyn463Open;
    CloseFn<IFRyn463> m_pfnRyn463Close;
    OpenFn<IFRyn479> m_pfnRyn479Open;
    CloseFn<IFRyn479> m_pfnRyn479Close;
    ryn::platform::LibraryHandle m_hLibrary;
};
