// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn479Fields.h"

namespace zentrim {

namespace {

using P = Ryn479Parameters;
using R = FieldReading;
using K = FieldKind;
using N = FieldNumber;

// SamplingFreq defaults to 648, but an empty field reads as 1000. Drda is limited to 0..7 when the
// field is read. Analog gain and offset are limited to 0..255 as they are typed. Bitstream gives
// no setter, so it never reaches Ryn479Parameters. Both flag rows and the link index are read as
// list or check values.
constexpr FieldRow<P> kFields[] = {
    // Configure ADC puts the frequency the module runs at into the field.
    {{.name = "SamplingFreq",
      .control = IDC_SAMPLING_FREQUENCY,
      .defaultText = "648",
      .number = N::kInt,
      .emptyText = "1000"},
     [](P& p, const R& r) { p.samplingFrequency = static_cast<uint32_t>(r.number); }},
    {{.name = "Drda",
      .control = IDC_RYN479_DRDA,
      .defaultText = "5",
      .number = N::kInt,
      .emptyText = "5",
      .limitWhen = LimitWhen::kRead,
      .low = 0,
      .high = static_cast<int32_t>(kRyn479DrdaMax)},
     [](P& p, const R& r) { p.settings.drda = r.number; }},
    {{.name = "Bitstream",
      .control = IDC_BITSTREAM,
      .defaultText = "examples/Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app",
      .defaultPlace = DefaultPlace::kInstallDir}},
    {{.name = "AnalogGain",
      .control = IDC_RYN479_ANALOG_GAIN,
      .defaultText = "128",
      .number = N::kInt,
      .emptyText = "0",
      .limitWhen = LimitWhen::kTyped,
      .low = 0,
      .high = kRyn479FieldMax},
     [](P& p, const R& r) { p.settings.analogGain = r.number; }},
    {{.name = "OffsetComp",
      .control = IDC_RYN479_OFFSET_COMPENSATION,
      .defaultText = "0",
      .number = N::kInt,
      .emptyText = "0",
      .limitWhen = LimitWhen::kTyped,
      .low = 0,
      .high = kRyn479FieldMax},
     [](P& p, const R& r) { p.settings.offsetCompensation = r.number; }},
    {{.name = "Bytes",
      .control = IDC_BYTES,
      .defaultText = "1024",
      .number = N::kCount,
      .emptyText = "1024"},
     [](P& p, const R& r) { p.bytes = r.count; }},
    {{.name = "StartBytes",
      .control = IDC_RYN479_BYTES_TO_AVOID,
      .defaultText = "0",
      .number = N::kCount,
      .emptyText = "0"},
     [](P& p, const R& r) { p.bytesToAvoid = r.count; }},
    {{.name = "SaveFile",
      .control = IDC_SAVE_FILE,
      .defaultText = "data.txt",
      .defaultPlace = DefaultPlace::kCurrentDir},
     [](P& p, const R& r) { p.saveFile = r.text; }},
    {{.name = "OnBoardClk", .kind = K::kCheck, .control = IDC_ON_BOARD_CLOCK, .defaultText = "1"},
     [](P& p, const R& r) { p.onBoardClock = Flag(r); }},
    {{.name = "OneInput",
      .kind = K::kCheck,
      .control = IDC_RYN479_CHANNEL_I_ONLY,
      .defaultText = "1"},
     [](P& p, const R& r) { p.settings.channelIOnly = Flag(r); }},
    // Test mode also makes a capture store two files.
    {{.name = "Test", .kind = K::kCheck, .control = IDC_TEST, .defaultText = "0"},
     [](P& p, const R& r) { p.settings.testMode = Flag(r); }},
    {{.name = "HostLink", .kind = K::kList, .control = IDC_HOST_LINK, .defaultText = "0"},
     [](P& p, const R& r) { p.hostLink = static_cast<uint32_t>(r.number); }},
};

}  // namespace

// The array has static storage, so the returned table stays valid for the whole run.
FieldTable<Ryn479Parameters> Ryn479Fields() {
    return kFields;
}

}  // namespace zentrim
