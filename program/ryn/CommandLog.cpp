// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLog.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>

namespace ryn::cli {

namespace {

// Builds the UTC time in the one shape IsTimeStamp accepts, so every line this log writes reads
// back with ReadCommandLog.
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // time_t holds whole seconds, so the milliseconds come from the epoch count modulo 1000: a
    // count ending in ...42123 gives 123.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    // gmtime_r is the POSIX form that fills the caller's struct rather than a shared static one.
    gmtime_r(&seconds, &utc);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; millis lies in 0..999, so
    // %03d always gives three digits, ".007" for 7.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

// Any error Close returns is dropped here; only a caller of Close sees whether the log reached the
// file.
CommandLog::~CommandLog() {
    Close();
}

// Mode "w" truncates a file already at the path, so each run starts a fresh log.
bool CommandLog::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "w");
    if (m_file == nullptr) {
        return false;
    }
    std::fputs("# ryn command log\n", m_file);
    // The header is flushed at once, so a log that cannot be written fails at Open instead of
    // silently losing the run's words.
    Check();
    if (m_error != 0) {
        Close();
        // Close clears errno and fclose may set it, so the first write error is put back for the
        // caller.
        errno = m_error;
        return false;
    }
    return true;
}

// Keeps the first error of a write or flush: the run goes on, and its end reports the log lost.
void CommandLog::Check() {
    // fflush catches a failed flush and ferror an earlier failed fprintf; only the first error is
    // kept, and EIO stands in when errno gives no reason.
    if ((std::fflush(m_file) != 0 || std::ferror(m_file) != 0) && m_error == 0) {
        m_error = errno != 0 ? errno : EIO;
    }
}

int CommandLog::Close() {
    if (m_file != nullptr) {
        // errno is cleared so a stale value from an earlier call is not taken for fclose's reason.
        errno = 0;
        if (std::fclose(m_file) != 0 && m_error == 0) {
            m_error = errno != 0 ? errno : EIO;
        }
        // Clearing the handle makes a second Close (the destructor's after an explicit one) return
        // the stored error without closing twice, and makes Add a no-op.
        m_file = nullptr;
    }
    return m_error;
}

void CommandLog::Add(const LogEntry& entry) {
    // Entries before Open or after Close are dropped without error.
    if (m_file == nullptr) {
        return;
    }
    if (entry.kind == LogEntry::Kind::kWord) {
        // The word is written as eight zero-padded hex digits, e.g. 5 as 0x00000005, which
        // CommandWord reads back.
        std::fprintf(m_file, "%s word 0x%08x\n", TimeStamp().c_str(), entry.word);
    } else {
        // The " quick" suffix is the one ReadCommandLog strips to set the entry's quick flag.
        std::fprintf(m_file, "%s configure %s%s\n", TimeStamp().c_str(), entry.path.c_str(),
                     entry.quick ? " quick" : "");
    }
    // A run that is cut short still leaves every word it sent on record.
    Check();
}

namespace {

// "2026-12-14T20:19:19.123Z": digits where the shape has 'd', the other characters as they are.
bool IsTimeStamp(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != kShape.size()) {
        return false;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // A 'd' in the shape needs a digit there; any other position must match the shape's
        // character exactly, so a "Z" missing or a space in place of "T" is refused.
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

// "0x" and one to eight hexadecimal digits, nothing else.
std::optional<uint32_t> CommandWord(std::string_view text) {
    // Three to ten characters means "0x" plus one to eight digits, so the value fits in 32 bits;
    // "0X" and a bare "0x" are refused.
    if (text.size() < 3 || text.size() > 10 || !text.starts_with("0x")) {
        return std::nullopt;
    }
    uint32_t word = 0;
    for (char c : text.substr(2)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Each digit shifts in four bits: "0x1F" gives 0x1, then 0x1F (31).
        word = word << 4 | static_cast<uint32_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
    }
    return word;
}

}  // namespace

// Only the form the log is written in: "<time stamp> word 0x<word>" or "<time stamp> configure
// <file>[ quick]", single spaces, nothing after; anything else is refused with its line.
ParsedLog ReadCommandLog(const std::string& path) {
    ParsedLog log;
    std::ifstream in(path);
    if (!in) {
        // errno is the open's reason, read before anything else can change it.
        log.error = path + ": " + std::strerror(errno);
        return log;
    }
    constexpr std::string_view kWord = "word ";
    constexpr std::string_view kConfigure = "configure ";
    constexpr std::string_view kQuick = " quick";
    std::string line;
    // number counts every line, comments and blanks included, so a reported line number is the
    // file's own.
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        const auto fail = [&](const std::string& reason) {
            // A bad line clears what was read, so a caller gets either the whole log or only the
            // error, and replay never sends half a file.
            log.entries.clear();
            log.error = path + ":" + std::to_string(number) + ": " + reason;
            return log;
        };
        // Blank lines and '#' lines, the header among them, are skipped.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t space = line.find(' ');
        // The time stamp must be the whole first token; a leading space makes the token empty and
        // fails here.
        if (space == std::string::npos || !IsTimeStamp(std::string_view(line).substr(0, space))) {
            return fail("expected a UTC time stamp (2026-12-14T20:19:19.123Z) first, got \"" +
                        line + "\"");
        }
        const std::string_view rest = std::string_view(line).substr(space + 1);
        LogEntry entry;
        // The prefixes include their single space, so "word  0x5" leaves " 0x5", which CommandWord
        // refuses.
        if (rest.starts_with(kWord)) {
            const std::string_view value = rest.substr(kWord.size());
            const auto word = CommandWord(value);
            if (!word) {
                return fail("not a 32-bit command word (0x and up to 8 hexadecimal digits): \"" +
                            std::string(value) + "\"");
            }
            entry.word = *word;
        } else if (rest.starts_with(kConfigure)) {
            entry.kind = LogEntry::Kind::kConfigure;
            std::string_view file = rest.substr(kConfigure.size());
            // "configure /d.bit quick" gives path "/d.bit" with quick set.
            if (file.ends_with(kQuick)) {
                entry.quick = true;
                file.remove_suffix(kQuick.size());
            }
            // "configure " with nothing after it reaches here with an empty path.
            if (file.empty()) {
                return fail("configure without a file");
            }
            entry.path = file;
        } else {
            return fail("expected \"<time> word 0x...\" or \"<time> configure FILE\", got \"" +
                        line + "\"");
        }
        // A word entry keeps the default kind kWord.
        log.entries.push_back(entry);
    }
    return log;
}

}  // namespace ryn::cli
