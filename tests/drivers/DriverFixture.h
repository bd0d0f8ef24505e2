// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for tests of the simulated carrier drivers: loads the built RynDrv and RynDrvUsb by path,
// as the module library does, and hands out their board objects on a freshly reset world.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Library.h"
#include "ModuleLibrary.h"
#include "RynDrvApi.h"
#include "RynSim.h"

namespace ryntest {

// The two driver libraries, loaded once per test program and kept.
class DriverLibraries {
public:
    static DriverLibraries& Get();

    PFN_RynOpen rynOpen = nullptr;
    PFN_RynClose rynClose = nullptr;
    PFN_RynOpenBoard rynOpenBoard = nullptr;
    PFN_RynGetBoardInfo rynGetBoardInfo = nullptr;
    PFN_RynSetRefreshCallback rynSetRefreshCallback = nullptr;
    PFN_RynSetHWStatusCallback rynSetHWStatusCallback = nullptr;
    PFN_RynUsbOpen usbOpen = nullptr;
    PFN_RynUsbClose usbClose = nullptr;
    PFN_RynUsbOpenBoard usbOpenBoard = nullptr;
    PFN_RynUsbGetBoardInfo usbGetBoardInfo = nullptr;
    PFN_RynUsbSetRefreshCallback usbSetRefreshCallback = nullptr;
    PFN_RynUsbSetHWStatusCallback usbSetHWStatusCallback = nullptr;

private:
    DriverLibraries();
    template <typename Fn>
    static Fn Resolve(ryn::platform::LibraryHandle library, const char* name);

    ryn::platform::LibraryHandle m_pci = nullptr;
    ryn::platform::LibraryHandle m_usb = nullptr;
};

// Code and text of the RYNExc a call throws; code 0 when it throws nothing.
struct Thrown {
    uint32_t code = 0;
    std::string text;
};
Thrown ThrownBy(const std::function<void()>& call);

// One register write of a model's sequence, as its library class sends it.
struct RegisterWrite {
    uint32_t address;
    uint16_t value;
};

std::vector<uint8_t> LittleEndian(uint32_t word);
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset);

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    IRynBoard* OpenPci(uint32_t index = 0);
    IRynUsbBoard* OpenUsb(uint32_t index = 0);

    // One command word over the PCI comport / the USB link, and one answer word back.
    static void SendWord(IRynBoard* board, uint32_t word);
    static uint32_t ReadWord(IRynBoard* board);
    static uint32_t ReadRegister(IRynBoard* board, uint32_t address);
    static void WriteRegister(IRynBoard* board, uint32_t address, uint16_t value);
    static void WriteRegisters(IRynBoard* board, const std::vector<RegisterWrite>& writes);
    static std::vector<uint8_t> ReadComport(IRynBoard* board, uint32_t bytes);
    // Starts a comport read of board 0 of the PCI carrier on another thread, waits until it
    // blocks, cancels it and returns what it threw: a read that had its data throws nothing.
    static Thrown ComportReadEndedByCancel(IRynBoard* board, uint32_t bytes);

    DriverLibraries& m_drivers = DriverLibraries::Get();

private:
    bool m_pciOpen = false;
    bool m_usbOpen = false;
};

}  // namespace ryntest
