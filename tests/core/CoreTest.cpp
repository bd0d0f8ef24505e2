// Operations of the module core that the model classes use and the library does not export:
// register reads, raw comport transfers and draining the comport.
#include <gtest/gtest.h>

#include <memory>

#include "RynDrvApi.h"
#include "RynErrorCodes.h"
#include "RynFPGA1.h"
#include "RynSim.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// The simulated PCI driver, loaded and started as the library would, handing out board 0.
class Core : public testing::Test {
protected:
    void SetUp() override {
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        rynsim::SetBoardCount(Carrier::kUsb, 1);
        m_pci = ryn::platform::LoadLibraryByName((ryntest::BinaryDir() + "libRynDrv.so").c_str());
        m_usb =
            ryn::platform::LoadLibraryByName((ryntest::BinaryDir() + "libRynDrvUsb.so").c_str());
        ASSERT_NE(m_pci, nullptr);
        ASSERT_NE(m_usb, nullptr);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynOpen>(m_pci, "RynOpen")(), 0);
        ASSERT_EQ(ryn::platform::ResolveFunction<PFN_RynUsbOpen>(m_usb, "RynUsbOpen")(0), 0);
        m_module = std::make_unique<CRynFPGA>(
            ryn::platform::ResolveFunction<PFN_RynOpenBoard>(m_pci, "RynOpenBoard")(0));
        m_usbModule = std::make_unique<CRynFPGA>(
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
    std::unique_ptr<CRynFPGA> m_module;
    std::unique_ptr<CRynFPGA> m_usbModule;
};

void Record(uint32_t word, void* context) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(word);
}

}  // namespace

TEST_F(Core, ReadRegisterSendsTheReadWordAndKeepsTheLow16Bits) {
    std::vector<uint32_t> reported;
    m_module->SetCallback(&Record, &reported);
    // The module answers with the register's value.
    m_module->WriteRegister(0x00070BEE);
    EXPECT_EQ(m_module->ReadRegister(0x00070000), 0x0BEE);

    // Whatever word comes first is the answer; its high half is dropped.
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0xABCD1234});
    EXPECT_EQ(m_module->ReadRegister(0x00030000), 0x1234);
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0),
              (std::vector<uint32_t>{0x10070BEE, 0x20070000, 0x20030000}));
    EXPECT_EQ(reported, (std::vector<uint32_t>{0x10070BEE, 0x20070000, 0x20030000}));
}

TEST_F(Core, ReadRegisterFailuresRestoreTheTimeout) {
    const struct {
        rynsim::Operation failing;
        uint32_t code;
        size_t reported;  // a failed send is not reported; a failed answer comes after the report
    } cases[] = {
        {rynsim::Operation::kComportWrite, 0x00020001, 0},
        {rynsim::Operation::kComportRead, 0x00020002, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> reported;
        m_module->SetCallback(&Record, &reported);
        m_module->SetTimeout(0);
        rynsim::SetOperationError(Carrier::kPci, 0, c.failing, {.code = c.code, .count = 1});
        try {
            m_module->ReadRegister(0x00010000);
            ADD_FAILURE() << "nothing thrown";
        } catch (RYNExc& error) {
            EXPECT_EQ(error.nCode, c.code);
        }
        EXPECT_EQ(reported.size(), c.reported);
        EXPECT_EQ(m_module->GetTimeout(), 0u);
        rynsim::ClearOperationError(Carrier::kPci, 0, c.failing);
    }
}

TEST_F(Core, DrainComportDropsWaitingWordsAndRestoresTheTimeout) {
    for (const uint32_t callers : {0u, 250u}) {
        m_module->SetTimeout(callers);
        rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4, 5});
        m_module->DrainComport();
        EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);
        EXPECT_EQ(m_module->GetTimeout(), callers);
        m_module->DrainComport();  // nothing waiting: ends at the first 1 ms time-out
        EXPECT_EQ(m_module->GetTimeout(), callers);
    }
}

TEST_F(Core, DrainComportSwallowsBoardErrors) {
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportRead,
                              {.code = 0x000B0008});
    m_module->SetTimeout(300);
    EXPECT_NO_THROW(m_module->DrainComport());
    EXPECT_EQ(m_module->GetTimeout(), 300u);
}

TEST_F(Core, RawComportTransfersIgnoreTheUsbBoard) {
    uint32_t word = 0x11223344;
    m_usbModule->WriteComport(&word, 4);
    m_usbModule->ReadComport(&word, 4);
    m_usbModule->DrainComport();
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_TRUE(rynsim::Trace(Carrier::kUsb, 0).empty());
}
