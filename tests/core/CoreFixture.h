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
        rynsim::SetBoardCount(rynsim::Carrier::kUsb, 1);
        m_pci = ryn::platform::LoadLibraryByName((ryntest::BinaryDir() + "libRynDrv.so").c_str());
        m_usb =
            ryn::platform::LoadLibraryByName((ryntest::BinaryDir() + "libRynDrvUsb.so").c_str());
        ASSERT_NE(m_pci, nullptr);
        ASSERT_NE(m_usb, nullptr);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynOpen>(m_pci, "RynOpen")(), 0);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynUsbOpen>(m_usb, "RynUsbOpen")(0), 0);
        m_module = std::make_unique<Module>(
            ryn::platform::ResolveFunction<PFN_RynOpenBoard>(m_pci, "RynOpenBoard")(0));
        m_usbModule = std::make_unique<Module>(
            ryn::platform::ResolveFunction<PFN_RynUsbOpenBoard>(m_usb, "RynUsbOpenBoard")(0));
    }
    void TearDown() override {
        m_module.reset();
        m_usbModule.reset();
        ryn::platform::ResolveFunction<PFN_RynClose>(m_pci, "RynClose")();
        ryn::platform::ResolveFunction<PFN_RynUsbClose>(m_usb, "RynUsbClose")();
        ryn::platform::UnloadLibrary(m_pci);
        ryn::platform::UnloadLibrary(m_usb);
    }

    ryn::platform::LibraryHandle m_pci = nullptr;
    ryn::platform::LibraryHandle m_usb = nullptr;
    std::unique_ptr<Module> m_module;
    std::unique_ptr<Module> m_usbModule;
};

}  // namespace ryntest
