// SPDX-License-Identifier: GPL-3.0-or-later
// The module library as a caller sees it: loaded by path at run time, used through its exports.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "IFRynFPGA.h"
#include "Library.h"

namespace ryntest {

// Directory of the built libraries and programs.
std::string BinaryDir();
// The module library's private folder of the simulated drivers in the build tree, where the
// library looks for them last.
std::string SimDriverDir();

class ModuleLibrary {
public:
    // Loads the library file at path (by default the built one).
    explicit ModuleLibrary(const std::string& path = BinaryDir() + "libRynFPGA.so");
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // An export by name; throws std::runtime_error when it is missing.
    template <typename Fn>
    Fn Get(const char* name) const {
        auto fn = ryn::platform::ResolveFunction<Fn>(m_hLibrary, name);
        if (fn == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return fn;
    }

    IFRynFPGA* Open(uint32_t index) const { return Get<PFN_RynFPGAOpen>("RynFPGAOpen")(index); }
    // Closes the object (null: only stops the drivers).
    void Close(IFRynFPGA* object) const { Get<PFN_RynFPGAClose>("RynFPGAClose")(object); }

    int GetBoardCount() const { return Get<int (*)()>("RynGetBoardCount")(); }
    int GetBoardIndex(uint32_t n) const { return Get<int (*)(uint32_t)>("RynGetBoardIndex")(n); }

private:
    ryn::platform::LibraryHandle m_hLibrary = nullptr;
};

// A module object that is closed through the library when it goes out of scope.
class OpenModule {
public:
    OpenModule(const ModuleLibrary& library, IFRynFPGA* object)
        : m_pLibrary(&library), m_pObject(object) {}
    ~OpenModule() { m_pLibrary->Close(m_pObject); }
    OpenModule(const OpenModule&) = delete;
    OpenModule& operator=(const OpenModule&) = delete;

    IFRynFPGA* operator->() const { return m_pObject; }
    IFRynFPGA* get() const { return m_pObject; }

private:
    const ModuleLibrary* m_pLibrary;
    IFRynFPGA* m_pObject;
};

// The library built beside the drivers, loaded once per test program.
ModuleLibrary& BuiltLibrary();

}  // namespace ryntest
