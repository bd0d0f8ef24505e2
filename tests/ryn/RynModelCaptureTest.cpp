// SPDX-License-Identifier: GPL-3.0-or-later
// ryn capture of the Ryn455, Ryn479 and Ryn427: the files equal, byte for byte, those the page's
// own flow writes for the same settings on a module of the same model (run here, in this process,
// on its own simulated carrier), and the metadata says what was captured and at which clock.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "../program/PageFlowFixture.h"
#include "Ryn427Acquire.h"
#include "Ryn455Flows.h"
#include "Ryn479Flows.h"
#include "RynRun.h"

namespace {

using rynsim::Carrier;
using ryntest::RynBench;

// The Ryn427 acquisition's services over the fixture's, as the page gives them.
class PlaybackHost final : public zentrim::IRyn427Host {
public:
    // The wrapper keeps a reference to the fixture's host, so that host must outlive it; the
    // Ryn427 test builds it inside the page-flow lambda and uses it only for the one acquisition
    // call.
    explicit PlaybackHost(zentrim::IAcquisitionHost& host) : m_host(host) {}
    void AddLog(const std::string& text) override { m_host.AddLog(text); }
    // Passes the buffer, byte count and link straight through and returns the fixture host's
    // status unchanged.
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return m_host.ReadData(buffer, bytes, link);
    }
    // Stores through the fixture host with the same file name, bytes and bits per sample, and
    // returns its status.
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        return m_host.StoreData(file, buffer, bytes, bitsPerSample);
    }
    // Installing and removing a callback do nothing, so the Ryn427 acquisition runs without
    // registering anything with the fixture host.
    void InstallCallback() override {}
    void RemoveCallback() override {}

private:
    zentrim::IAcquisitionHost& m_host;
};

// Each test runs ryn through m_bench first, then the page flow in this process through
// PageFlowFixture's OpenModel and m_host, and compares the files the two wrote.
class RynCaptureAgainstThePage : public PageFlowFixture {
protected:
    // Runs ryn on a module of the model, then the page flow here; both must succeed and write the
    // same files: ryn "r<suffix>.txt", the page "p<suffix>.txt".
    void ExpectSameFiles(rynsim::Model model, const std::string& modelName,
                         const std::vector<std::string>& rynArgs,
                         const std::function<int(const std::string& saveFile)>& pageFlow,
                         const std::vector<std::string>& suffixes) {
        // Board 0 on the PCI carrier is declared as the model and as configured before ryn runs;
        // ryn's base name "r.txt" with suffix "A" becomes "rA.txt", and with suffix "" stays
        // "r.txt".
        m_bench.WriteConfig("[pci 0]\nmodel = " + modelName + "\nconfigured = yes\n");
        std::vector<std::string> args{"capture", modelName, "-o", "r.txt"};
        args.insert(args.end(), rynArgs.begin(), rynArgs.end());
        const auto run = m_bench.Run(args);
        ASSERT_EQ(run.status, 0) << run.err;

        // The in-process simulated carrier is switched to the model only after ryn has finished,
        // so the page flow opens a module of the same model.
        rynsim::SetModel(Carrier::kPci, 0, model);
        // On failure the page flow's log is printed next to the status.
        ASSERT_EQ(pageFlow("p.txt"), 0) << m_log.text;
        for (const std::string& suffix : suffixes) {
            // The page's file is read from the working directory by its relative name, while ryn's
            // file is read through the bench.
            const std::string page = ReadAll("p" + suffix + ".txt");
            // An empty page file fails here even when ryn's file is empty too, so two flows that
            // both wrote nothing cannot pass as equal.
            EXPECT_FALSE(page.empty()) << suffix;
            EXPECT_EQ(m_bench.ReadFile("r" + suffix + ".txt"), page) << suffix;
        }
    }

    // Parses the JSON ryn writes next to its output ("r.txt.json" for "-o r.txt"); a missing or
    // malformed file makes parse throw, which fails the test.
    nlohmann::json Metadata(const std::string& name = "r.txt.json") const {
        return nlohmann::json::parse(m_bench.ReadFile(name));
    }

    // Binary mode makes the comparison byte for byte, with no line-ending translation; a file that
    // cannot be opened yields an empty string.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Each test has its own bench, and so its own config, output files and saved simulator state.
    RynBench m_bench;
};

TEST_F(RynCaptureAgainstThePage, Ryn455BothChannelsAfterConfigureAdcInTwosComplement) {
    // ryn's "--data-format twos" is matched on the page side by setting dataFormatAB and
    // dataFormatCD to 1.
    ExpectSameFiles(rynsim::Model::kRyn455, "Ryn455",
                    {"--bytes", "64", "--avoid", "12", "--configure-adc", "--data-format", "twos"},
                    [&](const std::string& file) {
                        auto* module = OpenModel<IFRyn455>("Ryn455");
                        zentrim::Ryn455Parameters p;
                        p.saveFile = file;
                        p.bytes = 64;
                        p.bytesToAvoid = 12;
                        p.clockDivider = 2;
                        p.control.dataFormatAB = 1;
                        p.control.dataFormatCD = 1;
                        // noWait ignores the requested wait, so the configure step does not pause
                        // in the test.
                        const auto noWait = [](uint32_t) {};
                        // The configure step runs before the acquisition, as "--configure-adc"
                        // asks of ryn.
                        return zentrim::Ryn455ConfigureAdcStep(module, *m_host, p, noWait) +
                               zentrim::Ryn455AcquireStep(module, *m_host, p);
                    },
                    {"A", "B"});
    const auto meta = Metadata();
    EXPECT_EQ(meta["model"], "Ryn455");
    EXPECT_EQ(meta["channels"], "AB");
    EXPECT_EQ(meta["bits_per_sample"], 14);
    EXPECT_EQ(meta["files"], (nlohmann::json{"rA.txt", "rB.txt"}));
    // The sampling clock is reported here because the ADC was configured; the one-channel test
    // without "--configure-adc" expects it to be null.
    EXPECT_EQ(meta["sampling_clock"]["vcxo_mhz"], 100.0);
    EXPECT_FALSE(meta["library"]["crc32"].get<std::string>().empty());
    // The same capture as csv holds the values of the two text files.
    const auto csvRun =
        m_bench.Run({"capture", "Ryn455", "--bytes", "64", "--avoid", "12", "--configure-adc",
                     "--data-format", "twos", "--format", "csv", "-o", "r.csv"});
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    const auto a = FileValues(m_bench.PathOf("rA.txt"));
    const auto b = FileValues(m_bench.PathOf("rB.txt"));
    // The 64-byte capture with 12 bytes avoided must yield 16 values in each channel file.
    ASSERT_EQ(a.size(), 16u);
    ASSERT_EQ(b.size(), 16u);
    // The header is followed by one row per sample index, for example row 0 is a[0] "," b[0].
    std::string csv = "A,B\n";
    for (size_t i = 0; i < a.size(); ++i) {
        csv += std::to_string(a[i]) + "," + std::to_string(b[i]) + "\n";
    }
    EXPECT_EQ(m_bench.ReadFile("r.csv"), csv);
}

TEST_F(RynCaptureAgainstThePage, Ryn455OneChannelWithoutSetUp) {
    // Without "--configure-adc" only the acquire step runs on the page side, and a single file is
    // written (suffix "").
    ExpectSameFiles(rynsim::Model::kRyn455, "Ryn455", {"--bytes", "30", "--channels", "B"},
                    [&](const std::string& file) {
                        zentrim::Ryn455Parameters p;
                        p.saveFile = file;
                        p.bytes = 30;
                        p.control.channelSelectionAB = 2;
                        p.control.channelSelectionCD = 2;
                        return zentrim::Ryn455AcquireStep(OpenModel<IFRyn455>("Ryn455"), *m_host,
                                                          p);
                    },
                    {""});
    EXPECT_TRUE(Metadata()["sampling_clock"].is_null());
}

TEST_F(RynCaptureAgainstThePage, Ryn479OneFileAtTheClockTheModuleRuns) {
    ExpectSameFiles(
        rynsim::Model::kRyn479, "Ryn479",
        {"--bytes", "40", "--avoid", "3", "--configure-adc", "--sampling-frequency", "500"},
        [&](const std::string& file) {
            auto* module = OpenModel<IFRyn479>("Ryn479");
            zentrim::Ryn479Parameters p;
            p.settings = {1, 128, 0, 0, 5};
            p.saveFile = file;
            p.bytes = 40;
            p.bytesToAvoid = 3;
            // The page asks for 500 MHz, as ryn's "--sampling-frequency 500" does, and the
            // metadata must show 500 below.
            p.samplingFrequency = 500;
            // The last argument false gives one file; the test-mode case below passes true and
            // gets two.
            return zentrim::Ryn479ConfigureAdcStep(module, *m_host, p) +
                   zentrim::Ryn479AcquireAndStop(module, *m_host, p, false);
        },
        {""});
    const auto meta = Metadata();
    EXPECT_EQ(meta["bits_per_sample"], 8);
    EXPECT_EQ(meta["channels"], "A");
    // The clock in the metadata is the one the module runs at after this run's words.
    ASSERT_TRUE(m_bench.LoadState());
    EXPECT_EQ(meta["sampling_clock"]["frequency_mhz"].get<double>(),
              rynsim::DecodedSamplingClock(Carrier::kPci, 0).frequencyMHz);
    EXPECT_EQ(meta["sampling_clock"]["frequency_mhz"], 500);
}

TEST_F(RynCaptureAgainstThePage, Ryn479TestModeStoresTwoFilesAndCsvHoldsTheirValues) {
    ExpectSameFiles(rynsim::Model::kRyn479, "Ryn479", {"--bytes", "24", "--avoid", "4", "--test"},
                    [&](const std::string& file) {
                        zentrim::Ryn479Parameters p;
                        p.settings = {1, 128, 0, 1, 5};
                        p.saveFile = file;
                        p.bytes = 24;
                        p.bytesToAvoid = 4;
                        return zentrim::Ryn479AcquireAndStop(OpenModel<IFRyn479>("Ryn479"), *m_host,
                                                             p, true);
                    },
                    {"A", "B"});

    // The same test-mode capture written as csv; it must exit with 0.
    ASSERT_EQ(m_bench
                  .Run({"capture", "Ryn479", "--bytes", "24", "--avoid", "4", "--test", "--format",
                        "csv", "-o", "r.csv"})
                  .status,
              0);
    const auto a = FileValues(m_bench.PathOf("rA.txt"));
    const auto b = FileValues(m_bench.PathOf("rB.txt"));
    // 24 bytes with 4 avoided gives 12 values in the A file.
    ASSERT_EQ(a.size(), 12u);
    std::string csv = "A,B\n";
    for (size_t i = 0; i < a.size(); ++i) {
        csv += std::to_string(a[i]) + "," + std::to_string(b[i]) + "\n";
    }
    EXPECT_EQ(m_bench.ReadFile("r.csv"), csv);
    // The csv run's metadata is named after its output, "r.csv.json", and lists both channels.
    EXPECT_EQ(Metadata("r.csv.json")["channels"], "AB");
}

TEST_F(RynCaptureAgainstThePage, Ryn427PlaysTheWaveformTheHostWrote) {
    ExpectSameFiles(
        rynsim::Model::kRyn427, "Ryn427",
        {"--bytes", "36", "--signal", "square", "--signal-frequency", "10", "--address", "64"},
        [&](const std::string& file) {
            zentrim::Ryn427Request request;
            request.saveFile = file;
            request.bytes = 36;
            request.address = 64;
            // The page sets 500 MHz sampling although ryn's arguments do not name a sampling
            // frequency.
            request.samplingFrequency = 500;
            request.signalFrequency = 10;
            // Selection 2 matches "--signal square", which is entry 2 of the option test's
            // waveform words.
            request.signalSelection = 2;
            PlaybackHost host(*m_host);
            return zentrim::Ryn427Acquire(OpenModel<IFRyn427>("Ryn427"), host, request);
        },
        {""});
    const auto meta = Metadata();
    // With 32 bits per sample, 36 bytes are 9 words, which is why 9 words are read from address 64
    // below.
    EXPECT_EQ(meta["bits_per_sample"], 32);
    EXPECT_EQ(meta["waveform"]["signal"], "square");
    EXPECT_EQ(meta["waveform"]["signal_frequency_mhz"], 10.0);
    EXPECT_TRUE(meta["sampling_clock"].is_null());
    // The memory the module kept holds what was played, from the address on.
    ASSERT_TRUE(m_bench.LoadState());
    // Nine words starting at address 64, the "--address" given to ryn.
    const std::vector<uint32_t> words = rynsim::MemoryWords(Carrier::kPci, 0, 64, 9);
    const auto values = FileValues(m_bench.PathOf("r.txt"));
    ASSERT_EQ(values.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        // Each value in ryn's file must equal the memory word at the same index.
        EXPECT_EQ(values[i], words[i]) << i;
    }
}

}  // namespace
