// SPDX-License-Identifier: GPL-3.0-or-later
// The field tables' reading rules without a window: what an empty, zero, negative or too large
// number field reads as and then shows, and the limit of typed numbers.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "Ryn412Fields.h"
#include "Ryn427Fields.h"
#include "Ryn448Fields.h"
#include "Ryn455Fields.h"
#include "Ryn479Fields.h"

namespace {

// One row of the reading table: the field's definition, the text as typed, the text left in the
// field afterwards, and the number read. field is a reference, so each definition must outlive the
// loop.
struct ReadCase {
    const char* what;
    const zentrim::FieldDef& field;
    const char* typed;
    const char* shown;
    double used;  // the number read
};

TEST(PageFields, ANumberFieldReadsAsItsTableSaysAndShowsWhatItUses) {
    const auto r427 = zentrim::Ryn427Fields();
    const auto& sampling427 = zentrim::FieldOf(r427, IDC_RYN427_SAMPLING_FREQUENCY);
    const auto& signal427 = zentrim::FieldOf(r427, IDC_RYN427_SIGNAL_FREQUENCY);
    const auto& bytes427 = zentrim::FieldOf(r427, IDC_BYTES);
    const auto& sampling448 =
        zentrim::FieldOf(zentrim::Ryn448Fields(), IDC_RYN448_SAMPLING_FREQUENCY);
    const auto& divider455 = zentrim::FieldOf(zentrim::Ryn455Fields(), IDC_RYN455_CLOCK_DIVIDER);
    const auto& drda479 = zentrim::FieldOf(zentrim::Ryn479Fields(), IDC_RYN479_DRDA);
    const auto& gain412 = zentrim::FieldOf(zentrim::Ryn412Fields(), IDC_RYN412_GAIN);
    const auto& bytes412 = zentrim::FieldOf(zentrim::Ryn412Fields(), IDC_BYTES);
    const auto& avoid455 = zentrim::FieldOf(zentrim::Ryn455Fields(), IDC_RYN455_BYTES_TO_AVOID);
    const auto& bytes479 = zentrim::FieldOf(zentrim::Ryn479Fields(), IDC_BYTES);
    // The rows show that empty, zero, negative, non-numeric or infinite text falls back to a value
    // from the table, and not always the same one. For the signal field, empty shows "5.00" while
    // zero shows "20.00". For counts, 1073741824 and -1 both become 1073741823. "12.5" keeps its
    // text but reads as 12 for the sampling field.
    const ReadCase cases[] = {
        {"an empty divider reads as 1", divider455, "", "1", 1},
        {"a divider as typed", divider455, "7", "7", 7},
        {"an empty sampling field", sampling427, "", "50", 50},
        {"a zero sampling frequency", sampling427, "0", "50.00", 50},
        {"a negative sampling frequency", sampling427, "-3", "50.00", 50},
        {"a sampling frequency read whole", sampling427, "12.5", "12.5", 12},
        {"an empty signal field", signal427, "", "5.00", 5},
        {"a zero signal frequency", signal427, "0", "20.00", 20},
        {"no number", signal427, "abc", "20.00", 20},
        {"an infinite signal frequency", signal427, "inf", "20.00", 20},
        {"a signal frequency as typed", signal427, "7.25", "7.25", 7.25},
        {"a count of 2^30", bytes427, "1073741824", "1073741823", 1073741823},
        {"a negative count", bytes427, "-1", "1073741823", 1073741823},
        {"a count as typed", bytes427, "1030", "1030", 1030},
        {"a zero DAC sampling frequency", sampling448, "0", "50", 50},
        {"a DRDA above 7", drda479, "9", "7", 7},
        {"a negative DRDA", drda479, "-1", "7", 7},
        {"an empty DRDA", drda479, "", "5", 5},
        // Typed numbers are limited as they change, not when read.
        {"a gain beyond its limit", gain412, "5000", "5000", 5000},
        {"an empty gain", gain412, "", "0", 0},
        // Byte counts are read as 32-bit counts, and what no 32-bit count holds is kept as
        // typed (one past the largest at most) for the capture to refuse.
        {"an empty byte count", bytes412, "", "1024", 1024},
        {"the largest byte count", bytes412, "4294967295", "4294967295", 4294967295.0},
        {"a byte count above 31 bits", bytes479, "2147483648", "2147483648", 2147483648.0},
        {"one byte more", bytes412, "4294967296", "4294967296", 4294967296.0},
        {"far more", bytes479, "99999999999999", "99999999999999", 4294967296.0},
        {"a negative count to avoid", avoid455, "-7", "-7", -7},
        {"a count with text after it", avoid455, "12abc", "12abc", 12},
    };
    // SCOPED_TRACE adds the row's description to any failure inside this iteration.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.typed;
        // ReadFieldText rewrites the text it is given and also returns the shown text in
        // reading.text. Both must equal the expected shown text.
        const zentrim::FieldReading reading = zentrim::ReadFieldText(c.field, &text);
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(reading.text, c.shown);
        // Which member holds the number depends on the field's kind: real for floats, count for
        // counts, number otherwise. Converting all three to double lets one column of expectations
        // serve every row.
        const double used =
            c.field.number == zentrim::FieldNumber::kFloat   ? static_cast<double>(reading.real)
            : c.field.number == zentrim::FieldNumber::kCount ? static_cast<double>(reading.count)
                                                             : static_cast<double>(reading.number);
        EXPECT_DOUBLE_EQ(used, c.used);
    }
}

// The gain rows show the limiting rules. "5000" becomes "4095" and "-3" becomes "0". "9999x"
// becomes "4095", so text after the number is dropped. "x9999" and "" stay as typed, since they
// hold no leading number. For the offset, "3000" becomes "2047".
TEST(PageFields, ATypedNumberStaysWithinItsLimits) {
    const auto& gain = zentrim::FieldOf(zentrim::Ryn412Fields(), IDC_RYN412_GAIN);
    const auto& offset = zentrim::FieldOf(zentrim::Ryn412Fields(), IDC_RYN412_OFFSET);
    const std::tuple<const zentrim::FieldDef&, const char*, const char*> cases[] = {
        {gain, "5000", "4095"},   {gain, "4095", "4095"},   {gain, "-3", "0"},
        {gain, "9999x", "4095"},  {gain, "x9999", "x9999"}, {gain, "", ""},
        {offset, "3000", "2047"}, {offset, " 12", " 12"},
    };
    for (const auto& [field, typed, shown] : cases) {
        SCOPED_TRACE(typed);
        std::string text = typed;
        // LimitFieldText returns true exactly when it changed the text, so the expected result is
        // whether typed differs from shown.
        EXPECT_EQ(zentrim::LimitFieldText(&text, field.low, field.high),
                  std::string(typed) != shown);
        EXPECT_EQ(text, shown);
    }
}

}  // namespace
