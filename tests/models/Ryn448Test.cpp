// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn448 through its exports: every operation's command words, as the send callback reported them
// and as the simulated module decoded them.
#include <functional>
#include <vector>

#include "ModelFixture.h"
#include "RynErrorCodes.h"

namespace ryntest {
namespace {

// One command of the DAC's command interface, as the module expects its register writes: the
// address, the data words (all four only for codes 6 and above), then the code that starts it.
std::vector<Reg> Dac(uint16_t code, uint16_t address, uint16_t data0, uint16_t data1 = 0,
                     uint16_t data2 = 0, uint16_t data3 = 0) {
    // Codes up to 3 keep a 10-bit address, so Dac(1, 0x1B2, 0) keeps 0x1B2. Higher codes keep 7
    // bits, so a code-5 address above 0x7F would lose its top bits.
    const uint16_t addressMask = code <= 3 ? 0x3FF : 0x7F;
    std::vector<Reg> writes{{0x901, static_cast<uint16_t>(address & addressMask)}};
    // Codes 6 and above give six writes (0x901, 0x905, 0x904, 0x903, 0x902, 0x900). Lower codes
    // give four, with data1 cut to 12 bits and data2 and data3 dropped.
    if (code >= 6) {
        writes.insert(writes.end(), {{0x905, data3}, {0x904, data2}, {0x903, data1}});
    } else {
        writes.push_back({0x903, static_cast<uint16_t>(data1 & 0xFFF)});
    }
    writes.insert(writes.end(), {{0x902, data0}, {0x900, code}});
    return writes;
}

// Flattens the commands in order. The ten four-write commands of kDefaultSetup become the 40 words
// the address-first test counts.
std::vector<uint32_t> DacWords(const std::vector<std::vector<Reg>>& commands) {
    std::vector<uint32_t> words;
    for (const auto& command : commands) {
        const std::vector<uint32_t> some = WriteWords(command);
        words.insert(words.end(), some.begin(), some.end());
    }
    return words;
}

// Five code-1 commands followed by five code-5 commands.
// DirectDataFlowLeavesTheDacRunningItsDefaultOutput finds them as chipWrites and controlWrites.
const std::vector<std::vector<Reg>> kDefaultSetup = {
    Dac(1, 0x1B2, 0x0000), Dac(1, 0x1C0, 0x0000), Dac(1, 0x1C1, 0x00D0), Dac(1, 0x1C3, 0x0180),
    Dac(1, 0x1C4, 0x0082), Dac(5, 0x00, 0x0000),  Dac(5, 0x10, 0x0002),  Dac(5, 0x20, 0x0002),
    Dac(5, 0x11, 0x0044),  Dac(5, 0x21, 0x0044),
};

// A waveform of count points whose every value differs, negative ones included.
std::vector<int16_t> Waveform(uint32_t count) {
    // Eight samples per point. Index 0 gives -1, 1 gives 7, 2 gives 14, and 3 gives -4.
    std::vector<int16_t> samples(size_t{count} * 8);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(i % 3 == 0 ? -static_cast<int>(i) - 1 : i * 7);
    }
    return samples;
}

// The words of a memory load, written out step by step as the module's load sequence goes.
std::vector<uint32_t> MemoryLoadWords(const std::vector<int16_t>& samples, uint32_t count) {
    const auto u = [](int16_t value) { return static_cast<uint16_t>(value); };
    // A point carries samples first, first + 2, first + 4 and first + 6 of its eight. So first = 0
    // takes the even samples and first = 1 the odd ones; PatternMemoryHoldsTheGeneratedWaveform
    // expects these as channel 1 and channel 2.
    const auto point = [&](uint16_t address, uint32_t first, uint32_t j) {
        const int16_t* v = &samples[size_t{j} * 8 + first];
        return Dac(7, address, u(v[0]), u(v[2]), u(v[4]), u(v[6]));
    };
    const auto length = [&](uint16_t address, uint32_t b, uint32_t d) {
        // For count 1, d = 1 and b = 0: 1 << 25 | 0x400000 = 0x2400000, so data0 is 0 and data1 is
        // 0x240. Setting b = 1 adds 0x800000, giving 0x2C0. The count field holds count - 1 in
        // bits 11-21: 0 here, and 0x7FF for 2048.
        const uint32_t v = d << 25 | b << 23 | 0x400000 | ((count - 1) & 0x7FF) << 11;
        return Dac(5, address, static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16));
    };
    // These seven four-write commands (28 words) and the eleven after the loads (44 words) make up
    // the 72 fixed words of every load.
    std::vector<std::vector<Reg>> commands = {
        Dac(1, 0x1B2, 0),      Dac(1, 0x1C0, 0), Dac(1, 0x1C1, 0), Dac(1, 0x1C3, 0x07E0),
        Dac(1, 0x1C4, 0x0081), Dac(5, 0x10, 0),  Dac(5, 0x20, 0),
    };
    struct Load {
        uint16_t pattern;
        uint16_t lengthAddress;
        uint32_t first;
        uint32_t b;
    };
    // Each load sends its first point, then the length command with d = 1, then the other points.
    // That is 6 × count + 4 words per load, and there are four loads.
    for (const Load& load : {Load{0x23, 0x22, 1, 0}, Load{0x13, 0x12, 0, 0}, Load{0x23, 0x22, 1, 1},
                             Load{0x13, 0x12, 0, 1}}) {
        commands.push_back(point(load.pattern, load.first, 0));
        commands.push_back(length(load.lengthAddress, load.b, 1));
        for (uint32_t j = 1; j < count; ++j) {
            commands.push_back(point(load.pattern, load.first, j));
        }
    }
    // After the loads, the length commands go out again with d = 0 for both b values of address
    // 0x12 and then 0x22.
    for (const auto& command :
         {Dac(5, 0x10, 1), Dac(5, 0x20, 1), Dac(5, 0x10, 1), Dac(5, 0x20, 1), Dac(5, 0x00, 0x0010),
          Dac(5, 0x11, 0x0033), Dac(5, 0x21, 0x0033), length(0x12, 0, 0), length(0x12, 1, 0),
          length(0x22, 0, 0), length(0x22, 1, 0)}) {
        commands.push_back(command);
    }
    return DacWords(commands);
}

class Ryn448 : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        rynsim::SetModel(CarrierInUse(), BoardIndex(), rynsim::Model::kRyn448);
        m_dac = OpenModel<IFRyn448>("Ryn448");
    }
    IFRyn448* m_dac = nullptr;
};

struct Case {
    const char* call;
    std::function<void(IFRyn448*)> run;
    std::vector<uint32_t> words;
};

TEST_F(Ryn448, EveryOperationSendsItsWords) {
    const std::vector<int16_t> one = Waveform(1);
    const std::vector<int16_t> three = Waveform(3);
    // one and three outlive the lambdas that capture them by reference, because every case runs
    // inside this test.
    const std::vector<Case> cases = {
        {"EnableOutput (1)", [](IFRyn448* m) { m->EnableOutput(true); }, {WriteWord(9, 0x0010)}},
        {"EnableOutput (0)", [](IFRyn448* m) { m->EnableOutput(false); }, {WriteWord(9, 0)}},
        {"SetControl (1, 1, 1)",
         [](IFRyn448* m) { m->SetControl(true, true, true); },
         {WriteWord(0, 0x000B)}},
        {"SetControl (0, 1, 0)",
         [](IFRyn448* m) { m->SetControl(false, true, false); },
         {WriteWord(0, 0x0002)}},
        {"SetControl (1, 0, 0)",
         [](IFRyn448* m) { m->SetControl(true, false, false); },
         {WriteWord(0, 0x0008)}},
        {"SetControl (0, 0, 1)",
         [](IFRyn448* m) { m->SetControl(false, false, true); },
         {WriteWord(0, 0x0001)}},
        {"ConfigureDac (0, null, 0)", [](IFRyn448* m) { m->ConfigureDac(0, nullptr, 0); },
         DacWords(kDefaultSetup)},
        {"ConfigureDac (0) ignores samples and count",
         [&](IFRyn448* m) { m->ConfigureDac(0, three.data(), 5000); }, DacWords(kDefaultSetup)},
        {"ConfigureDac (2, ...)", [&](IFRyn448* m) { m->ConfigureDac(2, three.data(), 3); }, {}},
        {"ConfigureDac (1, samples, 1)", [&](IFRyn448* m) { m->ConfigureDac(1, one.data(), 1); },
         MemoryLoadWords(one, 1)},
        {"ConfigureDac (1, samples, 3)", [&](IFRyn448* m) { m->ConfigureDac(1, three.data(), 3); },
         MemoryLoadWords(three, 3)},
    };
    // Clearing before each call keeps each expectation to that call's words on both views.
    for (const Case& c : cases) {
        ClearWords();
        c.run(m_dac);
        ExpectWords(c.words, c.call);
    }
}

TEST_F(Ryn448, DacCommandsGoOutAddressFirstAndCodeLast) {
    // The expected tables above are built by Dac(); hold its expansion against plain words once.
    m_dac->ConfigureDac(0, nullptr, 0);
    const std::vector<uint32_t> words = SentWords();
    // 40 = 10 commands × 4 writes. For example, the first word is 0x10000000 | 0x901 << 16 | 0x1B2
    // = 0x190101B2.
    ASSERT_EQ(words.size(), 40u);
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 8),
              (std::vector<uint32_t>{0x190101B2, 0x19030000, 0x19020000, 0x19000001, 0x190101C0,
                                     0x19030000, 0x19020000, 0x19000001}));
    EXPECT_EQ(std::vector<uint32_t>(words.end() - 4, words.end()),
              (std::vector<uint32_t>{0x19010021, 0x19030000, 0x19020044, 0x19000005}));
}

TEST_F(Ryn448, MemoryLoadOfOnePointSendsTheLengthWordsOfCountOne) {
    const std::vector<int16_t> samples = Waveform(1);
    m_dac->ConfigureDac(1, samples.data(), 1);
    const std::vector<uint32_t> words = SentWords();
    // 112 = 4 × (6 × 1 + 4) + 72.
    ASSERT_EQ(words.size(), 112u);
    // Data1 of each length command is V >> 16 (12 bits): 0x240 / 0x2C0 while loading (d = 1),
    // 0x040 / 0x0C0 / 0x040 / 0x0C0 at the end (d = 0, channels 1 then 2).
    std::vector<uint32_t> lengthHighHalves;
    for (size_t i = 0; i + 3 < words.size(); ++i) {
        // Only length commands go to address 0x12 or 0x22 with code 5, since points go to 0x13 and
        // 0x23 with code 7. So this picks out exactly the eight length commands.
        if ((words[i] == 0x19010012 || words[i] == 0x19010022) && words[i + 3] == 0x19000005) {
            lengthHighHalves.push_back(words[i + 1] & 0xFFFF);
            EXPECT_EQ(words[i + 2], 0x19020000u) << "low half of V at word " << i;
        }
    }
    EXPECT_EQ(lengthHighHalves,
              (std::vector<uint32_t>{0x240, 0x240, 0x2C0, 0x2C0, 0x040, 0x0C0, 0x040, 0x0C0}));
}

TEST_F(Ryn448, MemoryLoadSendsFourTimesSixCountPlusFourPlus72Writes) {
    // 2048 is the largest count that is accepted, while 2049 is refused below. Counts 1 and 2
    // cover a load with no extra points and one with a single extra point.
    for (const uint32_t count : {1u, 2u, 17u, 2048u}) {
        const std::vector<int16_t> samples = Waveform(count);
        ClearWords();
        m_dac->ConfigureDac(1, samples.data(), count);
        EXPECT_EQ(SentWords().size(), 4 * (6 * count + 4) + 72) << count << " points";
        EXPECT_EQ(ModuleWords().size(), 4 * (6 * count + 4) + 72) << count << " points";
    }
}

TEST_F(Ryn448, BadMemoryLoadsAreRefusedBeforeAnyWrite) {
    const std::vector<int16_t> samples = Waveform(2049);
    struct Refusal {
        const char* call;
        const int16_t* samples;
        uint32_t count;
        uint32_t code;
        const char* text;
    };
    // 0xFFFFFFFF hits the same size check as 2049. A null buffer and a zero count both give the
    // buffer error.
    const Refusal refusals[] = {
        {"2049 points", samples.data(), 2049, ryn::kErrBurstSize,
         "The burst size is too big. The maximum burst size is 16K/8 = 2048."},
        {"0xFFFFFFFF points", samples.data(), 0xFFFFFFFF, ryn::kErrBurstSize,
         "The burst size is too big. The maximum burst size is 16K/8 = 2048."},
        {"no samples", nullptr, 4, ryn::kErrBuffer, "The buffer is not valid"},
        {"no points", samples.data(), 0, ryn::kErrBuffer, "The buffer is not valid"},
    };
    for (const Refusal& refusal : refusals) {
        ClearWords();
        const Failure failure =
            FailureOf([&] { m_dac->ConfigureDac(1, refusal.samples, refusal.count); });
        EXPECT_EQ(failure.code, refusal.code) << refusal.call;
        EXPECT_EQ(failure.text, refusal.text) << refusal.call;
        ExpectWords({}, refusal.call);
    }
}

TEST_F(Ryn448, AFailingWriteStopsTheSequenceWhereItHappens) {
    rynsim::OperationError error;
    error.code = 0x00020001;
    // Six writes pass and the seventh fails. The later EnableOutput shows that writes go through
    // again after that one failure.
    error.skip = 6;
    error.count = 1;
    rynsim::SetOperationError(CarrierInUse(), BoardIndex(), rynsim::Operation::kComportWrite,
                              error);
    EXPECT_EQ(FailureOf([&] { m_dac->ConfigureDac(0, nullptr, 0); }).code, 0x00020001u);
    const std::vector<uint32_t> all = DacWords(kDefaultSetup);
    // The six words are the four of Dac(1, 0x1B2, 0) plus the address and data1 writes of the next
    // command. The failed write shows up in neither view.
    ExpectWords(std::vector<uint32_t>(all.begin(), all.begin() + 6), "stopped at the 7th write");
    // The object stays usable.
    ClearWords();
    m_dac->EnableOutput(true);
    ExpectWords({WriteWord(9, 0x0010)}, "EnableOutput after the failure");
}

// The memory-data flow as the page runs it: clock, waveform, narrowing to 16 bits, memory load.
// Every bank of each channel then holds that channel's samples, and the module plays all n points.
TEST_F(Ryn448, PatternMemoryHoldsTheGeneratedWaveform) {
    const uint32_t sampling = m_dac->SetSamplingClock(400, true);
    ASSERT_EQ(sampling, 400u);
    EXPECT_EQ(rynsim::DecodedSamplingClock(CarrierInUse(), 0).frequencyMHz, 400);
    for (const uint32_t points : {1u, 5u, 64u}) {
        std::vector<int32_t> wave(size_t{points} * 8);
        // For one point, the tone is 2 × 400 / 8 = 100 at a rate of 800, which is eight samples
        // per period. So a buffer of 8 × points samples always holds exactly one period.
        const float signal =
            2.0f * static_cast<float>(sampling) / (8.0f * static_cast<float>(points));
        // 32 * points is the buffer size in bytes: 8 × points int32 values of 4 bytes each.
        m_dac->GenerateWaveform(0, 32767, static_cast<float>(sampling) * 2.0f, signal, wave.data(),
                                32 * points);
        std::vector<int16_t> samples(wave.size());
        for (size_t i = 0; i < wave.size(); ++i) {
            // Only the low 16 bits of each generated value are kept before the load.
            samples[i] = static_cast<int16_t>(wave[i] & 0xFFFF);
        }
        m_dac->ConfigureDac(1, samples.data(), points);

        const rynsim::DacState dac = rynsim::DecodedDac(CarrierInUse(), 0);
        for (uint32_t channel = 0; channel < 2; ++channel) {
            std::vector<int16_t> expected;
            // Even indexes go to channel 1 and odd ones to channel 2, matching the first = 0 and
            // first = 1 layout of the load's points.
            for (size_t i = channel; i < samples.size(); i += 2) {
                expected.push_back(samples[i]);
            }
            // Both banks are checked because the load writes each channel's points twice, once for
            // each b value.
            for (uint32_t bank = 0; bank < 2; ++bank) {
                const rynsim::DacBank& held = dac.channels[channel].banks[bank];
                EXPECT_EQ(held.samples, expected)
                    << points << " points, channel " << channel + 1 << ", bank " << bank;
                EXPECT_EQ(held.loadPoints, points) << "channel " << channel + 1;
                EXPECT_EQ(held.playPoints, points) << "channel " << channel + 1;
            }
        }
    }
}

TEST_F(Ryn448, DirectDataFlowLeavesTheDacRunningItsDefaultOutput) {
    m_dac->EnableOutput(false);
    m_dac->SetControl(true, true, true);
    m_dac->SetSamplingClock(300, true);
    m_dac->ConfigureDac(0, nullptr, 0);
    m_dac->SetControl(true, true, true);
    m_dac->SetControl(false, true, false);
    m_dac->EnableOutput(true);
    // Only the last SetControl remains (0x0002). The ten default commands come back split into
    // five chip writes and five control writes.
    const rynsim::DacState dac = rynsim::DecodedDac(CarrierInUse(), 0);
    EXPECT_TRUE(dac.outputEnabled);
    EXPECT_EQ(dac.control, 0x0002);
    EXPECT_EQ(dac.chipWrites,
              (std::vector<std::pair<uint16_t, uint32_t>>{
                  {0x1B2, 0}, {0x1C0, 0}, {0x1C1, 0xD0}, {0x1C3, 0x180}, {0x1C4, 0x82}}));
    EXPECT_EQ(dac.controlWrites, (std::vector<std::pair<uint16_t, uint32_t>>{
                                     {0x00, 0}, {0x10, 2}, {0x20, 2}, {0x11, 0x44}, {0x21, 0x44}}));
    // The clock set before ConfigureDac is still in place after it.
    EXPECT_EQ(rynsim::DecodedSamplingClock(CarrierInUse(), 0).frequencyMHz, 300);
}

}  // namespace
}  // namespace ryntest
