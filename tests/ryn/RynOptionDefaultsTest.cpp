// SPDX-License-Identifier: GPL-3.0-or-later
// ryn's options that stand for a page's fields start where the page's "Default Values" put the
// field, as the page's field table says, and their help shows it. Choices are ryn's words for the
// list entry or check state the table gives; a flag is off by default, so its field must be clear
// by default (checked, for a flag that means the opposite of its field).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <regex>

#include "Ryn412Fields.h"
#include "Ryn427Fields.h"
#include "Ryn448Fields.h"
#include "Ryn455Fields.h"
#include "Ryn479Fields.h"
#include "RynRun.h"

namespace {

using ryntest::RynBench;
using Shown = std::function<std::string(const zentrim::FieldDef&)>;

// The option's default is the field's text.
std::string Number(const zentrim::FieldDef& field) {
    // The help must show the field's start text unchanged.
    return zentrim::StartText(field);
}

// The option's default is its word for the list's default value.
template <size_t N>
Shown Choice(std::array<const char*, N> words) {
    // The array is copied into the lambda; a start value outside 0..N-1 gives "(no word)", which
    // no help line shows, so the check fails.
    return [words](const zentrim::FieldDef& field) {
        const int32_t value = zentrim::StartNumber(field);
        return value >= 0 && static_cast<size_t>(value) < N ? std::string(words[value])
                                                            : std::string("(no word)");
    };
}

// The option's default is one of two words for the check state.
Shown Check(const char* checked, const char* clear) {
    return [checked, clear](const zentrim::FieldDef& field) {
        // Any non-zero start counts as checked.
        return std::string(zentrim::StartNumber(field) != 0 ? checked : clear);
    };
}

// A flag, off unless given: shown without a default.
const Shown kFlag = {};

// One option of one command: the field whose start value the help must show, and how that value
// becomes ryn's word.
struct OptionCase {
    std::vector<std::string> command;
    std::string option;
    const zentrim::FieldDef& field;
    Shown shown;      // kFlag for a flag
    bool inverted{};  // a flag that means its field is clear
};

// Looks up the field of the given control in the given table.
template <typename Record>
const zentrim::FieldDef& F(zentrim::FieldTable<Record> table, int control) {
    return zentrim::FieldOf(table, control);
}

// Each array maps a list position to ryn's word, for example kVcxos[1] is "245.76".
constexpr std::array<const char*, 3> kChannels = {"A", "B", "AB"};
constexpr std::array<const char*, 2> kFormats = {"binary", "twos"};
constexpr std::array<const char*, 2> kVcxos = {"100", "245.76"};
constexpr std::array<const char*, 7> kRatios = {"1", "2", "3", "4", "6", "8", "16"};
constexpr std::array<const char*, 5> kWaveforms = {"sine", "triangle", "square", "positive-ramp",
                                                   "negative-ramp"};
constexpr std::array<const char*, 2> kLinks = {"comport", "qlk"};

// Most options belong to "configure" (or "play" for Ryn427), but "--bytes" is checked under
// "start" and "--link" under "stop".
std::vector<OptionCase> Cases() {
    const auto t412 = zentrim::Ryn412Fields();
    const auto t427 = zentrim::Ryn427Fields();
    const auto t448 = zentrim::Ryn448Fields();
    const auto t455 = zentrim::Ryn455Fields();
    const auto t479 = zentrim::Ryn479Fields();
    const std::vector<std::string> c412 = {"Ryn412", "configure"};
    const std::vector<std::string> c455 = {"Ryn455", "configure"};
    const std::vector<std::string> c479 = {"Ryn479", "configure"};
    const std::vector<std::string> c448 = {"Ryn448", "configure"};
    const std::vector<std::string> c427 = {"Ryn427", "play"};
    return {
        {c412, "--clock-chip", F(t412, IDC_RYN412_CDCM7005), Check("cdcm7005", "ad9510")},
        {c412, "--vcxo", F(t412, IDC_VCXO), Choice(kVcxos)},
        {c412, "--adc-divider", F(t412, IDC_RYN412_ADC_FREQUENCY), Choice(kRatios)},
        {c412, "--dac-divider", F(t412, IDC_RYN412_DAC_FREQUENCY), Choice(kRatios)},
        {c412, "--gain", F(t412, IDC_RYN412_GAIN), Number},
        {c412, "--offset", F(t412, IDC_RYN412_OFFSET), Number},
        {c412, "--channels", F(t412, IDC_CHANNEL_SELECTION), Choice(kChannels)},
        {c412, "--data-format", F(t412, IDC_DATA_FORMAT), Choice(kFormats)},
        {c412, "--external-clock", F(t412, IDC_EXTERNAL_CLOCK), kFlag},
        {c412, "--external-trigger", F(t412, IDC_EXTERNAL_TRIGGER), kFlag},
        {c412, "--trigger-inverting", F(t412, IDC_TRIGGER_INVERTING), kFlag},
        {c412, "--test", F(t412, IDC_TEST), kFlag},

        {c455, "--channels", F(t455, IDC_CHANNEL_SELECTION), Choice(kChannels)},
        {c455, "--data-format", F(t455, IDC_DATA_FORMAT), Choice(kFormats)},
        {c455, "--vcxo", F(t455, IDC_VCXO), Choice(kVcxos)},
        {c455, "--clock-divider", F(t455, IDC_RYN455_CLOCK_DIVIDER), Number},
        {c455, "--external-clock", F(t455, IDC_EXTERNAL_CLOCK), kFlag},
        {c455, "--external-trigger", F(t455, IDC_EXTERNAL_TRIGGER), kFlag},
        {c455, "--trigger-inverting", F(t455, IDC_TRIGGER_INVERTING), kFlag},
        {c455, "--test", F(t455, IDC_TEST), kFlag},
        {{"Ryn455", "start"}, "--bytes", F(t455, IDC_BYTES), Number},

        {c427, "--source", F(t427, IDC_RYN427_FROM_HOST), Check("host", "mxb")},
        {c427, "--sampling-frequency", F(t427, IDC_RYN427_SAMPLING_FREQUENCY), Number},
        {c427, "--signal-frequency", F(t427, IDC_RYN427_SIGNAL_FREQUENCY), Number},
        {c427, "--signal", F(t427, IDC_RYN427_SIGNAL_SELECTION), Choice(kWaveforms)},
        {c427, "--address", F(t427, IDC_RYN427_ADDRESS), Number},
        {c427, "--bytes", F(t427, IDC_BYTES), Number},

        {c448, "--data", F(t448, IDC_RYN448_DIRECT_DATA), Check("direct", "memory")},
        {c448, "--sampling-frequency", F(t448, IDC_RYN448_SAMPLING_FREQUENCY), Number},
        {c448, "--signal-frequency", F(t448, IDC_RYN448_SIGNAL_FREQUENCY), Number},
        {c448, "--signal", F(t448, IDC_RYN448_SIGNAL_SELECTION), Choice(kWaveforms)},
        {c448, "--external-clock", F(t448, IDC_RYN448_ON_BOARD_CLOCK), kFlag, true},

        {c479, "--sampling-frequency", F(t479, IDC_SAMPLING_FREQUENCY), Number},
        {c479, "--analog-gain", F(t479, IDC_RYN479_ANALOG_GAIN), Number},
        {c479, "--offset-compensation", F(t479, IDC_RYN479_OFFSET_COMPENSATION), Number},
        {c479, "--drda", F(t479, IDC_RYN479_DRDA), Number},
        {c479, "--channel-i-only", F(t479, IDC_RYN479_CHANNEL_I_ONLY), Check("on", "off")},
        {c479, "--test", F(t479, IDC_TEST), kFlag},
        {c479, "--external-clock", F(t479, IDC_ON_BOARD_CLOCK), kFlag, true},
        {{"Ryn479", "start"}, "--bytes", F(t479, IDC_BYTES), Number},
        {{"Ryn479", "stop"}, "--link", F(t479, IDC_HOST_LINK), Choice(kLinks)},
    };
}

// The option's line of a help text, or "".
std::string OptionLine(const std::string& help, const std::string& option) {
    // Matches a line that starts with whitespace and the option, followed either by the end of the
    // line or by whitespace and the rest, so "--test" does not match a longer option name.
    const std::regex line("^\\s+" + option + "(\\s[^\\n]*)?$", std::regex::multiline);
    std::smatch match;
    // Only the first matching line is returned.
    return std::regex_search(help, match, line) ? match.str(0) : "";
}

TEST(RynOptionDefaults, AreThePagesDefaultValuesFromTheirFieldTables) {
    RynBench bench;
    // Each command's help is fetched once and shared by all of its options; an empty entry means
    // it has not been fetched yet.
    std::map<std::vector<std::string>, std::string> helps;
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1] + " " + c.option);
        std::string& help = helps[c.command];
        if (help.empty()) {
            std::vector<std::string> args = c.command;
            args.push_back("--help");
            const ryntest::RynResult run = bench.Run(args);
            ASSERT_EQ(run.status, 0) << run.err;
            help = run.out;
        }
        const std::string line = OptionLine(help, c.option);
        ASSERT_FALSE(line.empty()) << help;
        // A flag's line shows no "=" default, and the field must start clear, or set for an
        // inverted flag.
        if (!c.shown) {
            EXPECT_EQ(line.find('='), std::string::npos) << line;
            EXPECT_EQ(zentrim::StartNumber(c.field) != 0, c.inverted) << line;
            continue;
        }
        // For example, a VCXO field starting at 1 must show "=245.76", followed by a space or the
        // end of the line.
        const std::string shown = "=" + c.shown(c.field);
        const size_t at = line.find(shown);
        // The default ends the option's part of the line.
        EXPECT_TRUE(at != std::string::npos &&
                    (at + shown.size() == line.size() || line[at + shown.size()] == ' '))
            << line << " does not show " << shown;
    }
}

}  // namespace
