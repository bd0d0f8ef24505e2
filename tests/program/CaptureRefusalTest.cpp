// SPDX-License-Identifier: GPL-3.0-or-later
// Every page's capture refuses what it cannot read or store before anything is armed, each with
// the same line: no bytes, a negative count, a folder the file cannot be written in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AcquisitionFiles8.h"
#include "IFRynModels.h"
#include "PageFlowFixture.h"
#include "Ryn412Flows.h"
#include "Ryn427Acquire.h"
#include "Ryn455Flows.h"
#include "Ryn479Flows.h"

namespace {

struct Counts {
    uint32_t bytes;
    uint32_t avoid;
    std::string file;
    std::string line;  // the first line the flow logs
};

// The Ryn427's host over the fixture's flows.
class PlaybackHost final : public zentrim::IRyn427Host {
public:
    explicit PlaybackHost(zentrim::IAcquisitionHost& flows) : m_flows(flows) {}
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return m_flows.ReadData(buffer, bytes, link);
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes, uint32_t bits) override {
        return m_flows.StoreData(file, buffer, bytes, bits);
    }
    int ReadBlocks(uint32_t bytes, uint32_t link, const zentrim::ReadBlock& block) override {
        return m_flows.ReadBlocks(bytes, link, block);
    }
    void AddLog(const std::string& text) override { m_flows.AddLog(text); }
    void InstallCallback() override {}
    void RemoveCallback() override {}

private:
    zentrim::IAcquisitionHost& m_flows;
};

class CaptureRefusalTest : public PageFlowFixture {
protected:
    // The capture flow of each page over the same counts and file.
    using Capture = std::function<int(const Counts&)>;
    std::vector<std::pair<const char*, Capture>> Captures() {
        auto* ryn412 = OpenModel<IFRyn412>("Ryn412");
        auto* ryn427 = OpenModel<IFRyn427>("Ryn427");
        auto* ryn455 = OpenModel<IFRyn455>("Ryn455");
        auto* ryn479 = OpenModel<IFRyn479>("Ryn479");
        return {
            {"Ryn412",
             [=, this](const Counts& c) {
                 zentrim::Ryn412Parameters p;
                 p.acquisition = {c.file, kRynLinkComport, c.bytes, c.avoid};
                 return zentrim::Ryn412AcquireData(ryn412, *m_host, p);
             }},
            {"Ryn427",
             [=, this](const Counts& c) {
                 zentrim::Ryn427Request r;
                 r.saveFile = c.file;
                 r.bytes = c.bytes;
                 r.bytesToAvoid = c.avoid;
                 PlaybackHost host(*m_host);
                 return zentrim::Ryn427Acquire(ryn427, host, r);
             }},
            {"Ryn455",
             [=, this](const Counts& c) {
                 zentrim::Ryn455Parameters p;
                 p.saveFile = c.file;
                 p.bytes = c.bytes;
                 p.bytesToAvoid = c.avoid;
                 return zentrim::Ryn455AcquireStep(ryn455, *m_host, p);
             }},
            {"Ryn479",
             [=, this](const Counts& c) {
                 zentrim::Ryn479Parameters p;
                 p.saveFile = c.file;
                 p.bytes = c.bytes;
                 p.bytesToAvoid = c.avoid;
                 return zentrim::Ryn479AcquireAndStop(ryn479, *m_host, p, false);
             }},
        };
    }
};

TEST_F(CaptureRefusalTest, EveryPageRefusesBeforeArmingWithTheSameLine) {
    const std::string folder = (std::filesystem::current_path() / "no" / "folder").string();
    const Counts cases[] = {
        {0, 0, "data.txt", zentrim::kNoBytesLine},
        {1024, 0x80000000u, "data.txt", zentrim::kNegativeCountLine},
        {0x80000000u, 0, "data.txt", zentrim::kNegativeCountLine},
        {1024, 0, "no/folder/data.txt", "ERROR: Cannot write files in " + folder},
    };
    for (const auto& [model, capture] : Captures()) {
        for (const Counts& c : cases) {
            SCOPED_TRACE(std::string(model) + ": " + c.line);
            rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
            const size_t wordsBefore =
                rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size();
            m_log.text.clear();
            EXPECT_EQ(capture(c), 1);
            EXPECT_TRUE(m_log.text.starts_with("\r\n" + c.line)) << m_log.text;
            EXPECT_FALSE(rynsim::CaptureByteCount(rynsim::Carrier::kPci, 0).counted);
            // (The Ryn479 runs its stop step after every capture, which drains its link.)
            if (std::string(model) != "Ryn479") {
                EXPECT_EQ(ReadsBegun(), 0u);
                EXPECT_EQ(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size(),
                          wordsBefore);
            }
        }
    }
    EXPECT_FALSE(Exists("data.txt"));
}

}  // namespace
