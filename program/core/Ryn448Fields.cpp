// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn448Fields.h"

namespace zentrim {

namespace {

using P = Ryn448Parameters;
using R = FieldReading;
using K = FieldKind;
using N = FieldNumber;

// The bitstream row has no lambda, so the path is not copied into the parameters. The sampling
// frequency is read and kept as a whole number, while the signal frequency is read as a real
// number. Any nonzero OnBoardClk reading becomes 1.
constexpr FieldRow<P> kFields[] = {
    {{.name = "Bitstream",
      .control = IDC_BITSTREAM,
      .defaultText = "examples/Ryn448/Firmware/RYN448_RYN224VP30_CP.app",
      .defaultPlace = DefaultPlace::kInstallDir}},
    {{.name = "SamplingFreq",
      .control = IDC_RYN448_SAMPLING_FREQUENCY,
      .defaultText = "500",
      .number = N::kInt,
      .emptyText = "50",
      .replacementText = "50"},
     [](P& p, const R& r) { p.samplingFrequency = static_cast<uint32_t>(r.number); }},
    {{.name = "SignalFreq",
      .control = IDC_RYN448_SIGNAL_FREQUENCY,
      .defaultText = "25",
      .number = N::kFloat,
      .emptyText = "5.00",
      .replacementText = "20.00"},
     [](P& p, const R& r) { p.signalFrequency = r.real; }},
    {{.name = "OnBoardClk",
      .kind = K::kCheck,
      .control = IDC_RYN448_ON_BOARD_CLOCK,
      .defaultText = "1"},
     [](P& p, const R& r) { p.onBoardClock = r.number != 0 ? 1 : 0; }},
    {{.name = "SigSel",
      .kind = K::kList,
      .control = IDC_RYN448_SIGNAL_SELECTION,
      .defaultText = "0"},
     [](P& p, const R& r) { p.signalSelection = static_cast<uint32_t>(r.number); }},
    // The data's two radio buttons: checked the DAC's own pattern, else the memory's waveform.
    {{.name = "Direct",
      .kind = K::kCheck,
      .control = IDC_RYN448_DIRECT_DATA,
      .pair = IDC_RYN448_MEMORY_DATA,
      .defaultText = "0"},
     [](P& p, const R& r) {
         // A nonzero reading means the first radio button is checked, which gives
         // kRyn448DirectData; zero gives kRyn448MemoryData.
         p.memoryData = r.number != 0 ? kRyn448DirectData : kRyn448MemoryData;
     }},
};

}  // namespace

// kFields has static storage duration, so whatever FieldTable keeps of it stays valid after the
// return.
FieldTable<Ryn448Parameters> Ryn448Fields() {
    return kFields;
}

}  // namespace zentrim
