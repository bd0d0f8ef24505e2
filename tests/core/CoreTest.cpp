// SPDX-License-Identifier: GPL-3.0-or-later
// Operations of the module core that the model classes use and the library does not export:
// register reads, raw comport transfers and draining the comport.
#include <gtest/gtest.h>

#include <memory>

#include "CoreFixture.h"
#include "RynDrvApi.h"
#include "RynErrorCodes.h"
#include "RynFPGA1.h"
#include "RynSim.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

using Core = ryntest::CoreBoards<CRynFPGA>;

void Record(uint32_t word, void* context) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(word);
}

}  // namespace

TEST_F(Core, ReadRegisterSendsTheReadWordAndKeepsTheLow16Bits) {
    std::vector<uint32_t> reported;
    m_pModule->SetCallback(&Record, &reported);
    // The module answers with the register's value.
    m_pModule->WriteRegister(0x00070BEE);
    EXPECT_EQ(m_pModule->ReadRegister(0x00070000), 0x0BEE);

    // Whatever word comes first is the answer; its high half is dropped.
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0xABCD1234});
    EXPECT_EQ(m_pModule->ReadRegister(0x00030000), 0x1234);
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
        m_pModule->SetCallback(&Record, &reported);
        m_pModule->SetTimeout(0);
        rynsim::SetOperationError(Carrier::kPci, 0, c.failing, {.code = c.code, .count = 1});
        EXPECT_EQ(ryntest::ThrownCode([&] { (void)m_pModule->ReadRegister(0x00010000); }), c.code);
        EXPECT_EQ(reported.size(), c.reported);
        EXPECT_EQ(m_pModule->GetTimeout(), 0u);
        rynsim::ClearOperationError(Carrier::kPci, 0, c.failing);
    }
}

TEST_F(Core, DrainComportDropsWaitingWordsAndRestoresTheTimeout) {
    for (const uint32_t callers : {0u, 250u}) {
        m_pModule->SetTimeout(callers);
        rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4, 5});
        m_pModule->DrainComport();
        EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);
        EXPECT_EQ(m_pModule->GetTimeout(), callers);
        m_pModule->DrainComport();  // nothing waiting: ends at the first 1 ms time-out
        EXPECT_EQ(m_pModule->GetTimeout(), callers);
    }
}

TEST_F(Core, DrainComportSwallowsBoardErrors) {
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportRead,
                              {.code = 0x000B0008});
    m_pModule->SetTimeout(300);
    EXPECT_NO_THROW(m_pModule->DrainComport());
    EXPECT_EQ(m_pModule->GetTimeout(), 300u);
}

TEST_F(Core, RawComportTransfersIgnoreTheUsbBoard) {
    uint32_t word = 0x11223344;
    m_pUsbModule->WriteComport(&word, 4);
    m_pUsbModule->ReadComport(&word, 4);
    m_pUsbModule->DrainComport();
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_TRUE(rynsim::Trace(Carrier::kUsb, 0).empty());
}
