// SPDX-License-Identifier: GPL-3.0-or-later
// Register writes: the command word on the wire, the time-out around it and the send callback.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RynErrorCodes.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// Records each word the send callback reports and the thread it ran on; the context handed to
// SetCallback is the Recorder itself.
struct Recorder {
    std::vector<uint32_t> words;
    std::vector<std::thread::id> threads;

    static void Record(uint32_t word, void* context) {
        auto* self = static_cast<Recorder*>(context);
        self->words.push_back(word);
        self->threads.push_back(std::this_thread::get_id());
    }
};

using Registers = ryntest::SimFixture;

}  // namespace

TEST_F(Registers, WriteSendsTheCommandWordAndReportsIt) {
    auto module = Open();
    Recorder recorder;
    (*module)->SetCallback(&Recorder::Record, &recorder);
    // Each sent word is the caller's word with bit 28 (0x10000000) ORed in: 0x00010005 becomes
    // 0x10010005, and 0x30020001 already has that bit, so it goes out unchanged.
    const struct {
        uint32_t word;
        uint32_t sent;
    } cases[] = {
        {0x00010005, 0x10010005},
        {0x001C0308, 0x101C0308},
        {0x30020001, 0x30020001},  // the caller's command bits are kept, only bit 28 is added
        {0x00000000, 0x10000000},
    };
    std::vector<uint32_t> expected;
    for (const auto& c : cases) {
        (*module)->WriteRegister(c.word);
        expected.push_back(c.sent);
    }
    // The board and the callback both see the sent words, in write order, not the caller's words.
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0), expected);
    EXPECT_EQ(recorder.words, expected);
    // Every callback ran on the writing thread, so it is called during WriteRegister itself.
    for (const std::thread::id& id : recorder.threads) {
        EXPECT_EQ(id, std::this_thread::get_id()) << "the callback ran on another thread";
    }
    // Little-endian on the wire.
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(Carrier::kPci, 0);
    ASSERT_FALSE(trace.empty());
    // The first write, 0x10010005, goes out low byte first: 05 00 01 10.
    EXPECT_EQ(trace[0].data, (std::vector<uint8_t>{0x05, 0x00, 0x01, 0x10}));
}

TEST_F(Registers, WithoutCallbackTheSameWordsAreSent) {
    auto module = Open();
    (*module)->WriteRegister(0x00010005);
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0), std::vector<uint32_t>{0x10010005});
}

TEST_F(Registers, WriteUsesItsOwnTimeoutAndRestoresTheCallersOnEveryPath) {
    // A time-out of 0 means the object's own operations wait for ever, so that pass shows the
    // write's own time-out works without one.
    for (const uint32_t callers : {0u, 250u, 60000u}) {
        // A fresh world each pass removes the link fault set by the pass before.
        rynsim::ResetWorld();
        auto module = Open();
        Recorder recorder;
        (*module)->SetCallback(&Recorder::Record, &recorder);
        (*module)->SetTimeout(callers);
        (*module)->WriteRegister(0x00020001);
        EXPECT_EQ((*module)->GetTimeout(), callers);

        // A module that never takes the word: the register time-out ends the write even when the
        // caller's own setting would wait for ever.
        rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
        EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->WriteRegister(0x00030001); }),
                  ryn::kErrTimeout);
        EXPECT_EQ((*module)->GetTimeout(), callers);
        // Only the write that succeeded is in the recorder; the one that timed out never reached
        // the callback.
        EXPECT_EQ(recorder.words, std::vector<uint32_t>{0x10020001}) << "failed send reported";
    }
}

TEST_F(Registers, BoardErrorOfTheSendSkipsTheCallback) {
    // A board error on one comport write: the first write throws, and the second goes through.
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite,
                              {.code = 0x00020001, .count = 1});
    auto module = Open();
    Recorder recorder;
    (*module)->SetCallback(&Recorder::Record, &recorder);
    EXPECT_THROW((*module)->WriteRegister(0x00040001), RYNExc);
    EXPECT_TRUE(recorder.words.empty());
    (*module)->WriteRegister(0x00040002);
    EXPECT_EQ(recorder.words, std::vector<uint32_t>{0x10040002});
}

namespace {

// A callback that, like the program's, does other work of the same thread while the lock is held:
// here it replaces itself.
struct SelfReplacing {
    IFRynFPGA* module = nullptr;
    Recorder after;
    int calls = 0;

    // Counts its call, checks that GetCallback from inside still returns this callback's context,
    // then installs a Recorder, so later writes report to after instead.
    static void Callback(uint32_t, void* context) {
        auto* self = static_cast<SelfReplacing*>(context);
        ++self->calls;
        SendCallback current = nullptr;
        void* currentContext = nullptr;
        self->module->GetCallback(&current, &currentContext);
        EXPECT_EQ(currentContext, self);
        self->module->SetCallback(&Recorder::Record, &self->after);
    }
};

}  // namespace

TEST_F(Registers, CallbackMaySetTheCallbackFromInsideTheLock) {
    auto module = Open();
    SelfReplacing replacing;
    replacing.module = module->get();
    (*module)->SetCallback(&SelfReplacing::Callback, &replacing);
    (*module)->WriteRegister(0x00050001);
    (*module)->WriteRegister(0x00050002);
    // One call here and only the second word in after show that the replacement takes effect from
    // the next write on.
    EXPECT_EQ(replacing.calls, 1);
    EXPECT_EQ(replacing.after.words, std::vector<uint32_t>{0x10050002});
}
