// SPDX-License-Identifier: GPL-3.0-or-later
// The session on the simulated carrier: actions on its worker, one at a time, reports in order,
// the record of a failure in the result, and Stop.
#include "Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "SimFixture.h"

using rynsim::Carrier;
using rynsim::Link;
using zentrim::ActionContext;
using zentrim::ActionResult;
using zentrim::ModelId;
using zentrim::Session;

namespace {

// This is the record code expected when Stop cancels a read on the comport link.
constexpr uint32_t kCancelledComport = 0x00020002;

// Everything the session reported, in order, one line each.
class RecordingListener : public zentrim::ISessionListener {
public:
    // Callbacks may arrive on the session's worker, so every list is changed under m_lock.
    void OnLogCleared() override { Add("cleared"); }
    void OnLogLine(const std::string& text) override { Add("line " + text); }
    void OnSent(std::optional<ModelId> model, uint32_t word) override {
        // Words from a model object are formatted by SendLine; words without a model are reported
        // as "generic" followed by the word in decimal.
        Add(model ? zentrim::SendLine(*model, word) : "generic " + std::to_string(word));
    }
    void OnProgress(const zentrim::Progress& progress) override {
        // Progress comes from the worker while the test thread may be reading, hence the lock.
        const std::lock_guard lock(m_lock);
        progressDone.push_back(progress.done);
    }
    void OnFinished(const ActionResult& result) override {
        Add("finished " + std::to_string(result.status));
        const std::lock_guard lock(m_lock);
        // Records the thread that delivered each end report.
        workerThreads.push_back(std::this_thread::get_id());
    }

    // Returns a copy taken under the lock, so the caller can read it while the worker is still
    // reporting.
    std::vector<std::string> Reports() {
        const std::lock_guard lock(m_lock);
        return reports;
    }

    std::vector<std::string> reports;
    // The tests read these fields directly only after the session is destroyed, when no worker can
    // append to them.
    std::vector<uint64_t> progressDone;
    std::vector<std::thread::id> workerThreads;

private:
    void Add(const std::string& report) {
        const std::lock_guard lock(m_lock);
        reports.push_back(report);
    }
    std::mutex m_lock;
};

class SessionTest : public ryntest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The options are the defaults, under which words sent through the generic object are not
        // reported.
        m_session = std::make_unique<Session>(m_listener, Session::Options{});
    }
    void TearDown() override {
        // The session is destroyed first, so its worker has finished before the simulated world is
        // torn down.
        m_session.reset();
        SimFixture::TearDown();
    }

    RecordingListener m_listener;
    std::unique_ptr<Session> m_session;
};

TEST_F(SessionTest, ActionsRunOnTheWorkerOneAtATime) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::thread::id worker;
    // Start returns true and runs the action on the worker; the action then blocks on the gate, so
    // the session stays busy.
    ASSERT_TRUE(m_session->Start([&](ActionContext&) {
        worker = std::this_thread::get_id();
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
        return 0;
    }));
    EXPECT_TRUE(m_session->Busy());
    bool secondRan = false;
    // A second Start while the first action runs is refused, and its action never runs.
    EXPECT_FALSE(m_session->Start([&](ActionContext&) {
        secondRan = true;
        return 0;
    }));
    {
        // The flag is set under the gate's mutex before notifying, so the waiting action cannot
        // miss it.
        const std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    // Wait returns the ended action's result; after that Busy is false and Run accepts a new
    // action.
    const ActionResult result = m_session->Wait();
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(secondRan);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_FALSE(m_session->Busy());
    // Once it has ended, the next is taken.
    EXPECT_EQ(m_session->Run([](ActionContext&) { return 1; }).status, 1);
}

TEST_F(SessionTest, ReportsComeInTheOrderTheyHappened) {
    const ActionResult result = m_session->Run([](ActionContext& context) {
        context.ClearLog();
        context.AppendLog("before");
        context.Model<ModelId::kRyn455>()->WriteRegister(0x000000C7);
        context.AppendLog("after");
        return 0;
    });
    ASSERT_EQ(result.status, 0);
    // The end is reported after Wait returns; closing the session waits for the worker.
    m_session.reset();
    EXPECT_EQ(m_listener.Reports(),
              std::vector<std::string>({"cleared", "line before", "Sending to RYN455: 0x100000c7",
                                        "line after", "finished 0"}));
}

TEST_F(SessionTest, AFailureCarriesTheLibrarysWholeRecord) {
    rynsim::OperationError failure;
    failure.code = 0x000B0004;
    failure.text = "module reset refused";
    // Every module reset on PCI board 0 now fails with this code and text until the error is
    // cleared.
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kResetModule, failure);
    const ActionResult result =
        m_session->Run([](ActionContext& context) { return context.Reset(); });
    EXPECT_EQ(result.status, 1);
    ASSERT_TRUE(result.record.has_value());
    EXPECT_EQ(result.record->nCode, 0x000B0004u);
    EXPECT_STREQ(result.record->szText, "module reset refused");
    // The record's file name is checked only for being non-empty.
    EXPECT_GT(std::string(result.record->szFile).size(), 0u);
    EXPECT_FALSE(result.stopped);

    // A record thrown past the flows (a step of bare operations) is kept too.
    const ActionResult thrown = m_session->Run([](ActionContext& context) {
        // The bare call throws the record out of the action; the session catches it and fills the
        // result the same way.
        context.Generic()->ResetModule();
        return 0;
    });
    EXPECT_EQ(thrown.status, 1);
    ASSERT_TRUE(thrown.record.has_value());
    EXPECT_EQ(thrown.record->nCode, 0x000B0004u);

    // A success carries none.
    rynsim::ClearOperationError(Carrier::kPci, 0, rynsim::Operation::kResetModule);
    // After the error is cleared the reset succeeds and the result carries no record.
    EXPECT_FALSE(m_session->Run([](ActionContext& context) { return context.Reset(); }).record);
}

TEST_F(SessionTest, StopEndsAReadOnASlowLinkAndTheObjectsStayUsable) {
    rynsim::LinkFault slow;
    slow.latencyUsPerByte = 100;  // a 1 MiB block would take 100 s
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, slow);
    // 4 MiB are queued and read into a 4 MiB buffer, far more than the slowed link can deliver
    // before Stop.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, std::vector<uint8_t>(4u << 20, 7));
    std::vector<uint8_t> buffer(4u << 20);
    ASSERT_TRUE(m_session->Start([&](ActionContext& context) {
        return context.ReadData(buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
    }));
    // Waiting, for at most 10000 ms, until the read blocks on the link makes Stop cancel a read
    // that is in progress.
    ASSERT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, 10000));
    m_session->Stop();
    const ActionResult result = m_session->Wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.stopped);
    ASSERT_TRUE(result.record.has_value());
    // The cancelled read sets stopped and gives the comport cancel record; the record's text also
    // ends the second log report.
    EXPECT_EQ(result.record->nCode, kCancelledComport);
    const std::vector<std::string> reports = m_listener.Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[0], "line \r\n* Read data from the host comport ...");
    EXPECT_EQ(reports[1], std::string("line ERROR: Cannot read data:\r\n") + result.record->szText);

    // The cancels end with the action: the next read and a register write go through.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {});
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4});
    uint8_t four[4] = {};
    const ActionResult next = m_session->Run([&](ActionContext& context) {
        const int read = context.ReadData(four, 4, 0);
        context.Model<ModelId::kRyn412>()->WriteRegister(0x00010002);
        return read;
    });
    EXPECT_EQ(next.status, 0);
    EXPECT_FALSE(next.stopped);
    // The word 0x00010002 leaves register 1 at 2, as the simulator decodes it.
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 1), 2);
}

TEST_F(SessionTest, StopEndsAReadWhoseBytesAreAllThereBetweenBlocks) {
    // Nothing waits on the link, so a cancel would find nobody: the read stops between blocks.
    const uint32_t bytes = 64 * zentrim::kReadBlockBytes;
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, std::vector<uint8_t>(bytes, 3));
    std::vector<uint8_t> buffer(bytes);
    std::atomic<bool> stopAsked{false};
    ASSERT_TRUE(m_session->Start([&](ActionContext& context) {
        return context.ReadBlocks(bytes, 0, [&](uint64_t offset, const uint8_t*, size_t) {
            // The callback for the third block, at offset 2 * kReadBlockBytes, asks for Stop;
            // exchange makes sure Stop is asked for only once.
            if (offset == 2 * zentrim::kReadBlockBytes && !stopAsked.exchange(true)) {
                m_session->Stop();
            }
        });
    }));
    const ActionResult result = m_session->Wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.stopped);
    ASSERT_TRUE(result.record.has_value());
    EXPECT_EQ(result.record->nCode, kCancelledComport);
    m_session.reset();
    const std::vector<std::string> reports = m_listener.Reports();
    ASSERT_GE(reports.size(), 3u);
    // Three of the 64 blocks were delivered before the read stopped, and this string fixes that at
    // 3145728 of 67108864 bytes; the last report is the end report.
    EXPECT_EQ(reports[reports.size() - 2], "line 3145728 of 67108864 bytes were read");
}

TEST_F(SessionTest, AConfigurationOfAModuleThatNeverAnswersEndsWithTheTimeOut) {
    rynsim::LinkFault silent;
    silent.neverAnswers = true;
    // The comport never answers, so configuring can only end through the read time-out.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, silent);
    const ryntest::ScratchDir dir("session");
    const std::string file = dir.File("design.app");
    // A six-byte file in a scratch directory is the design file given to ConfigureFpga.
    std::ofstream(file, std::ios::binary) << std::string("\xBC\xBC\xBC\xBC\x01\x02", 6);
    m_session->SetReadTimeout({200, 1});
    const uint32_t timeoutBefore = m_session->Generic()->GetTimeout();
    const ActionResult result =
        m_session->Run([&](ActionContext& context) { return context.ConfigureFpga(file, false); });
    EXPECT_EQ(result.status, 1);
    ASSERT_TRUE(result.record.has_value());
    // The result carries the library's time-out record, and afterwards the generic object's
    // time-out is the same as before the action.
    EXPECT_EQ(result.record->nCode, 0x000C000Au);
    EXPECT_EQ(m_session->Generic()->GetTimeout(), timeoutBefore);
}

TEST_F(SessionTest, StopWithNothingRunningDoesNothing) {
    // Stop with no action running is ignored: the session stays idle and the next read is not
    // cancelled.
    m_session->Stop();
    EXPECT_FALSE(m_session->Busy());
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4});
    uint8_t four[4] = {};
    const ActionResult result =
        m_session->Run([&](ActionContext& context) { return context.ReadData(four, 4, 0); });
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.stopped);
    // The fourth queued byte arrived, so all four were read.
    EXPECT_EQ(four[3], 4);
}

TEST_F(SessionTest, AReadReportsItsProgressInBlocks) {
    // Two full blocks plus 12 bytes, so the last progress report covers a partial block.
    const uint32_t bytes = 2 * zentrim::kReadBlockBytes + 12;
    std::vector<uint8_t> sent(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
        // The bytes vary by position, so a byte placed at the wrong offset fails the comparison.
        sent[i] = static_cast<uint8_t>(i * 7);
    }
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, sent);
    std::vector<uint8_t> buffer(bytes);
    const ActionResult result = m_session->Run(
        [&](ActionContext& context) { return context.ReadData(buffer.data(), bytes, 0); });
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(buffer, sent);
    m_session.reset();
    // Progress is reported once at the start and after each block, ending at the total.
    EXPECT_EQ(
        m_listener.progressDone,
        std::vector<uint64_t>({0, zentrim::kReadBlockBytes, 2 * zentrim::kReadBlockBytes, bytes}));
}

TEST_F(SessionTest, TheGenericObjectsWordsAreReportedOnlyWhenAsked) {
    const auto sentWords = [](RecordingListener& listener) {
        size_t generic = 0;
        for (const std::string& report : listener.Reports()) {
            // Only OnSent without a model produces reports that start with "generic ".
            generic += report.starts_with("generic ") ? 1 : 0;
        }
        return generic;
    };
    m_session->Run([](ActionContext& context) {
        context.Generic()->WriteRegister(0x00010001);
        return 0;
    });
    m_session.reset();
    EXPECT_EQ(sentWords(m_listener), 0u);

    RecordingListener all;
    Session::Options options;
    options.reportGenericWords = true;
    {
        // The inner session with reportGenericWords set is destroyed at the closing brace, so its
        // reports are complete before they are counted.
        Session session(all, options);
        session.Run([](ActionContext& context) {
            context.Generic()->WriteRegister(0x00010001);
            return 0;
        });
    }
    EXPECT_EQ(sentWords(all), 1u);
}

// Every row of the model table binds: its object opens through its own exports, and its words
// are reported with its label.
TEST_F(SessionTest, EveryModelOfTheTableOpensAndReportsUnderItsLabel) {
    for (const zentrim::ModelRow& row : zentrim::kModelRows) {
        SCOPED_TRACE(row.name);
        // Object opens the row's model on first use and returns the same pointer after that.
        IFRynFPGA* object = m_session->Object(row.id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(m_session->Object(row.id), object);  // opened once
        // The write runs as an action, so its report arrives through the session in table order.
        m_session->Run([object](ActionContext&) {
            object->WriteRegister(0x00020003);
            return 0;
        });
    }
    m_session.reset();
    std::vector<std::string> sent;
    for (const std::string& report : m_listener.Reports()) {
        if (report.starts_with("Sending to ")) {
            sent.push_back(report);
        }
    }
    std::vector<std::string> expected;
    for (const zentrim::ModelRow& row : zentrim::kModelRows) {
        // Each row's label names the model in the report of the word it sent.
        expected.push_back(std::string("Sending to ") + row.label + ": 0x10020003");
    }
    EXPECT_EQ(sent, expected);
    // A lower-case name finds its model, and an unknown name gives nullopt.
    EXPECT_EQ(zentrim::FindModel("ryn455"), ModelId::kRyn455);
    EXPECT_EQ(zentrim::FindModel("Ryn999"), std::nullopt);
}

}  // namespace
