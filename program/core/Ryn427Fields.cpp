// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn427Fields.h"

namespace zentrim {

namespace {

using P = Ryn427Request;
using R = FieldReading;
using K = FieldKind;
using N = FieldNumber;

// The rows come in stored order. The bitstream row has no lambda, so it is stored and shown but
// never copied into the request. Bytes is limited to 0..kRyn427MaxBytes when read. A nonzero
// HostCP reading chooses kRyn427FromHost, and zero chooses kRyn427FromMxb. The signal frequency is
// read as a real number, while the sampling frequency's whole number is only converted, so a
// reading of 500 becomes 500.0f.
constexpr FieldRow<P> kFields[] = {
    {{.name = "Bitstream",
      .control = IDC_BITSTREAM,
      .defaultText = "examples/Ryn427/Firmware/RYN427VP7_CPin_CP.app",
      .defaultPlace = DefaultPlace::kInstallDir}},
    {{.name = "Bytes",
      .control = IDC_BYTES,
      .defaultText = "1024",
      .number = N::kInt,
      .emptyText = "1024",
      .limitWhen = LimitWhen::kRead,
      .low = 0,
      .high = static_cast<int32_t>(kRyn427MaxBytes)},
     [](P& p, const R& r) { p.bytes = static_cast<uint32_t>(r.number); }},
    {{.name = "Address",
      .control = IDC_RYN427_ADDRESS,
      .defaultText = "0",
      .number = N::kInt,
      .emptyText = "0"},
     [](P& p, const R& r) { p.address = static_cast<uint32_t>(r.number); }},
    {{.name = "SaveFile",
      .control = IDC_SAVE_FILE,
      .defaultText = "data.txt",
      .defaultPlace = DefaultPlace::kCurrentDir},
     [](P& p, const R& r) { p.saveFile = r.text; }},
    // Read as a whole number of MHz and used as a floating-point one.
    {{.name = "SamplingFreq",
      .control = IDC_RYN427_SAMPLING_FREQUENCY,
      .defaultText = "500",
      .number = N::kInt,
      .emptyText = "50",
      .replacementText = "50.00"},
     [](P& p, const R& r) { p.samplingFrequency = static_cast<float>(r.number); }},
    {{.name = "SignalFreq",
      .control = IDC_RYN427_SIGNAL_FREQUENCY,
      .defaultText = "25",
      .number = N::kFloat,
      .emptyText = "5.00",
      .replacementText = "20.00"},
     [](P& p, const R& r) { p.signalFrequency = r.real; }},
    {{.name = "SigSel",
      .kind = K::kList,
      .control = IDC_RYN427_SIGNAL_SELECTION,
      .defaultText = "0"},
     [](P& p, const R& r) { p.signalSelection = static_cast<uint32_t>(r.number); }},
    // The source's two radio buttons: checked from the host comport, else from MXB.
    {{.name = "HostCP",
      .kind = K::kCheck,
      .control = IDC_RYN427_FROM_HOST,
      .pair = IDC_RYN427_FROM_MXB,
      .defaultText = "1"},
     [](P& p, const R& r) { p.source = r.number != 0 ? kRyn427FromHost : kRyn427FromMxb; }},
};

}  // namespace

// kFields has static storage duration, so whatever FieldTable keeps of it stays valid after the
// return.
FieldTable<Ryn427Request> Ryn427Fields() {
    return kFields;
}

}  // namespace zentrim
