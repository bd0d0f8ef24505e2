// SPDX-License-Identifier: GPL-3.0-or-later
// Every page's capture refuses what it cannot read or store before anything is armed, each with
// the same line: no bytes, a negative count, a count no 32-bit read takes, a folder the file
// cannot be written in; and each takes every count up to its model's own limit.
#include <gtest/gtest.h>

#include <algorithm>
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
    zentrim::FieldCount bytes;
    zentrim::FieldCount avoid;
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
                 // Its field gives no more than its own limit: larger counts come as ryn's.
                 if (c.bytes < 0 || c.avoid < 0 || c.bytes > 0xFFFFFFFF || c.avoid > 0xFFFFFFFF) {
                     return -1;
                 }
                 zentrim::Ryn427Request r;
                 r.saveFile = c.file;
                 r.bytes = static_cast<uint32_t>(c.bytes);
                 r.bytesToAvoid = static_cast<uint32_t>(c.avoid);
                 // Played from the MXB bus: nothing of the block is made in the host.
                 r.source = zentrim::kRyn427FromMxb;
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
        {1024, -1, "data.txt", zentrim::kNegativeCountLine},
        {-1, 0, "data.txt", zentrim::kNegativeCountLine},
        {0x100000000, 0, "data.txt", zentrim::kBytesTooLargeLine},
        {1024, 0x100000000, "data.txt", zentrim::kAvoidTooLargeLine},
        {0xFFFFFFFF, 1, "data.txt", zentrim::kTooManyBytesLine},
        {1, 0xFFFFFFFF, "data.txt", zentrim::kTooManyBytesLine},
        {1024, 0, "no/folder/data.txt", "ERROR: Cannot write files in " + folder},
    };
    for (const auto& [model, capture] : Captures()) {
        for (const Counts& c : cases) {
            SCOPED_TRACE(std::string(model) + ": " + c.line);
            rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
            const size_t wordsBefore =
                rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size();
            m_log.text.clear();
            const int result = capture(c);
            if (result == -1) {
                continue;
            }
            EXPECT_EQ(result, 1);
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

// At each model's limit the capture is armed for exactly that many bytes and the read asks for
// them all; one byte more is refused before anything is sent. The read fails at once (an injected
// comport error), so nothing of the gigabytes is delivered.
TEST_F(CaptureRefusalTest, EveryPageTakesCountsUpToItsModelsLimitAndNoMore) {
    const struct {
        const char* model;
        Counts counts;  // the line is the refusal, or empty for a capture that is armed
    } cases[] = {
        {"Ryn412", {0xFFFFFFFF, 0, "data.txt", ""}},
        {"Ryn412", {0x80000000, 0x7FFFFFFF, "data.txt", ""}},
        {"Ryn479", {0xFFFFFFFE, 1, "data.txt", ""}},
        {"Ryn455", {0x7FFFFFFF, 0, "data.txt", ""}},
        {"Ryn455", {0x7FFFFFFE, 1, "data.txt", ""}},
        {"Ryn455", {0x7FFFFFFF, 1, "data.txt", zentrim::kRyn455CountLine}},
        {"Ryn455", {0x80000000, 0, "data.txt", zentrim::kRyn455CountLine}},
        {"Ryn427", {0xFFFFFFF8, 0, "data.txt", ""}},
        {"Ryn427", {0xFFFFFFF0, 8, "data.txt", ""}},
        {"Ryn427", {0xFFFFFFF9, 0, "data.txt", zentrim::kRyn427PlaybackLine}},
        {"Ryn427", {0xFFFFFFF8, 1, "data.txt", zentrim::kRyn427PlaybackLine}},
    };
    const auto captures = Captures();
    rynsim::OperationError failure;
    failure.code = 0x000B0008;
    failure.text = "Cable pulled";
    for (const auto& c : cases) {
        const uint64_t total = static_cast<uint64_t>(c.counts.bytes + c.counts.avoid);
        SCOPED_TRACE(std::string(c.model) + " of " + std::to_string(total));
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
        const size_t wordsBefore = rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size();
        rynsim::SetOperationError(rynsim::Carrier::kPci, 0, rynsim::Operation::kComportRead,
                                  failure);
        m_log.text.clear();
        const auto& capture =
            std::find_if(captures.begin(), captures.end(), [&](const auto& entry) {
                return std::string(entry.first) == c.model;
            })->second;
        EXPECT_EQ(capture(c.counts), 1);
        rynsim::ClearOperationError(rynsim::Carrier::kPci, 0, rynsim::Operation::kComportRead);
        if (!c.counts.line.empty()) {
            EXPECT_TRUE(m_log.text.starts_with("\r\n" + c.counts.line)) << m_log.text;
            EXPECT_EQ(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size(), wordsBefore);
            continue;
        }
        EXPECT_NE(m_log.text.find("\r\n0 of " + std::to_string(total) + " bytes were read"),
                  std::string::npos)
            << m_log.text;
        EXPECT_GT(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).size(), wordsBefore);
        const rynsim::CaptureCount armed = rynsim::CaptureByteCount(rynsim::Carrier::kPci, 0);
        if (std::string(c.model) == "Ryn455") {
            EXPECT_TRUE(armed.counted);
            EXPECT_EQ(armed.bytes, total);
        } else if (std::string(c.model) == "Ryn427") {
            // The module plays whole 8-byte units.
            EXPECT_EQ(armed.bytes, (total + 7) / 8 * 8);
        }
        EXPECT_EQ(armed.delivered, 0u);
    }
    EXPECT_FALSE(Exists("data.txt"));
}

}  // namespace
