// SPDX-License-Identifier: GPL-3.0-or-later
// The core on board objects taken straight from the simulated drivers, loaded and started as the
// library would: board 0 of each carrier, as a Module (the core itself or a class derived from it).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Library.h"
#include "ModuleLibrary.h"
#include "RynDrvApi.h"
#include "RynFPGA1.h"
#include "RynSim.h"

namespace ryntest {

template <typename Module>
class CoreBoards : public testing::Test {
protected:
    void SetUp() override {
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        rynsim::SetBoardCount(rynsim::Carrier::kUsb, 1);
        m_hPci =
            ryn::platform::LoadLibraryByName((ryntest::SimDriverDir() + "libRynDrv.so").c_str());
        m_hUsb =
            ryn::platform::LoadLibraryByName((ryntest::SimDriverDir() + "libRynDrvUsb.so").c_str());
        ASSERT_NE(m_hPci, nullptr);
        ASSERT_NE(m_hUsb, nullptr);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynOpen>(m_hPci, "RynOpen")(), 0);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynUsbOpen>(m_hUsb, "RynUsbOpen")(0), 0);
        m_pModule = std::make_unique<Module>(
            ryn::platform::ResolveFunction<PFN_RynOpenBoard>(m_hPci, "RynOpenBoard")(0));
        m_pUsbModule = std::make_unique<Module>(
            ryn::platform::ResolveFunction<PFN_RynUsbOpenBoard>(m_hUsb, "RynUsbOpenBoard")(0));
    }
    void TearDown() override {
        m_pModule.reset();
        m_pUsbModule.reset();
        ryn::platform::ResolveFunction<PFN_RynClose>(m_hPci, "RynClose")();
        ryn::platform::ResolveFunction<PFN_RynUsbClose>(m_hUsb, "RynUsbClose")();
        ryn::platform::UnloadLibrary(m_hPci);
        ryn::platform::UnloadLibrary(m_hUsb);
    }

    ryn::platform::LibraryHandle m_hPci = nullptr;
    ryn::platform::LibraryHandle m_hUsb = nullptr;
    std::unique_ptr<Module> m_pModule;
    std::unique_ptr<Module> m_pUsbModule;
};

}  // namespace ryntest
