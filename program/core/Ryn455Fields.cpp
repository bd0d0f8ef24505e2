// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn455Fields.h"

namespace zentrim {

namespace {

using P = Ryn455Parameters;
using R = FieldReading;
using K = FieldKind;
using N = FieldNumber;

// Both channel pairs always get the same settings.
constexpr FieldRow<P> kFields[] = {
    {{.name = "Bitstream",
      .control = IDC_BITSTREAM,
      .defaultText = "examples/Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app",
      .defaultPlace = DefaultPlace::kInstallDir}},
    // "Default Values" leaves the byte count as it is.
    {{.name = "Bytes", .control = IDC_BYTES, .number = N::kCount, .emptyText = "1024"},
     [](P& p, const R& r) { p.bytes = r.count; }},
    {{.name = "StartBytes",
      .control = IDC_RYN455_BYTES_TO_AVOID,
      .defaultText = "0",
      .number = N::kCount,
      .emptyText = "0"},
     [](P& p, const R& r) { p.bytesToAvoid = r.count; }},
    {{.name = "SaveFile",
      .control = IDC_SAVE_FILE,
      .defaultText = "data.txt",
      .defaultPlace = DefaultPlace::kCurrentDir},
     [](P& p, const R& r) { p.saveFile = r.text; }},
    // Leaving the field turns 0 and 1 into 2 (the page's rule), but an empty field reads as 1.
    {{.name = "ClkDiv",
      .control = IDC_RYN455_CLOCK_DIVIDER,
      .defaultText = "2",
      .number = N::kInt,
      .emptyText = "1"},
     [](P& p, const R& r) { p.clockDivider = static_cast<uint32_t>(r.number); }},
    {{.name = "Test", .kind = K::kCheck, .control = IDC_TEST, .defaultText = "0"},
     [](P& p, const R& r) { p.testMode = r.number != 0 ? 3 : 0; }},
    {{.name = "ExtClk", .kind = K::kCheck, .control = IDC_EXTERNAL_CLOCK, .defaultText = "0"},
     [](P& p, const R& r) { p.control.externalClock = Flag(r); }},
    {{.name = "ExtTrig", .kind = K::kCheck, .control = IDC_EXTERNAL_TRIGGER, .defaultText = "0"},
     [](P& p, const R& r) { p.control.externalTriggerAB = p.control.externalTriggerCD = Flag(r); }},
    {{.name = "TrigInvert",
      .kind = K::kCheck,
      .control = IDC_TRIGGER_INVERTING,
      .defaultText = "0"},
     [](P& p, const R& r) {
         // One checkbox sets both pairs through a chained assignment, so AB and CD can never
         // differ.
         p.control.triggerInvertingAB = p.control.triggerInvertingCD = Flag(r);
     }},
    {{.name = "HostLink", .kind = K::kList, .control = IDC_HOST_LINK, .defaultText = "0"},
     [](P& p, const R& r) { p.hostLink = static_cast<uint32_t>(r.number); }},
    // 0 A (or C), 1 B (or D), 2 both; the control word counts from 1.
    {{.name = "ChSel", .kind = K::kList, .control = IDC_CHANNEL_SELECTION, .defaultText = "2"},
     [](P& p, const R& r) {
         // List index 0, 1 or 2 becomes 1, 2 or 3. The default "2" therefore gives 3, which is
         // kRyn455BothChannels. Ryn455AcquireStep compares only the AB value against it to choose
         // between one file and two.
         p.control.channelSelectionAB = p.control.channelSelectionCD = r.number + 1;
     }},
    {{.name = "VxcoType", .kind = K::kList, .control = IDC_VCXO, .defaultText = "0"},
     [](P& p, const R& r) { p.vcxo = static_cast<uint32_t>(r.number); }},
    {{.name = "DataFormat", .kind = K::kList, .control = IDC_DATA_FORMAT, .defaultText = "0"},
     [](P& p, const R& r) { p.control.dataFormatAB = p.control.dataFormatCD = Flag(r); }},
};

}  // namespace

// kFields is a namespace-scope constexpr array, so the table stays valid after this returns. The
// Bitstream row gives no setter, so its reading changes nothing in Ryn455Parameters. A checked
// Test box sets testMode to 3 rather than 1, and an unchecked one to 0.
FieldTable<Ryn455Parameters> Ryn455Fields() {
    return kFields;
}

}  // namespace zentrim
