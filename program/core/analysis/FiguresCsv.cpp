// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <optional>

#include "ConverterFigures.h"

namespace ryn::analysis {

namespace {

// Six significant digits in %g form: 1234567.0 prints as "1.23457e+06" and 0.5 as "0.5", which
// always fits the 32-byte buffer.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// An unknown value gives an empty field, so the row keeps its column count.
std::string Optional(const std::optional<double>& value) {
    return value ? Number(*value) : std::string();
}

// A field that may hold a comma, a quote or a line end is quoted, quotes doubled.
std::string Field(const std::string& text) {
    // Only text holding a separator, a quote or a line end is quoted; for example a"b,c becomes
    // "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

}  // namespace

std::string FiguresCsv(std::span<const NamedFigures> rows) {
    std::string csv =
        "file,channel,samples,min,max,mean,rms,frequency_hz,frequency_cycles,amplitude_codes,"
        "amplitude_dbfs,snr_db,sinad_db,thd_db,sfdr_db,enob\n";
    for (const NamedFigures& row : rows) {
        const ChannelFigures& f = row.figures;
        // The first seven columns, which every row has whether or not a tone was found.
        csv += Field(row.file) + ',' + Field(f.channel) + ',' + std::to_string(f.samples) + ',' +
               std::to_string(f.min) + ',' + std::to_string(f.max) + ',' + Number(f.mean) + ',' +
               Number(f.rms);
        if (f.sine) {
            const SineFigures& s = *f.sine;
            csv += ',' + Optional(s.frequencyHz) + ',' + Number(s.frequencyCycles) + ',' +
                   Number(s.amplitude) + ',' + Number(s.amplitudeDbfs) + ',' + Number(s.snrDb) +
                   ',' + Number(s.sinadDb) + ',' + Number(s.thdDb) + ',' + Number(s.sfdrDb) + ',' +
                   Number(s.enob);
        } else {
            // Nine empty fields, one per sine column from frequency_hz to enob, so a row without
            // sine figures still has the header's 16 columns.
            csv += ",,,,,,,,,";
        }
        // Every row ends in a line end, the last one included.
        csv += '\n';
    }
    return csv;
}

}  // namespace ryn::analysis
