// SPDX-License-Identifier: GPL-3.0-or-later
// Ryn427: the words of each operation, and what the module's memory and playback made of them.
#include "IFRyn427.h"
#include "WordModelFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;

struct WordCase {
    const char* name;
    std::function<void(IFRyn427&)> call;
    std::vector<uint32_t> words;
};

void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.name;
}

// Each element has distinct high and low halves. So tables that show only 0x1111, 0x2222 and
// 0x3333 prove the high halves are never sent.
const uint32_t kSamples[] = {0xAAAA1111, 0xBBBB2222, 0xCCCC3333};

// The count reaches registers 7 (low half) and 8 as count >> 3. For example, 1024 >> 3 = 0x80, and
// 0x00100000 >> 3 = 0x20000, giving 0 in register 7 and 0x0002 in register 8. The address splits
// into register 5 (low half) and register 6 (high half).
const WordCase kCases[] = {
    {"SetupPlayback1K",
     [](IFRyn427& m) { m.SetupPlayback(1024, 0); },
     {W(4, 0x0004), W(7, 0x0080), W(8, 0x0000), W(5, 0x0000), W(6, 0x0000), W(9, 0x0001),
      W(4, 0x0001), W(4, 0x0000)}},
    {"SetupPlaybackLongBlockHighAddress",
     [](IFRyn427& m) { m.SetupPlayback(0x00100000, 0x12345678); },
     {W(4, 0x0004), W(7, 0x0000), W(8, 0x0002), W(5, 0x5678), W(6, 0x1234), W(9, 0x0001),
      W(4, 0x0001), W(4, 0x0000)}},
    // Bits 3 to 31 of the count: the low three bits are dropped, the top ones reach register 8.
    {"SetupPlaybackWholeCount",
     [](IFRyn427& m) { m.SetupPlayback(0xFFFFFFFF, 0xFFFF0000); },
     {W(4, 0x0004), W(7, 0xFFFF), W(8, 0x1FFF), W(5, 0x0000), W(6, 0xFFFF), W(9, 0x0001),
      W(4, 0x0001), W(4, 0x0000)}},
    {"StartPlayback", [](IFRyn427& m) { m.StartPlayback(); }, {W(4, 0x0002)}},
    {"WriteMemoryLowHalves",
     [](IFRyn427& m) { m.WriteMemory(kSamples, 12); },
     {W(0xB, 0x1111), W(0xC, 0), W(0xB, 0x2222), W(0xC, 0), W(0xB, 0x3333), W(0xC, 0)}},
    {"WriteMemoryWholeElementsOnly",
     [](IFRyn427& m) { m.WriteMemory(kSamples, 7); },
     {W(0xB, 0x1111), W(0xC, 0)}},
    {"WriteMemoryNull", [](IFRyn427& m) { m.WriteMemory(nullptr, 4096); }, {}},
    {"WriteMemoryNothing", [](IFRyn427& m) { m.WriteMemory(kSamples, 0); }, {}},
    {"WriteMemoryLessThanAnElement", [](IFRyn427& m) { m.WriteMemory(kSamples, 3); }, {}},
};

class Ryn427Words : public WordModelFixture, public ::testing::WithParamInterface<WordCase> {};

TEST_P(Ryn427Words, SendsTheOperationsWords) {
    IFRyn427* module = Open<IFRyn427>("Ryn427", rynsim::Model::kRyn427);
    GetParam().call(*module);
    ExpectSent(GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Ryn427, Ryn427Words, ::testing::ValuesIn(kCases), CaseName<WordCase>);

using Ryn427 = WordModelFixture;

// The page's flow: set up a block, fill it from the host, play it back over the link.
TEST_F(Ryn427, BlockWrittenFromTheHostPlaysBack) {
    IFRyn427* module = Open<IFRyn427>("Ryn427", rynsim::Model::kRyn427);
    const uint32_t address = 0x100;
    const uint32_t samples[] = {0x00010001, 0x7FFF8000, 0x12345678, 0xFFFFFFFF};
    // sizeof samples is 16, so both calls take byte counts: 16 bytes are four 32-bit elements,
    // just as WriteMemoryLowHalves sends three elements for 12 bytes.
    module->SetupPlayback(sizeof samples, address);
    module->WriteMemory(samples, sizeof samples);
    // The module keeps the low half of each element.
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, address, 4),
              (std::vector<uint32_t>{0x0001, 0x8000, 0x5678, 0xFFFF}));
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kNone);

    module->StartPlayback();
    // Only StartPlayback starts playback; the setup and memory writes above left no capture
    // active.
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kPlayback);
    uint32_t played[4] = {};
    module->SetTimeout(1000);
    // The played words are the stored low halves, with no high halves restored.
    module->ReadData(played, sizeof played, kRynLinkComport);
    EXPECT_EQ(std::vector<uint32_t>(std::begin(played), std::end(played)),
              (std::vector<uint32_t>{0x0001, 0x8000, 0x5678, 0xFFFF}));
}

TEST_F(Ryn427, UsbCarrierTakesTheWordsOverUsb) {
    IFRyn427* module = Open<IFRyn427>("Ryn427", rynsim::Model::kRyn427, Carrier::kUsb);
    module->SetupPlayback(64, 8);
    module->WriteMemory(kSamples, 8);
    module->StartPlayback();
    // 64 bytes give 0x0008 in register 7 (64 >> 3), and address 8 goes to register 5. The 8 bytes
    // of kSamples are two elements, so only 0x1111 and 0x2222 are written.
    ExpectSent({W(4, 0x0004), W(7, 0x0008), W(8, 0x0000), W(5, 0x0008), W(6, 0x0000), W(9, 0x0001),
                W(4, 0x0001), W(4, 0x0000), W(0xB, 0x1111), W(0xC, 0), W(0xB, 0x2222), W(0xC, 0),
                W(4, 0x0002)});
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kUsb, 0, 8, 2), (std::vector<uint32_t>{0x1111, 0x2222}));
}

}  // namespace
}  // namespace ryntest
