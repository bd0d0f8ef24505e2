// SPDX-License-Identifier: GPL-3.0-or-later
// A caller built only against the published headers: it loads the module library by name, takes
// each model's open and close from it by name, and calls every model operation through the model's
// interface pointer. Each call leaves its own command words and result, so an operation that sits
// in another slot than the headers say shows up here. New models join by adding their rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "IFRynModels.h"
#include "Library.h"

namespace {

// Owns one loaded handle of the module library for the whole test; copying is deleted so no two
// objects unload the same handle.
class Library {
public:
    // The library is loaded by its path under the build's binary directory; a failed load leaves
    // the handle null, which Loaded() reports and the test asserts on before resolving anything.
    Library() : m_handle(ryn::platform::LoadLibraryByName(RYN_BIN_DIR "/libRynFPGA.so")) {}
    ~Library() { ryn::platform::UnloadLibrary(m_handle); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Looks up an exported function by name and returns it typed as Fn; the caller checks the
    // result against nullptr, so a missing export fails the row instead of crashing.
    template <typename Fn>
    Fn Get(const std::string& name) const {
        return ryn::platform::ResolveFunction<Fn>(m_handle, name.c_str());
    }
    bool Loaded() const { return m_handle != nullptr; }

private:
    ryn::platform::LibraryHandle m_handle;
};

// Command-word callback: context is the vector handed to SetCallback, so each word the model sends
// is appended in the order it was sent.
void Collect(uint32_t word, void* context) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(word);
}

// One call through a model's interface: the words it must send (all of them, or the first ones of
// a longer burst whose length is given) and the value it must give back.
struct SlotCall {
    const char* model;
    // Used only to label failure messages; the operation reached is decided by the call itself,
    // not by this number.
    int slot;
    // Runs one operation on the opened object and returns the value compared with result;
    // operations that return nothing give 0.
    std::function<uint32_t(IFRynFPGA*)> call;
    std::vector<uint32_t> words;
    uint32_t result = 0;
    // When nonzero, the call must send exactly this many words and only the first words.size() of
    // them are compared, so a long burst needs only its opening words listed.
    size_t wordCount = 0;  // 0: exactly `words`
};

// Calls an operation of the model's own interface.
template <typename Interface, typename Call>
std::function<uint32_t(IFRynFPGA*)> On(Call call) {
    // The static_cast assumes the object opened for the row's model implements Interface, so each
    // row must pair a model name with that model's own interface.
    return [call](IFRynFPGA* object) -> uint32_t { return call(static_cast<Interface*>(object)); };
}

// The eight trailing words that both oscillator-based clock rows expect after their first two
// words; appended with Join.
std::vector<uint32_t> SynthesizerOff() {
    return std::vector<uint32_t>{0x18020000, 0x18030000, 0x18040000, 0x18050000,
                                 0x18060000, 0x18070000, 0x18080000, 0x18090000};
}

// head is taken by value, so each Join builds a new vector; nested Joins assemble the Ryn479 slot
// 19 expectation from three pieces.
std::vector<uint32_t> Join(std::vector<uint32_t> head, const std::vector<uint32_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const Ryn479AdcSettings kAdcSettings{1, 128, 0, 0, 7};
const int16_t kOnePoint[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const Ryn455Control kRyn455BothPairs{0, 0, 0, 0, 0, 0, 3, 3, 0, 0};
const Ryn586ClockSettings kRyn586Clock{0, 0, 0, 2};

// Built fresh for each test run; a model may have several rows for one slot when different
// arguments take different paths.
std::vector<SlotCall> Calls() {
    return {
        // Common slots, reached through every model's interface pointer.
        {"Ryn436",
         8,
         On<IFRyn436>([](IFRyn436* m) {
             m->WriteRegister(0x00010005);
             return 0u;
         }),
         {0x10010005}},
        {"Ryn436",
         16,
         On<IFRyn436>([](IFRyn436* m) {
             m->SetTimeout(300);
             // Setting and reading back the time-out must send no command words, which is why this
             // row's words are empty while its result is 300.
             return m->GetTimeout();
         }),
         {},
         300},
        {"Ryn463",
         8,
         On<IFRyn463>([](IFRyn463* m) {
             m->WriteRegister(0x00020006);
             return 0u;
         }),
         {0x10020006}},
        {"Ryn463",
         16,
         On<IFRyn463>([](IFRyn463* m) {
             m->SetTimeout(400);
             return m->GetTimeout();
         }),
         {},
         400},
        {"Ryn448",
         8,
         On<IFRyn448>([](IFRyn448* m) {
             m->WriteRegister(0x00030007);
             return 0u;
         }),
         {0x10030007}},
        {"Ryn479",
         8,
         On<IFRyn479>([](IFRyn479* m) {
             m->WriteRegister(0x00040008);
             return 0u;
         }),
         {0x10040008}},

        // Ryn448, slots 17 to 20.
        {"Ryn448",
         17,
         On<IFRyn448>([](IFRyn448* m) {
             // ConfigureDac sends 112 words for this single point; the row lists only its first
             // four.
             m->ConfigureDac(1, kOnePoint, 1);
             return 0u;
         }),
         {0x190101B2, 0x19030000, 0x19020000, 0x19000001},
         0,
         112},
        {"Ryn448",
         18,
         On<IFRyn448>([](IFRyn448* m) { return m->SetSamplingClock(481, true); }),
         {0x18010000, 0x18020000},
         481,
         10},
        {"Ryn448", 18, On<IFRyn448>([](IFRyn448* m) { return m->SetSamplingClock(480, true); }),
         Join({0x18010001, 0x180029E0}, SynthesizerOff()), 480},
        {"Ryn448",
         19,
         On<IFRyn448>([](IFRyn448* m) {
             m->EnableOutput(true);
             return 0u;
         }),
         {0x10090010}},
        {"Ryn448",
         20,
         On<IFRyn448>([](IFRyn448* m) {
             m->SetControl(true, false, false);
             return 0u;
         }),
         {0x10000008}},

        // Ryn479, slots 17 to 27.
        {"Ryn479",
         17,
         On<IFRyn479>([](IFRyn479* m) {
             m->SetControl(true, false, false);
             return 0u;
         }),
         {0x10000001}},
        {"Ryn479",
         18,
         On<IFRyn479>([](IFRyn479* m) {
             const uint32_t frequency = 124;
             // The frequency is passed by address, so it must outlive the call; a local constant
             // is enough.
             m->ConfigureAdc(&frequency, &kAdcSettings);
             return 0u;
         }),
         {0x180B0005, 0x180C0001, 0x180B0000, 0x180C4CAC, 0x180B0001, 0x180C8080},
         0,
         18},
        {"Ryn479", 19, On<IFRyn479>([](IFRyn479* m) { return m->SetSamplingClock(30, true); }),
         Join(Join({0x18010001, 0x18002CC8}, SynthesizerOff()), {0x10340001}), 50},
        {"Ryn479",
         20,
         On<IFRyn479>([](IFRyn479* m) {
             m->StartAcquisition(0, false);
             return 0u;
         }),
         {0x10000006, 0x10420202, 0x10000000}},
        {"Ryn479",
         21,
         On<IFRyn479>([](IFRyn479* m) {
             m->StopAcquisition(0);  // drains the words the stopped capture left
             return 0u;
         }),
         {0x10000006}},
        {"Ryn479",
         22,
         On<IFRyn479>([](IFRyn479* m) {
             m->PulseRegister33();
             return 0u;
         }),
         {0x10330001, 0x10330000}},
        {"Ryn479",
         23,
         On<IFRyn479>([](IFRyn479* m) {
             m->SetRegister34(0x1234);
             return 0u;
         }),
         {0x10341234}},
        {"Ryn479",
         24,
         On<IFRyn479>([](IFRyn479* m) {
             m->SetRegister43(2);
             return 0u;
         }),
         {0x10430002}},
        {"Ryn479",
         25,
         On<IFRyn479>([](IFRyn479* m) {
             m->WriteRegister(0x00000003);
             // uint32_t{} turns the bool into 0 or 1; register 0 was just written with 3, so the
             // read word 0x20000000 must find it set.
             return uint32_t{m->IsRegister0Set()};
         }),
         {0x10000003, 0x20000000},
         1},
        {"Ryn479",
         26,
         On<IFRyn479>([](IFRyn479* m) {
             m->WriteRegister(0x00200011);
             m->WriteRegister(0x00290044);
             uint32_t out[4] = {};
             m->ReadRegisterSetA(out);
             // The reads go to registers 0x20, 0x21, 0x28 and 0x29, so out[3] is 0x29's 0x0044;
             // packed with out[0]'s 0x0011 this gives 0x00440011, one comparison covering the
             // first and last read.
             return out[0] | out[3] << 16;
         }),
         {0x10200011, 0x10290044, 0x20200000, 0x20210000, 0x20280000, 0x20290000},
         0x00440011},
        {"Ryn479",
         27,
         On<IFRyn479>([](IFRyn479* m) {
             m->WriteRegister(0x00220055);
             m->WriteRegister(0x002D0066);
             uint32_t out[8] = {};
             m->ReadRegisterSetB(out);
             // Eight registers are read; out[7] is register 0x2D holding 0x0066, so the packed
             // result is 0x00660055.
             return out[0] | out[7] << 16;
         }),
         {0x10220055, 0x102D0066, 0x20220000, 0x20230000, 0x20240000, 0x20250000, 0x202A0000,
          0x202B0000, 0x202C0000, 0x202D0000},
         0x00660055},

        // Ryn412, slots 17 to 20.
        {"Ryn412",
         17,
         On<IFRyn412>([](IFRyn412* m) {
             m->ResetDevices(1);
             return 0u;
         }),
         {0x10000000, 0x1000006E, 0x10000000}},
        {"Ryn412",
         18,
         On<IFRyn412>([](IFRyn412* m) {
             // Only the first two of the 22 words are compared; the null arguments are what the
             // row passes for the optional parts.
             m->ConfigureConverters(3, nullptr, 1, nullptr, 0);
             return 0u;
         }),
         {0x10020002, 0x10030600},
         0,
         22},
        {"Ryn412",
         19,
         On<IFRyn412>([](IFRyn412* m) {
             m->SetControl(nullptr);
             return 0u;
         }),
         {0x101C0308}},
        {"Ryn412",
         20,
         On<IFRyn412>([](IFRyn412* m) {
             m->StartAcquisition(nullptr);
             return 0u;
         }),
         {0x101C0300, 0x10000040, 0x10000000, 0x101C0308}},

        // Ryn427, slots 17 to 19.
        {"Ryn427",
         17,
         On<IFRyn427>([](IFRyn427* m) {
             m->SetupPlayback(1024, 0x00010002);
             return 0u;
         }),
         {0x10040004, 0x10070080, 0x10080000, 0x10050002, 0x10060001, 0x10090001, 0x10040001,
          0x10040000}},
        {"Ryn427",
         18,
         On<IFRyn427>([](IFRyn427* m) {
             m->StartPlayback();
             return 0u;
         }),
         {0x10040002}},
        {"Ryn427",
         19,
         On<IFRyn427>([](IFRyn427* m) {
             const uint32_t sample = 0x12345678;
             m->WriteMemory(&sample, 4);
             return 0u;
         }),
         {0x100B5678, 0x100C0000}},

        // Ryn455, slots 17 to 20.
        {"Ryn455",
         17,
         On<IFRyn455>([](IFRyn455* m) {
             m->ResetDevices();
             return 0u;
         }),
         {0x10000000, 0x100000C7, 0x10000000}},
        {"Ryn455",
         18,
         On<IFRyn455>([](IFRyn455* m) {
             m->ConfigureConverters(3, 0, 2);
             return 0u;
         }),
         {0x10020000, 0x10030600},
         0,
         43},
        {"Ryn455",
         19,
         On<IFRyn455>([](IFRyn455* m) {
             m->SetControl(&kRyn455BothPairs);
             return 0u;
         }),
         {0x101C0F24}},
        {"Ryn455",
         20,
         On<IFRyn455>([](IFRyn455* m) {
             m->StartAcquisition(&kRyn455BothPairs, 0x12345678);
             return 0u;
         }),
         {0x101C0F00, 0x100000C0, 0x10000000, 0x10105678, 0x10119234, 0x10111234, 0x101C0F24}},

        // Ryn586, slots 17 to 22.
        {"Ryn586",
         17,
         On<IFRyn586>([](IFRyn586* m) {
             m->ResetDevices();
             return 0u;
         }),
         {0x10010008, 0x10010000}},
        {"Ryn586",
         18,
         On<IFRyn586>([](IFRyn586* m) { return m->ConfigureModule(0, &kRyn586Clock); }),
         {0x10011850, 0x10100240},
         0,
         111},
        {"Ryn586",
         19,
         On<IFRyn586>([](IFRyn586* m) {
             int16_t a[2] = {};
             int16_t b[2] = {};
             // Both buffers hold two samples; the row expects one command word and a return value
             // of 0.
             return m->ReadChannelsAB(8, a, b);
         }),
         {0x10600001}},
        {"Ryn586",
         20,
         On<IFRyn586>([](IFRyn586* m) {
             int16_t c[2] = {};
             int16_t d[2] = {};
             return m->ReadChannelsCD(8, c, d);
         }),
         {0x10600002}},
        {"Ryn586",
         21,
         On<IFRyn586>([](IFRyn586* m) {
             m->WriteRegister(0x00010A50);
             // Reads register 1 back after writing 0x0A50 to it; the simulated module answers with
             // the written value, as the core's own test shows.
             return uint32_t{m->ReadRegister1()};
         }),
         {0x10010A50, 0x20010000},
         0x0A50},
        {"Ryn586",
         22,
         On<IFRyn586>([](IFRyn586* m) {
             // The result is 1 only when the text for code 3 matches exactly, and fetching text
             // must send no words.
             return uint32_t{std::string(m->GetStatusText(3)) ==
                             "ERROR: DCM - ADC AB DCM is not locked"};
         }),
         {},
         1},
    };
}

// The simulated carrier's configuration file for this test: a module whose FPGA runs a
// configuration from power-up, so register reads are answered without a configuration step.
class ConfiguredModule {
public:
    // The file name carries the process id, so test processes running at the same time each get
    // their own file.
    ConfiguredModule()
        : m_path((std::filesystem::temp_directory_path() /
                  ("ModelSlots" + std::to_string(::getpid()) + ".conf"))
                     .string()) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the variable that names it is set.
        std::ofstream(m_path) << "[pci 0]\nconfigured = yes\n";
        ::setenv("RYNSIM_CONFIG", m_path.c_str(), 1);
    }
    // Declared before the library in the test, so this runs after the library has been unloaded.
    ~ConfiguredModule() {
        ::unsetenv("RYNSIM_CONFIG");
        std::filesystem::remove(m_path);
    }
    ConfiguredModule(const ConfiguredModule&) = delete;
    ConfiguredModule& operator=(const ConfiguredModule&) = delete;

private:
    std::string m_path;
};

// Each row opens its own object on board 0, so words and time-outs from one row never leak into
// the next.
TEST(ModelSlots, EveryModelOperationAnswersInItsSlotAcrossTheLibraryBoundary) {
    const ConfiguredModule configured;
    const Library library;
    ASSERT_TRUE(library.Loaded());
    for (const SlotCall& row : Calls()) {
        const std::string what = std::string(row.model) + " slot " + std::to_string(row.slot);
        // The open signature is spelled out here, while close uses the published pointer type.
        const auto open = library.Get<IFRynFPGA* (*)(uint32_t)>(std::string(row.model) + "Open");
        const auto close = library.Get<PFN_RynFPGAClose>(std::string(row.model) + "Close");
        // ASSERT ends the whole test at the first model missing an export, since the remaining
        // rows would call through a null pointer.
        ASSERT_NE(open, nullptr) << what;
        ASSERT_NE(close, nullptr) << what;

        IFRynFPGA* object = open(0);
        std::vector<uint32_t> words;
        // The callback is set before the call so every word the operation sends is caught, and a
        // new vector per row starts empty.
        object->SetCallback(&Collect, &words);
        EXPECT_EQ(row.call(object), row.result) << what;
        if (row.wordCount == 0) {
            EXPECT_EQ(words, row.words) << what;
        } else {
            EXPECT_EQ(words.size(), row.wordCount) << what;
            // std::min keeps resize from padding with zeros when fewer words arrived than listed;
            // for the DAC row 112 words are cut to 4 before comparing.
            words.resize(std::min(words.size(), row.words.size()));
            EXPECT_EQ(words, row.words) << what;
        }
        // Closed before the next row opens the same model again.
        close(object);
    }
}

}  // namespace
