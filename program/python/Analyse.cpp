// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.analyse: the capture view's figures of one channel's array, as `ryn analyse` gives them for
// a stored capture.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>

#include "ConverterFigures.h"
#include "ModuleObject.h"
#include "SampleCoding.h"
#include "SpectralWindow.h"

namespace rynpy {

namespace {

namespace analysis = ryn::analysis;

// The widths the captures come in: the 8-bit pairs, the 14-bit converters in int16, the 32-bit
// words.
uint32_t DefaultBits(const py::dtype& type) {
    // Chosen by element size alone: any width other than one or two bytes, int64 included,
    // defaults to 32 bits.
    switch (type.itemsize()) {
        case 1:
            return 8;
        case 2:
            return 14;
        default:
            return 32;
    }
}

// A figure that cannot be given, for want of a full scale or sample rate, becomes None rather than
// a number.
py::object Optional(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The tone's figures as a dict, each harmonic as its own dict of order, bin and level in dBc.
py::dict SineDict(const analysis::SineFigures& sine) {
    py::dict d;
    d["frequency_cycles"] = sine.frequencyCycles;
    d["frequency_hz"] = Optional(sine.frequencyHz);
    d["amplitude_codes"] = sine.amplitude;
    d["amplitude_dbfs"] = sine.amplitudeDbfs;
    d["amplitude_volts"] = Optional(sine.amplitudeVolts);
    d["snr_db"] = sine.snrDb;
    d["sinad_db"] = sine.sinadDb;
    d["thd_db"] = sine.thdDb;
    d["sfdr_db"] = sine.sfdrDb;
    d["enob"] = sine.enob;
    py::list harmonics;
    for (const analysis::Harmonic& h : sine.harmonics) {
        py::dict each;
        each["order"] = h.order;
        each["bin"] = h.bin;
        each["dbc"] = h.dbc;
        harmonics.append(each);
    }
    d["harmonics"] = harmonics;
    return d;
}

// Checks every argument, raising TypeError or ValueError before any work, turns each code into a
// signed value by bits and coding, runs the channel analysis with the GIL released and returns the
// figures as a dict.
py::dict Analyse(const py::array& samples, const std::optional<uint32_t>& bitsGiven,
                 const std::optional<std::string>& codingGiven, const std::string& window,
                 size_t fftSize, size_t averages, size_t harmonics,
                 const std::optional<double>& fullScale, const std::optional<double>& sampleRate,
                 const std::string& channel) {
    // Among numeric arrays only integer ones pass: float, complex and bool are refused, as is any
    // array that is not one-dimensional.
    if (samples.ndim() != 1 || samples.dtype().kind() == 'f' || samples.dtype().kind() == 'c' ||
        samples.dtype().kind() == 'b') {
        throw py::type_error("analyse() takes one channel: a one-dimensional integer array");
    }
    const uint32_t bits = bitsGiven.value_or(DefaultBits(samples.dtype()));
    // Checked after the default is applied, so an explicit bits of 0 or 33 fails; the defaults are
    // always in range.
    if (bits < 1 || bits > 32) {
        throw py::value_error("bits must be from 1 to 32");
    }
    // The 32-bit samples are signed values already; the converters' codes are offset binary
    // unless the capture was set to two's complement.
    const std::string codingName = codingGiven.value_or(
        samples.dtype().kind() == 'i' && samples.itemsize() == 4 ? "twos_complement"
                                                                 : "offset_binary");
    const auto coding = analysis::ParseCoding(codingName);
    if (!coding) {
        throw py::value_error("coding must be 'offset_binary' or 'twos_complement'");
    }
    analysis::AnalysisOptions options;
    const auto kind = analysis::ParseWindow(window);
    if (!kind) {
        throw py::value_error("window must be 'rectangular', 'hann' or 'blackman-harris'");
    }
    // fft_size 0 passes as it is, 8 fails; averages is passed on without a check here.
    if ((fftSize != 0 && fftSize < 16) || harmonics < 2 || harmonics > 50) {
        throw py::value_error("fft_size must be 0 or at least 16, harmonics from 2 to 50");
    }
    for (const auto& value : {fullScale, sampleRate}) {
        // Written as a negation so that NaN, which fails every comparison, is refused too, along
        // with infinities, zero and negatives.
        if (value && !(std::isfinite(*value) && *value > 0)) {
            throw py::value_error("full_scale and sample_rate must be positive finite numbers");
        }
    }
    options.spectrum = {*kind, fftSize, averages};
    options.highestHarmonic = harmonics;
    options.fullScaleVpp = fullScale;
    options.sampleRateHz = sampleRate;

    // The codes as unsigned 64-bit numbers, whatever the array's integer type.
    const py::array_t<uint64_t, py::array::forcecast> codes(samples);
    // forcecast converts any integer array to uint64 where needed; data stays valid while codes
    // lives, to the end of the function.
    const uint64_t* data = codes.data();
    const auto count = static_cast<size_t>(codes.size());
    analysis::ChannelFigures figures;
    {
        // Only the plain buffer of codes and C++ values are used inside this block, so other
        // Python threads can run during the analysis.
        const py::gil_scoped_release release;
        std::vector<int32_t> values(count);
        for (size_t i = 0; i < count; ++i) {
            // Only the low 32 bits of each code are passed: an int16 -1, which becomes 2^64-1 as
            // uint64, arrives as 0xFFFFFFFF before SignedValue applies bits and coding.
            values[i] = analysis::SignedValue(static_cast<uint32_t>(data[i]), bits, *coding);
        }
        figures = analysis::AnalyseChannel(values, bits, options);
    }
    py::dict d;
    d["channel"] = channel;
    d["bits"] = bits;
    d["coding"] = std::string(analysis::CodingName(*coding));
    d["samples"] = figures.samples;
    d["min"] = figures.min;
    d["max"] = figures.max;
    d["mean"] = figures.mean;
    d["rms"] = figures.rms;
    d["mean_volts"] = Optional(figures.meanVolts);
    d["rms_volts"] = Optional(figures.rmsVolts);
    // None for a signal without a tone.
    d["sine"] = figures.sine ? py::object(SineDict(*figures.sine)) : py::object(py::none());
    return d;
}

}  // namespace

void AddAnalyse(py::module_& module) {
    // Everything after samples is keyword-only; these defaults are the ones the docstring names.
    module.def("analyse", &Analyse, py::arg("samples"), py::kw_only(), py::arg("bits") = py::none(),
               py::arg("coding") = py::none(), py::arg("window") = "blackman-harris",
               py::arg("fft_size") = 0, py::arg("averages") = 1, py::arg("harmonics") = 6,
               py::arg("full_scale") = py::none(), py::arg("sample_rate") = py::none(),
               py::arg("channel") = "A",
               R"(The figures of one channel's samples as a dict, as `ryn analyse` gives them:
samples, min, max, mean, rms (of the signed values), mean_volts and rms_volts when full_scale
(volts peak to peak) is given, and sine: the converter figures of its tone (frequency, amplitude,
SNR, SINAD, THD, SFDR, ENOB, harmonics), or None for a signal without one. bits defaults to the
array's (8 for uint8, 14 for int16, 32 otherwise), coding to offset binary (two's complement for
int32); frequencies are in Hz when sample_rate (Hz) is given.)");
}

}  // namespace rynpy
