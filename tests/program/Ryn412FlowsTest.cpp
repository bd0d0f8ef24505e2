// The Ryn412 module steps without a window: a failing call ends the configuration at once, with
// the module's text and without the settling wait; a capture that cannot be read is not armed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IFRyn412.h"
#include "Ryn412Flows.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;

class LogHost : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return ++reads, 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string& text) override { log.push_back(text); }
    int reads = 0;
    std::vector<std::string> log;
};

class Ryn412FlowsTest : public ryntest::SimFixture {
protected:
    IFRyn412* OpenRyn412(ryntest::ModuleLibrary& library) {
        auto open = library.Get<PFN_Ryn412Open>("Ryn412Open");
        m_module = open(0);
        return m_module;
    }
    void TearDown() override {
        if (m_module != nullptr) {
            Library().Close(m_module);
        }
        SimFixture::TearDown();
    }
    IFRyn412* m_module = nullptr;
};

TEST_F(Ryn412FlowsTest, AFailingCallEndsTheConfigurationWithoutTheWait) {
    IFRyn412* module = OpenRyn412(Library());
    ASSERT_NE(module, nullptr);
    rynsim::OperationError failure;
    failure.text = "write refused";
    failure.code = 0x000B0004;
    failure.skip = 3;  // the reset's three words go out, the control word fails
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite, failure);
    LogHost host;
    int waits = 0;
    EXPECT_EQ(zentrim::Ryn412ConfigureModule(module, host, {}, [&](uint32_t) { ++waits; }), 1);
    EXPECT_EQ(waits, 0);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].rfind("ERROR: ", 0), 0u);
    EXPECT_NE(host.log[0].find("write refused"), std::string::npos) << host.log[0];
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), 3u);

    rynsim::ClearOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite);
    host.log.clear();
    EXPECT_EQ(zentrim::Ryn412ConfigureModule(module, host, {}, [&](uint32_t ms) { waits += ms; }),
              0);
    EXPECT_EQ(waits, 1000);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(Ryn412FlowsTest, ACaptureThatCannotBeReadIsNotArmed) {
    IFRyn412* module = OpenRyn412(Library());
    ASSERT_NE(module, nullptr);
    zentrim::Ryn412Parameters p;
    p.acquisition.bytes = 0;
    LogHost host;
    EXPECT_EQ(zentrim::Ryn412AcquireData(module, host, p), 1);
    p.acquisition.bytes = 16;
    p.acquisition.hostLink = 5;
    EXPECT_EQ(zentrim::Ryn412AcquireData(module, host, p), 1);
    EXPECT_EQ(host.reads, 0);
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
    EXPECT_EQ(host.log,
              (std::vector<std::string>{zentrim::kNoBytesLine, "ERROR: Unknown host link 5"}));
    EXPECT_EQ(zentrim::Ryn412AcquireData(nullptr, host, {}), 1);
}

}  // namespace
