// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a run: every command word sent to the module and every FPGA configuration, one per
// line with a time stamp, in the form that `ryn replay` sends again in order.
//
//   # ryn command log
//   2026-12-14T20:19:19.123Z word 0x10010005
//   2026-12-14T20:19:19.200Z configure /path/design.bit quick
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ryn::cli {

struct LogEntry {
    enum class Kind { kWord, kConfigure };
    Kind kind = Kind::kWord;
    uint32_t word = 0;
    std::string path;  // kConfigure
    bool quick = false;
};

class CommandLog {
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // Starts a new log file with its first line; false (and errno) when it cannot be created or
    // that line cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    void Add(const LogEntry& entry);
    // Closes the log: 0 when every line reached the file, else the system's error of the first
    // that did not.
    int Close();

private:
    void Check();

    std::FILE* m_file = nullptr;
    int m_error = 0;
};

// The entries of a log file in order; on a line that is not an entry, the reason and nothing else
// ("<path>:<line>: <reason>").
struct ParsedLog {
    std::vector<LogEntry> entries;
    std::string error;
};
ParsedLog ReadCommandLog(const std::string& path);

}  // namespace ryn::cli
