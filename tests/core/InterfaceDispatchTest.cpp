// SPDX-License-Identifier: GPL-3.0-or-later
// The core calls the operations a model class may override through the interface, so a model's
// versions of WriteData, ReadData, SetTimeout, GetTimeout and ResetModule are the ones used by
// register access, configuration and draining.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// Records each overridable operation the core calls on it, then does what the core would.
class RecordingModel : public CRynFPGA {
public:
    using CRynFPGA::CRynFPGA;

    void WriteData(const void* buffer, uint32_t bytes, uint32_t link) override {
        m_calls.push_back("WriteData " + std::to_string(bytes));
        CRynFPGA::WriteData(buffer, bytes, link);
    }
    void ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        m_calls.push_back("ReadData " + std::to_string(bytes));
        CRynFPGA::ReadData(buffer, bytes, link);
    }
    void SetTimeout(uint32_t milliseconds) override {
        m_calls.push_back("SetTimeout " + std::to_string(milliseconds));
        CRynFPGA::SetTimeout(milliseconds);
    }
    uint32_t GetTimeout() override {
        m_calls.push_back("GetTimeout");
        return CRynFPGA::GetTimeout();
    }
    void ResetModule() override {
        m_calls.push_back("ResetModule");
        CRynFPGA::ResetModule();
    }

    std::vector<std::string> TakeCalls() { return std::exchange(m_calls, {}); }

private:
    std::vector<std::string> m_calls;
};

using InterfaceDispatch = ryntest::CoreBoards<RecordingModel>;
using Calls = std::vector<std::string>;

}  // namespace

TEST_F(InterfaceDispatch, RegisterAccessUsesTheModelsOperations) {
    m_pModule->SetTimeout(250);
    m_pModule->TakeCalls();
    m_pModule->WriteRegister(0x00010005);
    EXPECT_EQ(m_pModule->TakeCalls(),
              (Calls{"GetTimeout", "SetTimeout 1000", "WriteData 4", "SetTimeout 250"}));

    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0x1234});
    EXPECT_EQ(m_pModule->ReadRegister(0x00030000), 0x1234);
    EXPECT_EQ(m_pModule->TakeCalls(), (Calls{"GetTimeout", "SetTimeout 1000", "WriteData 4",
                                             "ReadData 4", "SetTimeout 250"}));
}

TEST_F(InterfaceDispatch, ConfigurationResetsAndSendsThroughTheModel) {
    m_pModule->ConfigureFPGA("any.bit", true);
    EXPECT_EQ(m_pModule->TakeCalls(), (Calls{"ResetModule", "WriteData 4"}));
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
}

TEST_F(InterfaceDispatch, DrainingSetsTheTimeoutThroughTheModel) {
    m_pModule->SetTimeout(0);
    m_pModule->TakeCalls();
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {1});
    m_pModule->DrainComport();
    EXPECT_EQ(m_pModule->TakeCalls(), (Calls{"GetTimeout", "SetTimeout 1", "SetTimeout 0",
                                             "SetTimeout 1", "SetTimeout 0"}));
}
