// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration file of the simulated world (format in drivers/README.md and
// drivers/sim/example.conf). The whole file is read and checked first; only a file without any
// error is applied, so a bad file never leaves a half-configured world.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "LinkId.h"
#include "RynSim.h"
#include "WorldBoards.h"

namespace rynsim {

namespace {

// Ranges of the file's numbers.
constexpr uint32_t kMaxLeftoverWords = 4096;
constexpr uint32_t kMaxLatencyUs = 1000000;
constexpr uint32_t kMaxRecordLimit = 10000000;
constexpr uint32_t kMaxPolls = 1000;
constexpr double kMaxExternalClockMHz = 10000;

// A line that cannot be understood; the reason goes into the report.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line endings reads
// like one with LF; a blank string gives "".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F; keys and
        // keywords are matched in lower case, so "Sine" and "SINE" both work.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Parts are trimmed and empty ones dropped, so "usb 5, , channel 1 2" gives two items and a
// trailing comma does no harm.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        part = Trim(part);
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// Every number of the file has a range; a value outside it is refused like any other bad value.
uint32_t ParseUnsigned(const std::string& text, const char* what, uint32_t high = 0xFFFFFFFF) {
    // errno is cleared first because strtoull only sets it on failure; ERANGE for a value too big
    // even for unsigned long long is then caught below.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes C prefixes: "0x1F" is 31 and "017" is octal 15, so a leading zero changes the
    // value.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // strtoull would accept "-1" and wrap it to a huge value, hence the explicit '-' check; *end
    // must be the terminator so "12abc" fails, and the 0xFFFFFFFF bound catches values that fit in
    // 64 bits but not in the result.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) {
        throw ParseError(std::string(what) + " must be an unsigned number, not \"" + text + "\"");
    }
    // The bound is checked apart from the syntax so the message names it: leftover_words = 5000
    // reports "must be at most 4096, not 5000".
    if (value > high) {
        throw ParseError(std::string(what) + " must be at most " + std::to_string(high) + ", not " +
                         text);
    }
    return static_cast<uint32_t>(value);
}

std::string NumberText(double value) {
    char text[32];
    // %g prints a bound without trailing zeros: 0.5 as "0.5", 10000 as "10000".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double ParseFraction(const std::string& text, const char* what, double high) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // along with negatives and values above high; "inf" fails the same way.
    if (text.empty() || *end != '\0' || errno != 0 || !(value >= 0.0 && value <= high)) {
        throw ParseError(std::string(what) + " must be a number from 0 to " + NumberText(high) +
                         ", not \"" + text + "\"");
    }
    return value;
}

// "off", "on" (everything) or the number of last entries kept.
RecordLimit ParseRecordLimit(const std::string& text, const char* what) {
    const std::string word = Lower(text);
    RecordLimit limit;
    // "off" or "no" disable recording, "on" or "yes" keep the default RecordLimit, and anything
    // else must be a count from 1 to kMaxRecordLimit stored in last; 0 is refused since "off"
    // already says that.
    if (word == "off" || word == "no") {
        limit.enabled = false;
    } else if (word != "on" && word != "yes") {
        limit.last = ParseUnsigned(text, what, kMaxRecordLimit);
        if (limit.last == 0) {
            throw ParseError(std::string(what) + " must be on, off or a number of entries above 0");
        }
    }
    return limit;
}

// A number of polls or "never".
uint32_t ParsePolls(const std::string& text, const char* what) {
    // "never" maps to kNeverLocks without a range check; any other value must be a number no
    // greater than kMaxPolls.
    if (Lower(text) == "never") {
        return kNeverLocks;
    }
    return ParseUnsigned(text, what, kMaxPolls);
}

bool ParseYesNo(const std::string& text, const char* what) {
    const std::string word = Lower(text);
    // Accepts yes/true/1 and no/false/0 in any case; anything else, such as "on", is an error.
    if (word == "yes" || word == "true" || word == "1") {
        return true;
    }
    if (word == "no" || word == "false" || word == "0") {
        return false;
    }
    throw ParseError(std::string(what) + " must be yes or no, not \"" + text + "\"");
}

Waveform ParseWaveform(const std::string& text) {
    const std::string word = Lower(text);
    if (word == "sine")
        return Waveform::kSine;
    if (word == "square")
        return Waveform::kSquare;
    if (word == "triangle")
        return Waveform::kTriangle;
    if (word == "ramp")
        return Waveform::kRamp;
    if (word == "constant")
        return Waveform::kConstant;
    throw ParseError("unknown signal \"" + text + "\" (sine, square, triangle, ramp or constant)");
}

using detail::LinkId;

// "comport", "qlk", "usb" or "channel N"; `words` is consumed from the front.
LinkId ParseLink(std::vector<std::string>& words) {
    // Consumed words are removed from the front so the caller can check what is left:
    // never_answers wants nothing after the link, latency exactly one number.
    if (words.empty()) {
        throw ParseError("a link is missing");
    }
    const std::string name = Lower(words.front());
    words.erase(words.begin());
    if (name == "comport")
        return {Link::kComport, 0};
    if (name == "qlk")
        return {Link::kQlk, 0};
    if (name == "usb")
        return {Link::kUsb, 0};
    if (name == "channel") {
        if (words.empty()) {
            throw ParseError("channel needs its number");
        }
        const uint32_t channel = ParseUnsigned(words.front(), "channel number");
        words.erase(words.begin());
        // Channels are counted from 0, so kChannelCount itself is refused.
        if (channel >= kChannelCount) {
            throw ParseError("channel number must be below " + std::to_string(kChannelCount));
        }
        return {Link::kChannel, channel};
    }
    throw ParseError("unknown link \"" + name + "\" (comport, qlk, usb or channel N)");
}

Operation ParseOperation(const std::string& text) {
    static const std::pair<const char*, Operation> kNames[] = {
        {"reset_module", Operation::kResetModule},
        {"reset_carrier", Operation::kResetCarrier},
        {"comport_read", Operation::kComportRead},
        {"comport_write", Operation::kComportWrite},
        {"comport_cancel", Operation::kComportCancel},
        {"allocate_buffer", Operation::kAllocateBuffer},
        {"free_buffer", Operation::kFreeBuffer},
        {"open_transfer", Operation::kOpenTransfer},
        {"transfer_read", Operation::kTransferRead},
        {"transfer_write", Operation::kTransferWrite},
        {"close_transfer", Operation::kCloseTransfer},
        {"cancel", Operation::kCancel},
        {"usb_read", Operation::kUsbRead},
        {"usb_write", Operation::kUsbWrite},
        {"usb_cancel", Operation::kUsbCancel},
    };
    // Compared after lowering, so "USB_READ" matches usb_read; the table is scanned in order and
    // the first equal name wins.
    const std::string word = Lower(text);
    for (const auto& [name, operation] : kNames) {
        if (word == name) {
            return operation;
        }
    }
    throw ParseError("unknown operation \"" + text + "\"");
}

uint32_t ParseLockFaults(const std::string& text) {
    uint32_t faults = 0;
    // Names may be separated by commas, spaces or both; each sets its bit, so "clock_chip, dcm_ab"
    // gives kLockFaultClockChip | kLockFaultDcmAB, a repeated name changes nothing and "none" adds
    // no bit.
    for (const std::string& item : Split(text, ',')) {
        for (const std::string& name : Words(Lower(item))) {
            if (name == "none")
                continue;
            if (name == "clock_chip")
                faults |= kLockFaultClockChip;
            else if (name == "dcm_ab")
                faults |= kLockFaultDcmAB;
            else if (name == "dcm_cd")
                faults |= kLockFaultDcmCD;
            else if (name == "read_back")
                faults |= kLockFaultReadBack;
            else
                throw ParseError("unknown lock fault \"" + name +
                                 "\" (clock_chip, dcm_ab, dcm_cd, read_back or none)");
        }
    }
    return faults;
}

// Turns lines into deferred actions while tracking the current section (m_carrier, m_board) and
// the link faults and timings built so far; nothing reaches the world until LoadConfigFile runs
// Actions() after the last line parsed.
class Parser {
public:
    using Action = std::function<void()>;

    void Line(const std::string& raw) {
        std::string line = raw;
        // A comment runs from '#' to the end of the line, except inside an error's text.
        const auto text = line.find("text=");
        const auto hash = line.find('#');
        // Only a '#' before the first "text=" starts a comment: in "error = usb_read 5 text=see
        // #3" the "#3" stays in the message, while in "boards = 2 # text=x" everything from '#'
        // goes.
        if (hash != std::string::npos && (text == std::string::npos || hash < text)) {
            line.erase(hash);
        }
        line = Trim(line);
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            Section(line);
            return;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            throw ParseError("expected \"key = value\" or a [section], got \"" + line + "\"");
        }
        // Only the key is lowercased; the value keeps its case, so an error's text and the quotes
        // in messages show it as written.
        const std::string key = Lower(Trim(line.substr(0, equals)));
        const std::string value = Trim(line.substr(equals + 1));
        // Keys before the first header are refused; once set, m_carrier stays for every later line
        // until the next header changes it.
        if (!m_carrier) {
            throw ParseError("\"" + key +
                             "\" outside a section ([pci], [usb], [pci N] or [usb N])");
        }
        if (value.empty()) {
            throw ParseError("\"" + key + "\" has no value");
        }
        // After [pci N] or [usb N] m_board holds N and keys go to that board; after [pci] or [usb]
        // it is empty and keys go to the carrier.
        if (m_board) {
            BoardSetting(key, value);
        } else {
            CarrierSetting(key, value);
        }
    }

    const std::vector<Action>& Actions() const { return m_actions; }

private:
    void Section(const std::string& line) {
        // The line is non-empty and starts with '[' here, so "[" alone fails this test and "[]"
        // fails the next one with no words.
        if (line.back() != ']') {
            throw ParseError("a section header ends with ']'");
        }
        std::vector<std::string> words = Words(Lower(line.substr(1, line.size() - 2)));
        if (words.empty() || words.size() > 2 || (words[0] != "pci" && words[0] != "usb")) {
            throw ParseError("unknown section \"" + line + "\" ([pci], [usb], [pci N], [usb N])");
        }
        m_carrier = words[0] == "pci" ? Carrier::kPci : Carrier::kUsb;
        // Every header resets the board, so "[usb 1]" followed by "[usb]" sends later keys to the
        // carrier, not to board 1.
        m_board.reset();
        if (words.size() == 2) {
            // The bound keeps the index below kMaxBoards.
            m_board = ParseUnsigned(words[1], "board index", kMaxBoards - 1);
        }
    }

    void CarrierSetting(const std::string& key, const std::string& value) {
        const Carrier carrier = *m_carrier;
        if (key == "boards") {
            const uint32_t count = ParseUnsigned(value, "boards", kMaxBoards);
            // Values are parsed now, captured by copy and applied only when the action runs, in
            // file order, so a later "boards" line overrides an earlier one.
            m_actions.push_back([=] { SetBoardCount(carrier, count); });
        } else if (key == "open") {
            const std::string word = Lower(value);
            int result = 0;
            // "ok" is 0 and "fail" is 1; any other value is read as a signed number in any base
            // strtol accepts, such as "-5" or "0x10", and must fit in 32 bits.
            if (word == "ok") {
                result = 0;
            } else if (word == "fail") {
                result = 1;
            } else {
                errno = 0;
                char* end = nullptr;
                const long number = std::strtol(value.c_str(), &end, 0);
                if (*end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX) {
                    throw ParseError("open must be ok, fail or a number, not \"" + value + "\"");
                }
                result = static_cast<int>(number);
            }
            m_actions.push_back([=] { SetOpenResult(carrier, result); });
        } else {
            throw ParseError("unknown carrier setting \"" + key + "\" (boards, open)");
        }
    }

    void BoardSetting(const std::string& key, const std::string& value) {
        const Carrier carrier = *m_carrier;
        const uint32_t index = *m_board;
        if (key == "model") {
            Model model = Model::kAny;
            if (!ParseModel(value, &model)) {
                throw ParseError("unknown model \"" + value +
                                 "\" (Ryn412, Ryn427, Ryn436, "
                                 "Ryn448, Ryn455, Ryn463, Ryn479, Ryn586 or any)");
            }
            m_actions.push_back([=] { SetModel(carrier, index, model); });
        } else if (key == "signal") {
            const Waveform waveform = ParseWaveform(value);
            // Each signal key becomes its own read-modify-write action, so a frequency line
            // changes only the frequency and keeps the rest of the signal as it is when the action
            // runs.
            ChangeSignal(index, [=](rynsim::Signal& s) { s.waveform = waveform; });
        } else if (key == "frequency") {
            // Frequency is capped at 0.5, amplitude and noise at 1.0; seed takes any 32-bit
            // number.
            const double frequency = ParseFraction(value, "frequency", 0.5);
            ChangeSignal(index, [=](rynsim::Signal& s) { s.frequency = frequency; });
        } else if (key == "amplitude") {
            const double amplitude = ParseFraction(value, "amplitude", 1.0);
            ChangeSignal(index, [=](rynsim::Signal& s) { s.amplitude = amplitude; });
        } else if (key == "noise") {
            const double noise = ParseFraction(value, "noise", 1.0);
            ChangeSignal(index, [=](rynsim::Signal& s) { s.noise = noise; });
        } else if (key == "seed") {
            const uint32_t seed = ParseUnsigned(value, "seed");
            ChangeSignal(index, [=](rynsim::Signal& s) { s.seed = seed; });
        } else if (key == "info_type") {
            const uint32_t type = ParseUnsigned(value, "info_type");
            m_actions.push_back([=] { SetBoardInfoType(carrier, index, type); });
        } else if (key == "leftover_words") {
            const uint32_t words = ParseUnsigned(value, "leftover_words", kMaxLeftoverWords);
            m_actions.push_back([=] { SetLeftoverWords(carrier, index, words); });
        } else if (key == "driver_buffers") {
            const bool driverBuffers = ParseYesNo(value, "driver_buffers");
            m_actions.push_back([=] { SetDriverBuffers(carrier, index, driverBuffers); });
        } else if (key == "gone") {
            const bool gone = ParseYesNo(value, "gone");
            // How the board is at the driver's open, not a board going under an open driver:
            // no refresh (SetBoardGone would raise one).
            m_actions.push_back([=] { detail::BoardAt(carrier, index)->SetGone(gone); });
        } else if (key == "lock_faults") {
            const uint32_t faults = ParseLockFaults(value);
            m_actions.push_back([=] { SetLockFaults(carrier, index, faults); });
        } else if (key == "never_answers") {
            // Each comma-separated item is one link: "never_answers = usb, channel 2" marks two
            // links, while "usb 3" is refused for the word left over.
            for (const std::string& item : Split(value, ',')) {
                std::vector<std::string> words = Words(item);
                const LinkId link = ParseLink(words);
                if (!words.empty()) {
                    throw ParseError("unexpected \"" + words.front() + "\" after the link");
                }
                LinkFaultChange(index, link, [](LinkFault& f) { f.neverAnswers = true; });
            }
        } else if (key == "latency") {
            // Each item is a link followed by microseconds per byte, e.g. "latency = comport 20,
            // channel 1 5".
            for (const std::string& item : Split(value, ',')) {
                std::vector<std::string> words = Words(item);
                const LinkId link = ParseLink(words);
                if (words.size() != 1) {
                    throw ParseError("latency takes a link and microseconds per byte");
                }
                const uint32_t us = ParseUnsigned(words.front(), "latency", kMaxLatencyUs);
                LinkFaultChange(index, link, [=](LinkFault& f) { f.latencyUsPerByte = us; });
            }
        } else if (key == "configured") {
            const bool configured = ParseYesNo(value, "configured");
            // The file is read at every open; the setting describes the power-up state, so it
            // leaves alone a module that has since been reset or sent a configuration.
            m_actions.push_back([=] {
                // Checked when the action runs, so the counters and loads are those at that open,
                // not at parse time.
                if (Counters(carrier, index).resetModule == 0 &&
                    LastConfiguration(carrier, index).loads == 0) {
                    SetConfigured(carrier, index, configured);
                }
            });
        } else if (key == "external_clock") {
            const double mhz = ParseFraction(value, "external_clock", kMaxExternalClockMHz);
            m_actions.push_back([=] { SetExternalClock(carrier, index, mhz); });
        } else if (key == "trace") {
            const RecordLimit limit = ParseRecordLimit(value, "trace");
            m_actions.push_back([=] { SetTraceLimit(carrier, index, limit); });
        } else if (key == "command_words") {
            const RecordLimit limit = ParseRecordLimit(value, "command_words");
            m_actions.push_back([=] { SetCommandWordLimit(carrier, index, limit); });
        } else if (key == "step_polls" || key == "clock_chip_polls" || key == "dcm_ab_polls" ||
                   key == "dcm_cd_polls") {
            // The key itself names the value in messages, so an error says which of the four poll
            // settings was wrong.
            const uint32_t polls = ParsePolls(value, key.c_str());
            // The nested conditional picks which field of the accumulated timing takes the number.
            ChangeTiming(index, [=](Ryn586Timing& t) {
                (key == "step_polls"         ? t.stepPolls
                 : key == "clock_chip_polls" ? t.clockChipPolls
                 : key == "dcm_ab_polls"     ? t.dcmABPolls
                                             : t.dcmCDPolls) = polls;
            });
        } else if (key == "corrupt_register") {
            // corrupt_register = <address> <bits flipped in every value written there>
            const std::vector<std::string> words = Words(value);
            if (words.size() != 2) {
                throw ParseError("corrupt_register needs an address and a mask, not \"" + value +
                                 "\"");
            }
            // Example: "corrupt_register = 0x801 0x0001" flips bit 0 of every value written to
            // register 0x801; addresses above 0xFFF and masks above 16 bits are refused.
            const uint32_t address = ParseUnsigned(words[0], "corrupt_register address", 0xFFF);
            const auto mask =
                static_cast<uint16_t>(ParseUnsigned(words[1], "corrupt_register mask", 0xFFFF));
            m_actions.push_back([=] { SetRegisterCorruption(carrier, index, address, mask); });
        } else if (key == "error") {
            Error(index, value);
        } else {
            throw ParseError("unknown board setting \"" + key + "\"");
        }
    }

    // error = <operation> <code> [skip=N] [count=N] [act_first] [text=message to end of line]
    void Error(uint32_t index, const std::string& value) {
        std::string head = value;
        OperationError error;
        // Everything after "text=" to the end of the line, trimmed, is the message, spaces and '#'
        // included; only the part before it is split into words.
        if (const auto text = value.find("text="); text != std::string::npos) {
            error.text = Trim(value.substr(text + 5));
            head = value.substr(0, text);
        }
        std::vector<std::string> words = Words(head);
        if (words.size() < 2) {
            throw ParseError("error takes an operation and a code");
        }
        const Operation operation = ParseOperation(words[0]);
        error.code = ParseUnsigned(words[1], "error code");
        // Options may come in any order and are matched in lower case; a repeated one keeps its
        // last value, e.g. "usb_read 5 SKIP=2 count=1 skip=3" skips 3.
        for (size_t i = 2; i < words.size(); ++i) {
            const std::string word = Lower(words[i]);
            // rfind from position 0 only matches at the start, so this is a prefix test.
            if (word.rfind("skip=", 0) == 0) {
                error.skip = ParseUnsigned(word.substr(5), "skip");
            } else if (word.rfind("count=", 0) == 0) {
                error.count = ParseUnsigned(word.substr(6), "count");
            } else if (word == "act_first") {
                error.actFirst = true;
            } else {
                throw ParseError("unknown error option \"" + words[i] +
                                 "\" (skip=N, count=N, act_first, text=...)");
            }
        }
        const Carrier carrier = *m_carrier;
        m_actions.push_back([=] { SetOperationError(carrier, index, operation, error); });
    }

    template <typename Change>
    void ChangeSignal(uint32_t index, Change change) {
        const Carrier carrier = *m_carrier;
        m_actions.push_back([=] {
            // The signal is read when the action runs, so this change lands on top of earlier
            // lines' changes to the same board.
            rynsim::Signal signal = GetSignal(carrier, index);
            change(signal);
            SetSignal(carrier, index, signal);
        });
    }

    template <typename Change>
    void ChangeTiming(uint32_t index, Change change) {
        // As link faults: the file's settings start from the default timing.
        const Carrier carrier = *m_carrier;
        // The entry starts as a default Ryn586Timing on first use for this carrier and board and
        // then gathers every poll key, so each action carries all settings so far; the copy keeps
        // later lines from altering it.
        Ryn586Timing& timing = m_timings[{static_cast<int>(carrier), index}];
        change(timing);
        const Ryn586Timing copy = timing;
        m_actions.push_back([=] { SetRyn586Timing(carrier, index, copy); });
    }

    template <typename Change>
    void LinkFaultChange(uint32_t index, LinkId link, Change change) {
        // Every setting of the file starts from a healthy link, so applying the file twice (each
        // driver open does) gives the same faults.
        const Carrier carrier = *m_carrier;
        // Example: "latency = usb 5" then "never_answers = usb" gives a second action whose fault
        // has both latency 5 and neverAnswers, and since actions run in order, the last one leaves
        // both set.
        auto& fault = m_linkFaults[{static_cast<int>(carrier), index, static_cast<int>(link.link),
                                    link.channel}];
        change(fault);
        const LinkFault copy = fault;
        m_actions.push_back([=] { SetLinkFault(carrier, index, link.link, copy, link.channel); });
    }

    // Empty until the first section header, which every key requires.
    std::optional<Carrier> m_carrier;
    std::optional<uint32_t> m_board;
    std::vector<Action> m_actions;
    // Faults built so far per carrier, board, link and channel; the enums are stored as int to
    // form the key.
    std::map<std::tuple<int, uint32_t, int, uint32_t>, LinkFault> m_linkFaults;
    std::map<std::pair<int, uint32_t>, Ryn586Timing> m_timings;
};

}  // namespace

bool ParseModel(const std::string& text, Model* model) {
    static const std::pair<const char*, Model> kNames[] = {
        {"any", Model::kAny},       {"ryn412", Model::kRyn412}, {"ryn427", Model::kRyn427},
        {"ryn436", Model::kRyn436}, {"ryn448", Model::kRyn448}, {"ryn455", Model::kRyn455},
        {"ryn463", Model::kRyn463}, {"ryn479", Model::kRyn479}, {"ryn586", Model::kRyn586},
    };
    // Trims and lowercases first, so " Ryn586 " gives kRyn586; without a match it returns false
    // and leaves *model untouched.
    const std::string word = Lower(Trim(text));
    for (const auto& [name, value] : kNames) {
        if (word == name) {
            *model = value;
            return true;
        }
    }
    return false;
}

ConfigResult LoadConfigFile(const std::string& path) {
    ConfigResult result;
    std::ifstream file(path);
    if (!file) {
        result.ok = false;
        result.error = path + ":0: cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    Parser parser;
    std::string line;
    uint32_t number = 0;
    // Lines are numbered from 1; the first ParseError stops reading and reports "path:line:
    // reason" without running any action.
    while (std::getline(file, line)) {
        ++number;
        try {
            parser.Line(line);
        } catch (const ParseError& error) {
            result.ok = false;
            result.error = path + ":" + std::to_string(number) + ": " + error.what();
            return result;
        }
    }
    // bad() tells an input error apart from the normal end of file, which also ends the loop.
    if (file.bad()) {
        result.ok = false;
        result.error = path + ":" + std::to_string(number) + ": read error";
        return result;
    }
    // Reached only when every line parsed; actions run in file order, so the last of two
    // conflicting settings wins.
    for (const Parser::Action& action : parser.Actions()) {
        action();
    }
    return result;
}

}  // namespace rynsim
