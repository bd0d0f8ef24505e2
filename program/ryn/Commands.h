// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of ryn other than capture, each returning its exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bench.h"
#include "Numbers.h"

namespace ryn::cli {

int RunBoards(Bench& bench, bool json);
int RunConfigure(Bench& bench, const std::string& file, bool quick);
// Writes in order; with verify, reads every written register back and reports each mismatch.
int RunRegisterWrites(Bench& bench, const std::vector<RegisterWrite>& writes, bool verify);
int RunRegisterReads(Bench& bench, const std::vector<uint32_t>& addresses);
int RunReplay(Bench& bench, const std::vector<LogEntry>& entries);

// The writes of a register file: "ADDRESS VALUE" or "ADDRESS=VALUE" per line, '#' comments;
// on a bad line the reason "<path>:<line>: ...".
std::vector<RegisterWrite> ReadRegisterFile(const std::string& path, std::string* reason);

}  // namespace ryn::cli
