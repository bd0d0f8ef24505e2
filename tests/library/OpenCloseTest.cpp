// SPDX-License-Identifier: GPL-3.0-or-later
// Opening module objects on the simulated carriers, the board queries, and closing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "RynBoard.h"
#include "RynErrorCodes.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace {

using rynsim::Carrier;

class OpenClose : public ryntest::SimFixture {
protected:
    // RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process,
    // without loading it; the reference that handle adds is dropped at once so the check never
    // keeps a driver loaded.
    static bool DriverLoaded(const char* file) {
        void* handle = ::dlopen((ryntest::SimDriverDir() + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

    RYNExc OpenFailure(uint32_t index) {
        // Closing what Open returns keeps an open that wrongly succeeds from leaving an object
        // behind for the rest of the test.
        const ryntest::Thrown thrown =
            ryntest::WhatThrew([&] { Library().Close(Library().Open(index)); });
        EXPECT_TRUE(thrown.raised) << "open " << index << " succeeded";
        return thrown.record;
    }
};

}  // namespace

TEST_F(OpenClose, DefaultWorldHasOnePciBoard) {
    auto module = Open(0);
    (*module)->ResetModule();
    (*module)->ResetCarrier();
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 1u);
    // The default world has no board that index 1 reaches, so that open fails with kErrBoardOpen.
    EXPECT_EQ(OpenFailure(1).nCode, ryn::kErrBoardOpen);
}

// Index 0 exists on both carriers and goes to PCI; index 1 exists only on USB and reaches USB
// board 1 under the same number, so USB board 0 is never reset.
TEST_F(OpenClose, PciBoardWinsOverUsbBoardWithTheSameIndex) {
    rynsim::SetBoardCount(Carrier::kUsb, 2);
    auto pci = Open(0);
    (*pci)->ResetModule();
    auto usb = Open(1);
    (*usb)->ResetModule();
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 0).resetModule, 0u);
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 1).resetModule, 1u);
}

TEST_F(OpenClose, ResetCarrierOnAUsbBoardDoesNothing) {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    auto usb = Open(0);
    (*usb)->ResetCarrier();
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 0).resetCarrier, 0u);
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 0).resetModule, 0u);
    (*usb)->ResetModule();
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 0).resetModule, 1u);
}

TEST_F(OpenClose, UnusableDriverIsDroppedAndTheOtherServes) {
    // A nonzero open result makes RynDrv unusable: it is unloaded again and index 0 goes to USB
    // board 0.
    rynsim::SetOpenResult(Carrier::kPci, 5);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    auto usb = Open(0);
    (*usb)->ResetModule();
    EXPECT_EQ(rynsim::Counters(Carrier::kUsb, 0).resetModule, 1u);
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 0u);
    EXPECT_FALSE(DriverLoaded("libRynDrv.so"));
    EXPECT_TRUE(DriverLoaded("libRynDrvUsb.so"));
}

TEST_F(OpenClose, NeitherDriverUsableFailsTheOpen) {
    rynsim::SetOpenResult(Carrier::kPci, 1);
    rynsim::SetOpenResult(Carrier::kUsb, 1);
    const RYNExc error = OpenFailure(0);
    // With both drivers unusable the open fails with kErrDriverOpen, not kErrBoardOpen, and
    // neither library stays loaded.
    EXPECT_EQ(error.nCode, ryn::kErrDriverOpen);
    EXPECT_STREQ(error.szText, "Fail to open the RynDrv library");
    EXPECT_STREQ(error.szFile, "RynFPGA.cpp");
    EXPECT_FALSE(DriverLoaded("libRynDrv.so"));
    EXPECT_FALSE(DriverLoaded("libRynDrvUsb.so"));
}

TEST_F(OpenClose, NoBoardAnywhereFailsTheOpen) {
    // With no PCI board and the USB count at its default, index 0 has no board and the open fails
    // with kErrBoardOpen.
    rynsim::SetBoardCount(Carrier::kPci, 0);
    const RYNExc error = OpenFailure(0);
    EXPECT_EQ(error.nCode, ryn::kErrBoardOpen);
    EXPECT_STREQ(error.szText, "Could not open the interface to the carrier board");
}

TEST_F(OpenClose, DriversStartOnceAndAgainAfterAClose) {
    auto first = Open(0);
    auto second = Open(0);
    EXPECT_NE(first->get(), second->get());
    EXPECT_EQ(rynsim::DriverOpens(Carrier::kPci), 1u);
    EXPECT_EQ(rynsim::DriverOpens(Carrier::kUsb), 1u);
    second.reset();  // the close stops both drivers, though another object is still open
    EXPECT_EQ(rynsim::DriverCloses(Carrier::kPci), 1u);
    EXPECT_FALSE(DriverLoaded("libRynDrv.so"));
    // After that close the next open starts RynDrv again, taking its start count to 2.
    auto third = Open(0);
    EXPECT_EQ(rynsim::DriverOpens(Carrier::kPci), 2u);
    EXPECT_TRUE(DriverLoaded("libRynDrv.so"));
}

TEST_F(OpenClose, CloseOfNullStillStopsTheDrivers) {
    Library().Close(Library().Open(0));
    auto module = Open(0);
    EXPECT_TRUE(DriverLoaded("libRynDrvUsb.so"));
    // A null object still stops both drivers although module is open; with the close on the first
    // line that makes two RynDrvUsb closes.
    Library().Close(nullptr);
    EXPECT_FALSE(DriverLoaded("libRynDrv.so"));
    EXPECT_FALSE(DriverLoaded("libRynDrvUsb.so"));
    EXPECT_EQ(rynsim::DriverCloses(Carrier::kUsb), 2u);
}

TEST_F(OpenClose, BoardCountComesFromRynDrvUsbWhenItIsUsable) {
    rynsim::SetBoardCount(Carrier::kPci, 1);
    rynsim::SetBoardCount(Carrier::kUsb, 3);
    auto module = Open(0);
    // With both drivers usable the count is RynDrvUsb's 3, not the PCI 1 or a sum of 4, and index
    // 2 maps to 2.
    EXPECT_EQ(Library().GetBoardCount(), 3);
    EXPECT_EQ(Library().GetBoardIndex(2), 2);
    module.reset();

    rynsim::SetOpenResult(Carrier::kUsb, 1);
    auto pciOnly = Open(0);
    // With RynDrvUsb's open failing, the count falls back to RynDrv's 1, and index 2, past that
    // count, gives -1.
    EXPECT_EQ(Library().GetBoardCount(), 1);
    EXPECT_EQ(Library().GetBoardIndex(2), -1);
}

TEST_F(OpenClose, BoardQueriesAnswerFromTheStartedDrivers) {
    using InfoQuery = int (*)(uint32_t, void*);
    using ErrorQuery = intptr_t (*)(uint32_t);
    // Get looks these exports up by name so they can be called before any open.
    const auto pciInfo = Library().Get<InfoQuery>("RynGetBoardInfo");
    const auto usbInfo = Library().Get<InfoQuery>("RynUsbGetBoardInfo");
    const auto pciError = Library().Get<ErrorQuery>("RynGetError");
    const auto usbError = Library().Get<ErrorQuery>("RynUsbGetError");

    // No driver started yet: the queries answer as for a carrier without boards.
    RynBoardInfo info{};
    // The marker shows whether a query wrote into info; it must survive every query made while no
    // driver is started.
    info.nType = 0xDEAD;
    EXPECT_EQ(Library().GetBoardCount(), 0);
    EXPECT_EQ(Library().GetBoardIndex(0), -1);
    EXPECT_EQ(pciInfo(0, &info), 0);
    EXPECT_EQ(usbInfo(0, &info), 0);
    EXPECT_EQ(info.nType, 0xDEADu);
    // The error text query gives 0, no text, before any start.
    EXPECT_EQ(pciError(0x000C000A), 0);

    rynsim::SetBoardCount(Carrier::kUsb, 1);
    rynsim::SetBoardInfoType(Carrier::kUsb, 0, 8);
    auto module = Open();
    // Once opened, RynDrv's board 0 reports type 1 and RynDrvUsb's the 8 set above, each through
    // its own export.
    ASSERT_NE(pciInfo(0, &info), 0);
    EXPECT_EQ(info.nType, 1u);
    ASSERT_NE(usbInfo(0, &info), 0);
    EXPECT_EQ(info.nType, 8u);
    // Both error queries give the same text for the same code.
    for (const ErrorQuery query : {pciError, usbError}) {
        const auto* text = reinterpret_cast<const char*>(query(0x00020002));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "The comport read operation was cancelled.");
    }
}
