// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn412Fields.h"

namespace zentrim {

namespace {

using P = Ryn412Parameters;
using R = FieldReading;
using K = FieldKind;
using N = FieldNumber;

// The rows come in the order the page's key stores them. Each row gives a value name, a control id
// and a default text, and most rows have a lambda that writes the reading into the parameters. The
// first row has no lambda, so the firmware path is not copied into the parameters. One Gain or
// Offset reading sets both channels, so Gain 100 sets gainA and gainB to 100. ChSel readings 0, 1
// and 2 become 1, 2 and 3, matching kRyn412ChannelA, kRyn412ChannelB and kRyn412ChannelsAB. The
// two nameless rows at the end are not stored.
constexpr FieldRow<P> kFields[] = {
    {{.name = "fpgafile",
      .control = IDC_BITSTREAM,
      .defaultText = "examples/Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app",
      .defaultPlace = DefaultPlace::kInstallDir}},
    {{.name = "Bytes",
      .control = IDC_BYTES,
      .defaultText = "1024",
      .number = N::kCount,
      .emptyText = "1024"},
     [](P& p, const R& r) { p.acquisition.bytes = r.count; }},
    {{.name = "StartBytes",
      .control = IDC_RYN412_BYTES_TO_AVOID,
      .defaultText = "0",
      .number = N::kCount,
      .emptyText = "0"},
     [](P& p, const R& r) { p.acquisition.bytesToAvoid = r.count; }},
    {{.name = "SaveFile",
      .control = IDC_SAVE_FILE,
      .defaultText = "data.txt",
      .defaultPlace = DefaultPlace::kCurrentDir},
     [](P& p, const R& r) { p.acquisition.saveFile = r.text; }},
    {{.name = "Gain",
      .control = IDC_RYN412_GAIN,
      .defaultText = "4095",
      .number = N::kInt,
      .emptyText = "0",
      .limitWhen = LimitWhen::kTyped,
      .low = 0,
      .high = kRyn412GainMax},
     [](P& p, const R& r) { p.levels.gainA = p.levels.gainB = r.number; }},
    {{.name = "Offset",
      .control = IDC_RYN412_OFFSET,
      .defaultText = "0",
      .number = N::kInt,
      .emptyText = "0",
      .limitWhen = LimitWhen::kTyped,
      .low = 0,
      .high = kRyn412OffsetMax},
     [](P& p, const R& r) { p.levels.offsetA = p.levels.offsetB = r.number; }},
    {{.name = "ExtClk", .kind = K::kCheck, .control = IDC_EXTERNAL_CLOCK, .defaultText = "0"},
     [](P& p, const R& r) { p.control.externalClock = Flag(r); }},
    {{.name = "ExtTrig", .kind = K::kCheck, .control = IDC_EXTERNAL_TRIGGER, .defaultText = "0"},
     [](P& p, const R& r) { p.control.externalTrigger = Flag(r); }},
    {{.name = "TrigInvert",
      .kind = K::kCheck,
      .control = IDC_TRIGGER_INVERTING,
      .defaultText = "0"},
     [](P& p, const R& r) { p.control.triggerInverting = Flag(r); }},
    // The clock chip's two radio buttons: checked CDCM7005, else AD9510.
    {{.name = "CDCM7005",
      .kind = K::kCheck,
      .control = IDC_RYN412_CDCM7005,
      .pair = IDC_RYN412_AD9510,
      .defaultText = "1"},
     [](P& p, const R& r) {
         // A nonzero reading means the checked control is selected, which gives
         // kRyn412ClockChipCdcm7005; zero gives kRyn412ClockChipAd9510. .pair names the other
         // radio button of the same choice.
         p.clockChip = r.number != 0 ? kRyn412ClockChipCdcm7005 : kRyn412ClockChipAd9510;
     }},
    {{.name = "HostLink", .kind = K::kList, .control = IDC_HOST_LINK, .defaultText = "0"},
     [](P& p, const R& r) { p.acquisition.hostLink = static_cast<uint32_t>(r.number); }},
    // 0 channel A, 1 channel B, 2 both; the control word counts from 1.
    {{.name = "ChSel", .kind = K::kList, .control = IDC_CHANNEL_SELECTION, .defaultText = "2"},
     [](P& p, const R& r) { p.control.channelSelection = r.number + 1; }},
    {{.name = "VxcoType", .kind = K::kList, .control = IDC_VCXO, .defaultText = "0"},
     [](P& p, const R& r) { p.vcxo = static_cast<uint32_t>(r.number); }},
    // The sampling frequency lists' values are the clock chip's divider codes.
    {{.name = "ADC sampling frequency",
      .kind = K::kList,
      .control = IDC_RYN412_ADC_FREQUENCY,
      .defaultText = "2"},
     [](P& p, const R& r) { p.dividers.adcDivider = r.number; }},
    {{.name = "DAC sampling frequency",
      .kind = K::kList,
      .control = IDC_RYN412_DAC_FREQUENCY,
      .defaultText = "1"},
     [](P& p, const R& r) { p.dividers.dacDivider = r.number; }},
    {{.kind = K::kCheck, .control = IDC_TEST, .defaultText = "0"},
     [](P& p, const R& r) { p.testMode = r.number != 0 ? kRyn412TestMode : 0; }},
    {{.kind = K::kList, .control = IDC_DATA_FORMAT, .defaultText = "0"},
     [](P& p, const R& r) { p.control.dataFormat = Flag(r); }},
};

}  // namespace

// kFields has static storage duration, so whatever FieldTable keeps of it stays valid after the
// return.
FieldTable<Ryn412Parameters> Ryn412Fields() {
    return kFields;
}

}  // namespace zentrim
