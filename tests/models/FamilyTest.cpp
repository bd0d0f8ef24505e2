// SPDX-License-Identifier: GPL-3.0-or-later
// What every model object shares with the plain module object: the sixteen common operations reach
// the core unchanged, a USB carrier takes every transfer over USB whatever the link, and every
// model's close name is the one close function. New models join by adding their name to kModels.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "ScratchDir.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;

// Each name instantiates the Family suite once. CloseNames also opens each model through the
// function named by the model name followed by "Open".
const char* const kModels[] = {"Ryn412", "Ryn427", "Ryn436", "Ryn448",
                               "Ryn455", "Ryn463", "Ryn479", "Ryn586"};

// The values step by 13 and wrap modulo 256, for example Bytes(3, 5) is 5, 18, 31; different first
// values give different patterns, so data read from different links can be told apart.
std::vector<uint8_t> Bytes(size_t count, uint8_t first) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i * 13);
    }
    return bytes;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class Family : public ModelFixture, public testing::WithParamInterface<const char*> {
protected:
    // Counts the entries of the board in use that have both the given kind and the given link.
    size_t TraceCount(TraceKind kind, Link link) const {
        size_t count = 0;
        for (const rynsim::TraceEntry& entry : rynsim::Trace(CarrierInUse(), BoardIndex())) {
            count += entry.kind == kind && entry.link == link ? 1 : 0;
        }
        return count;
    }
};

TEST_P(Family, CommonOperationsBehaveAsTheModuleCores) {
    IFRynFPGA* module = OpenByName(GetParam());
    IFRynFPGA* plain = OpenByName("RynFPGA");
    const Carrier carrier = CarrierInUse();

    // Register writes, reports to the callback, and the callback's bookkeeping.
    module->SetCallback(nullptr, nullptr);
    // Both values start out non-null, so the checks below prove that GetCallback overwrote them
    // with the cleared callback.
    SendCallback fn = nullptr;
    void* context = this;
    module->GetCallback(&fn, &context);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(context, nullptr);
    // The word reaching the module is 0x10010005, the register word with 0x10000000 added.
    module->WriteRegister(0x00010005);
    EXPECT_EQ(ModuleWords(), std::vector<uint32_t>{0x10010005});
    EXPECT_TRUE(SentWords().empty()) << "no callback set";
    // A freshly opened object has the fixture's callback, so this write shows up in SentWords.
    OpenByName(GetParam())->WriteRegister(0x00020007);  // a fresh object reports to the fixture
    EXPECT_EQ(SentWords(), std::vector<uint32_t>{0x10020007});

    // Time-out.
    EXPECT_EQ(module->GetTimeout(), 0u);
    module->SetTimeout(250);
    EXPECT_EQ(module->GetTimeout(), 250u);
    module->SetTimeout(0);
    EXPECT_EQ(module->GetTimeout(), 0u);

    // Resets.
    module->ResetCarrier();
    module->ResetModule();
    // Each reset call counts exactly once on board 0 of the carrier in use.
    EXPECT_EQ(rynsim::Counters(carrier, 0).resetCarrier, 1u);
    EXPECT_EQ(rynsim::Counters(carrier, 0).resetModule, 1u);

    // FPGA configuration: the quick form sends the end word alone after a reset.
    module->ConfigureFPGA("none.bit", true);
    EXPECT_TRUE(rynsim::LastConfiguration(carrier, 0).configured);
    EXPECT_TRUE(rynsim::LastConfiguration(carrier, 0).quick);
    // The count rises from 1 to 2, so the quick configuration made one more module reset.
    EXPECT_EQ(rynsim::Counters(carrier, 0).resetModule, 2u);

    // Data over the comport, the QLK link and a channel; unserved links and modes do nothing.
    const std::vector<uint8_t> data = Bytes(12, 3);
    rynsim::QueueBytes(carrier, 0, Link::kComport, data);
    rynsim::QueueBytes(carrier, 0, Link::kQlk, Bytes(12, 5));
    rynsim::QueueBytes(carrier, 0, Link::kChannel, Bytes(12, 7), 3);
    std::vector<uint8_t> in(12, 0xEE);
    // Link 2 and mode 1 read nothing; the buffer keeps its 0xEE fill, and the queued bytes stay
    // for the reads below.
    module->ReadData(in.data(), 12, 2);
    EXPECT_EQ(in, std::vector<uint8_t>(12, 0xEE)) << "link 2 reads nothing";
    module->ReadChannel(in.data(), 12, 1, 3);
    EXPECT_EQ(in, std::vector<uint8_t>(12, 0xEE)) << "mode 1 reads nothing";
    // Each read takes the bytes queued on its own link, which the different patterns of Bytes make
    // visible.
    module->ReadData(in.data(), 12, kRynLinkComport);
    EXPECT_EQ(in, data);
    module->ReadData(in.data(), 12, kRynLinkQlk);
    EXPECT_EQ(in, Bytes(12, 5));
    module->ReadChannel(in.data(), 12, kRynModeChannel, 3);
    EXPECT_EQ(in, Bytes(12, 7));
    // Clearing the trace leaves only the two writes and two cancels below to be checked.
    rynsim::ClearTrace(carrier, 0);
    module->WriteData(data.data(), 12, kRynLinkQlk);
    module->WriteChannel(data.data(), 12, kRynModeChannel, 4);
    module->CancelData(kRynLinkComport);
    module->CancelChannel(kRynModeChannel, 5);
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(carrier, 0);
    std::vector<std::pair<TraceKind, Link>> seen;
    for (const rynsim::TraceEntry& entry : trace) {
        if (entry.kind == TraceKind::kWrite) {
            EXPECT_EQ(entry.data, data);
        }
        // Only writes and cancels are kept; allocations, opens and closes around the writes are
        // skipped.
        if (entry.kind == TraceKind::kWrite || entry.kind == TraceKind::kCancel) {
            seen.emplace_back(entry.kind, entry.link);
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<TraceKind, Link>>{{TraceKind::kWrite, Link::kQlk},
                                                       {TraceKind::kWrite, Link::kChannel},
                                                       {TraceKind::kCancel, Link::kComport},
                                                       {TraceKind::kCancel, Link::kChannel}}));

    // Waveforms and capture files come out exactly as the plain object's.
    std::vector<int32_t> wave(64), plainWave(64);
    // 256 bytes fill exactly the 64 32-bit samples.
    module->GenerateWaveform(0, 1000, 100.0f, 3.0f, wave.data(), 256);
    plain->GenerateWaveform(0, 1000, 100.0f, 3.0f, plainWave.data(), 256);
    EXPECT_EQ(wave, plainWave);
    // The wave must not be all zeros, so the equality above is not just two blank buffers.
    EXPECT_NE(wave, std::vector<int32_t>(64, 0));
    const ScratchDir dir("family");
    const std::string name = dir.File(GetParam());
    module->StoreDataToFile((name + ".txt").c_str(), wave.data(), 256, 14, nullptr);
    plain->StoreDataToFile((name + "-plain.txt").c_str(), plainWave.data(), 256, 14, nullptr);
    // The file from the model object must be byte for byte the same as the plain object's, and not
    // empty.
    EXPECT_EQ(FileText(name + ".txt"), FileText(name + "-plain.txt"));
    EXPECT_FALSE(FileText(name + ".txt").empty());
}

TEST_P(Family, OnAUsbCarrierEveryTransferGoesOverUsbWhateverTheLink) {
    UseUsbCarrier();
    IFRynFPGA* module = OpenByName(GetParam());
    const Carrier carrier = CarrierInUse();
    uint32_t n = 0;
    // Links 2 and 0xFFFFFFFF, which do nothing on a PCI board, must still read over USB here.
    for (const uint32_t link : {kRynLinkComport, kRynLinkQlk, 2u, 0xFFFFFFFFu}) {
        const std::vector<uint8_t> data = Bytes(8, static_cast<uint8_t>(++n));
        rynsim::QueueBytes(carrier, 0, Link::kUsb, data);
        std::vector<uint8_t> in(8);
        module->ReadData(in.data(), 8, link);
        EXPECT_EQ(in, data) << "ReadData on link " << link;
    }
    for (const uint32_t mode : {kRynModeChannel, 1u}) {
        const std::vector<uint8_t> data = Bytes(8, static_cast<uint8_t>(++n));
        rynsim::QueueBytes(carrier, 0, Link::kUsb, data);
        std::vector<uint8_t> in(8);
        module->ReadChannel(in.data(), 8, mode, 9);
        EXPECT_EQ(in, data) << "ReadChannel in mode " << mode;
    }
    // Six reads in all: four from ReadData and two from ReadChannel, and none on any other link.
    EXPECT_EQ(TraceCount(TraceKind::kRead, Link::kUsb), 6u);
    EXPECT_EQ(TraceCount(TraceKind::kRead, Link::kComport) +
                  TraceCount(TraceKind::kRead, Link::kQlk) +
                  TraceCount(TraceKind::kRead, Link::kChannel),
              0u);
    module->WriteRegister(0x00010005);
    EXPECT_EQ(ModuleWords(), std::vector<uint32_t>{0x10010005});
}

INSTANTIATE_TEST_SUITE_P(Models, Family, testing::ValuesIn(kModels));

// Every close name is the one close function: it stops both drivers and destroys whatever model it
// is given (an object left alive shows in the address sanitizer's leak check).
using CloseNames = ModelFixture;
// Nine close names times eight models make 72 open and close pairs. After each pair, the close
// count on both carriers must equal the number of pairs so far, so every close name stops both
// drivers for every model.
TEST_F(CloseNames, EachStopsTheDriversAndDestroysAnyModel) {
    const char* const closeNames[] = {"RynFPGAClose", "Ryn412Close", "Ryn427Close",
                                      "Ryn436Close",  "Ryn448Close", "Ryn455Close",
                                      "Ryn463Close",  "Ryn479Close", "Ryn586Close"};
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    uint32_t closes = 0;
    for (const char* closeName : closeNames) {
        for (const char* model : kModels) {
            // Each model's open function takes a board index; index 0 is used here.
            const auto open =
                Library().Get<IFRynFPGA* (*)(uint32_t)>((std::string(model) + "Open").c_str());
            const auto close = Library().Get<PFN_RynFPGAClose>(closeName);
            close(open(0));
            ++closes;
            EXPECT_EQ(rynsim::DriverCloses(Carrier::kPci), closes) << closeName << " on " << model;
            EXPECT_EQ(rynsim::DriverCloses(Carrier::kUsb), closes) << closeName << " on " << model;
        }
    }
}

}  // namespace
}  // namespace ryntest
