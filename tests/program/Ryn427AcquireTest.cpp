// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn427 acquisition on the simulated module: what the module was told to play, what its
// memory holds, what was read and stored, and the notifications around the memory write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IFRynModels.h"
#include "ModuleFlows.h"
#include "Ryn427Acquire.h"
#include "ScratchDir.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// The program around the acquisition: the main window's flows on a generic object, and the
// Ryn427 object's notifications counted while installed.
class RecordingHost final : public zentrim::IRyn427Host, public zentrim::ILogSink {
public:
    // The constructor installs the callback straight away, so notifications are counted from
    // construction and installed starts out true.
    RecordingHost(IFRynFPGA* generic, IFRyn427* module) : m_generic(generic), m_module(module) {
        InstallCallback();
    }
    // Each line is preceded by "\n". Tests use rfind('\n') to get the last line and
    // rfind("\nERROR: ", 0) to check the first.
    void AddLog(const std::string& text) override { log += "\n" + text; }
    void ClearLog() override { log.clear(); }
    // AppendLog and AddLog write to the same string, so lines from both interfaces keep their
    // order.
    void AppendLog(const std::string& text) override { AddLog(text); }
    // Reads go through ReadDataFlow on the generic object, with this host as the log sink. A
    // failed read therefore lands in the same log string.
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return zentrim::ReadDataFlow(m_generic, *this, buffer, bytes, link, {});
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        // Stores go through StoreDataFlow on the generic object. Its error lines, such as "Cannot
        // store data:", appear in log.
        return zentrim::StoreDataFlow(m_generic, *this, file, buffer, bytes, bitsPerSample);
    }
    // The static OnSent is installed with this object as its context, and installed is set to
    // true.
    void InstallCallback() override {
        installed = true;
        m_module->SetCallback(&RecordingHost::OnSent, this);
    }
    // Only RemoveCallback increments removals, so tests can see how often the acquisition took the
    // notifications down.
    void RemoveCallback() override {
        installed = false;
        ++removals;
        // A null function with this context clears the callback. installed stays false until
        // InstallCallback runs again.
        m_module->SetCallback(nullptr, this);
    }

    std::string log;
    bool installed = false;
    int removals = 0;
    std::vector<uint32_t> notified;

private:
    // Static trampoline: context is the RecordingHost given at installation, and each notified
    // word is appended in order.
    static void OnSent(uint32_t word, void* context) {
        static_cast<RecordingHost*>(context)->notified.push_back(word);
    }
    IFRynFPGA* m_generic;
    IFRyn427* m_module;
};

// Reads whitespace-separated integers until the first failed extraction. A missing file gives an
// empty vector, and a non-number stops the reading early.
std::vector<int64_t> ReadValues(const std::string& path) {
    std::ifstream in(path);
    std::vector<int64_t> values;
    for (int64_t value = 0; in >> value;) {
        values.push_back(value);
    }
    return values;
}

// The words of SetupPlayback(bytes, address) and StartPlayback as the module decodes them.
std::vector<uint32_t> SetupWords(uint32_t bytes, uint32_t address) {
    // Worked example for bytes 1032 and address 0x100. 1032 >> 3 = 129 gives 0x10070081, and 1032
    // >> 19 = 0 gives 0x10080000. The address gives 0x10050100 and 0x10060000. The other four
    // words are fixed.
    return {0x10040004,
            0x10070000 | ((bytes >> 3) & 0xFFFF),
            0x10080000 | (bytes >> 19),
            0x10050000 | (address & 0xFFFF),
            0x10060000 | (address >> 16),
            0x10090001,
            0x10040001,
            0x10040000};
}

class Ryn427AcquireTest : public ryntest::SimFixture {
protected:
    // The working directory moves into a scratch folder so that relative save files such as
    // "data.txt" land there. TearDown restores it.
    void SetUp() override {
        SimFixture::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn427);
        m_home = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        m_generic = Open();
        m_object = Library().Get<PFN_Ryn427Open>("Ryn427Open")(0);
        m_closer = std::make_unique<ryntest::OpenModule>(Library(), m_object);
        // The host holds raw pointers to the generic module and the Ryn427 object, so it is
        // created last and destroyed first.
        m_host = std::make_unique<RecordingHost>(m_generic->get(), m_object);
    }
    void TearDown() override {
        // Reverse order of set-up: host, Ryn427 object, generic module. The directory is then
        // restored before the base tear-down.
        m_host.reset();
        m_closer.reset();
        m_generic.reset();
        std::filesystem::current_path(m_home);
        SimFixture::TearDown();
    }

    // Regenerates the expected waveform with the request's selection and frequencies. The buffer
    // rounds bytes up to whole int32 samples, e.g. 1030 bytes gives 258 samples, returned as
    // uint32 for masking.
    std::vector<uint32_t> Waveform(const zentrim::Ryn427Request& request, uint32_t bytes) {
        std::vector<int32_t> samples((bytes + 3) / 4, 0);
        m_object->GenerateWaveform(request.signalSelection, zentrim::kRyn427Amplitude,
                                   request.samplingFrequency, request.signalFrequency,
                                   samples.data(), bytes);
        return {samples.begin(), samples.end()};
    }
    std::vector<uint32_t> Words() { return rynsim::ReceivedCommandWords(Carrier::kPci, 0); }
    // Keeps only the read entries of the trace, so a test counts host reads and sees their sizes.
    std::vector<rynsim::TraceEntry> Reads() {
        std::vector<rynsim::TraceEntry> reads;
        for (const auto& entry : rynsim::Trace(Carrier::kPci, 0)) {
            if (entry.kind == rynsim::TraceKind::kRead) {
                reads.push_back(entry);
            }
        }
        return reads;
    }

    std::filesystem::path m_home;
    ryntest::ScratchDir m_dir{"ryn427-acquire"};
    std::unique_ptr<ryntest::OpenModule> m_generic;
    IFRyn427* m_object = nullptr;
    std::unique_ptr<ryntest::OpenModule> m_closer;
    std::unique_ptr<RecordingHost> m_host;
};

// For each count, the board must receive the set-up words, two words per whole 4-byte sample, then
// one final word. Only the set-up words and that final word are notified, and the low 16 bits of
// each sample reach memory and the file.
TEST_F(Ryn427AcquireTest, AWaveformFromTheHostIsPlayedBackAndStoredAsItsLow16Bits) {
    // Counts that are not whole 8-byte units: the module is told a length that covers them.
    for (uint32_t bytes : {1024u, 1030u, 1028u, 4u}) {
        SCOPED_TRACE(bytes);
        rynsim::ClearTrace(Carrier::kPci, 0);
        const size_t before = Words().size();
        m_host->notified.clear();
        zentrim::Ryn427Request request;
        request.saveFile = "data.txt";
        request.bytes = bytes;
        request.address = 0x100;
        request.samplingFrequency = 500.0f;
        request.signalFrequency = 25.0f;
        request.signalSelection = 1;
        ASSERT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 0) << m_host->log;

        // Rounds up to whole 8-byte units: 1030 gives 1037 / 8 * 8 = 1032, and 4 gives 8.
        const uint32_t programmed = (bytes + 7) / 8 * 8;
        const std::vector<uint32_t> setup = SetupWords(programmed, 0x100);
        const std::vector<uint32_t> all = Words();
        // Words() may still hold earlier iterations' words, so only those received after before
        // are checked.
        const std::vector<uint32_t> words(all.begin() + static_cast<ptrdiff_t>(before), all.end());
        // Example: 1030 bytes is 257 whole samples, which send 514 words; with 8 set-up words and
        // 1 final word that makes 523. The 2 leftover bytes send nothing.
        ASSERT_EQ(words.size(), setup.size() + 2 * (bytes / 4) + 1);
        EXPECT_TRUE(std::equal(setup.begin(), setup.end(), words.begin()));
        EXPECT_EQ(words.back(), 0x10040002u);

        // Only set-up and start were notified; the memory write was not.
        std::vector<uint32_t> expectedNotified = setup;
        expectedNotified.push_back(0x10040002);
        EXPECT_EQ(m_host->notified, expectedNotified);
        // After a successful acquisition the callback is still installed.
        EXPECT_TRUE(m_host->installed);

        const std::vector<uint32_t> waveform = Waveform(request, bytes);
        const std::vector<uint32_t> memory =
            rynsim::MemoryWords(Carrier::kPci, 0, 0x100, bytes / 4);
        std::vector<int64_t> expected;
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            EXPECT_EQ(memory[i], waveform[i] & 0xFFFF) << i;
            expected.push_back(waveform[i] & 0xFFFF);
        }
        EXPECT_EQ(ReadValues("data.txt"), expected);

        const auto reads = Reads();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].bytes, bytes);  // what was asked for, never more than is played
    }
}

// With the MXB source nothing is generated or written to memory. Only the set-up words for address
// 0 and the final word are sent, the callback is never removed, and the file gets 64 / 4 = 16 zero
// values.
TEST_F(Ryn427AcquireTest, FromMxbSkipsGenerationAndTheMemoryWrite) {
    zentrim::Ryn427Request request;
    request.saveFile = "mxb.txt";
    request.bytes = 64;
    request.source = zentrim::kRyn427FromMxb;
    ASSERT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 0) << m_host->log;
    std::vector<uint32_t> expected = SetupWords(64, 0);
    expected.push_back(0x10040002);
    EXPECT_EQ(Words(), expected);
    EXPECT_EQ(m_host->removals, 0);
    EXPECT_EQ(ReadValues("mxb.txt"), std::vector<int64_t>(16, 0));
}

// skip = 28 lets the 8 set-up words and 20 memory-write words through, and count = 1 fails only
// the next write. The acquisition returns 1 and logs an error first. Notifications are removed
// once and installed again, and there is no read and no file.
TEST_F(Ryn427AcquireTest, AFailingMemoryWriteStillInstallsTheNotificationsAgain) {
    rynsim::OperationError error;
    error.skip = 8 + 20;  // set-up and ten samples get through
    error.count = 1;
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite, error);
    zentrim::Ryn427Request request;
    request.saveFile = "never.txt";
    EXPECT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 1);
    EXPECT_EQ(m_host->removals, 1);
    EXPECT_TRUE(m_host->installed);
    EXPECT_EQ(m_host->log.rfind("\nERROR: ", 0), 0u) << m_host->log;
    EXPECT_TRUE(Reads().empty());
    EXPECT_FALSE(std::filesystem::exists("never.txt"));
    // The next acquisition is notified again.
    m_host->notified.clear();
    // An 8-byte second run notifies 9 words, the 8 set-up words plus the final word, so the
    // reinstalled callback works.
    request.bytes = 8;
    EXPECT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 0) << m_host->log;
    EXPECT_EQ(m_host->notified.size(), 9u);
}

TEST_F(Ryn427AcquireTest, RequestsThatMakeNoSenseEndWithoutTouchingTheModule) {
    struct Case {
        const char* name;
        uint32_t bytes;
        uint32_t bytesToAvoid;
        float sampling;
        float signal;
        uint32_t source;
    };
    const float nan = std::nanf("");
    // Each case is invalid in one respect. For example, 0xFFFFFFF0 + 0x20 needs 33 bits, and
    // source 2 is outside the known sources.
    const Case cases[] = {
        {"no bytes", 0, 0, 500.0f, 25.0f, 0},
        {"count beyond 32 bits", 0xFFFFFFF0u, 0x20, 500.0f, 25.0f, 0},
        {"negative sampling frequency", 64, 0, -500.0f, 25.0f, 0},
        {"zero signal frequency", 64, 0, 500.0f, 0.0f, 0},
        {"signal frequency not a number", 64, 0, 500.0f, nan, 0},
        {"unknown source", 64, 0, 500.0f, 25.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zentrim::Ryn427Request request;
        request.saveFile = "refused.txt";
        request.bytes = c.bytes;
        request.bytesToAvoid = c.bytesToAvoid;
        request.samplingFrequency = c.sampling;
        request.signalFrequency = c.signal;
        request.source = c.source;
        // Every refusal returns 1 before any command word is sent or any save file is created.
        EXPECT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 1);
        EXPECT_TRUE(Words().empty());
        EXPECT_FALSE(std::filesystem::exists("refused.txt"));
    }
}

// The first run with selection 2 leaves nonzero memory. Zeros after the second run therefore prove
// that the unknown selection wrote its output.
TEST_F(Ryn427AcquireTest, ASelectionTheGeneratorDoesNotKnowWritesZeros) {
    // Memory that held something before.
    zentrim::Ryn427Request request;
    request.bytes = 32;
    request.signalSelection = 2;
    ASSERT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 0);
    ASSERT_NE(rynsim::MemoryWords(Carrier::kPci, 0, 0, 8), std::vector<uint32_t>(8, 0));
    request.signalSelection = 0xFFFFFFFF;
    ASSERT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 0);
    // 32 bytes is 8 words; both the memory and the stored file must hold 8 zeros.
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0, 8), std::vector<uint32_t>(8, 0));
    EXPECT_EQ(ReadValues("data.txt"), std::vector<int64_t>(8, 0));
}

// A folder named "taken" blocks the file. The error is logged, the last log line is "Failed to
// store data", and the folder is left as it was.
TEST_F(Ryn427AcquireTest, AFailedStoreIsReported) {
    // The name is taken by a folder: the block is played and read, but cannot be stored.
    std::filesystem::create_directory("taken");
    zentrim::Ryn427Request request;
    request.bytes = 16;
    request.saveFile = "taken";
    EXPECT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 1);
    EXPECT_NE(m_host->log.find("ERROR: Cannot store data:"), std::string::npos);
    EXPECT_EQ(m_host->log.substr(m_host->log.rfind('\n')), "\nFailed to store data");
    EXPECT_TRUE(std::filesystem::is_directory("taken"));
}

// A missing folder is refused before any command word. The message names the folder's absolute
// path, built from current_path().
TEST_F(Ryn427AcquireTest, AFolderThatCannotTakeTheFileIsRefusedBeforeThePlayback) {
    zentrim::Ryn427Request request;
    request.bytes = 16;
    request.saveFile = "no/such/folder/data.txt";
    EXPECT_EQ(zentrim::Ryn427Acquire(m_object, *m_host, request), 1);
    EXPECT_EQ(m_host->log.substr(m_host->log.rfind('\n')),
              "\nERROR: Cannot write files in " +
                  (std::filesystem::current_path() / "no/such/folder").string());
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
}

// Rounds up to a multiple of 8: 1029 gives 1032 and 1 gives 8, and 0x3FFFFFFF gives 0x40000000,
// which still fits in 32 bits.
TEST(Ryn427PlaybackLength, CoversTheCountInWholeUnits) {
    EXPECT_EQ(zentrim::Ryn427PlaybackLength(1024), 1024u);
    EXPECT_EQ(zentrim::Ryn427PlaybackLength(1029), 1032u);
    EXPECT_EQ(zentrim::Ryn427PlaybackLength(1), 8u);
    EXPECT_EQ(zentrim::Ryn427PlaybackLength(0x3FFFFFFF), 0x40000000u);
}

}  // namespace
