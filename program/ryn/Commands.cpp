// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "ExitStatus.h"
#include "Report.h"
#include "RynBoard.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

// One row per board the binding lists; for a gone board only carrier, index and the record are
// used.
struct BoardRow {
    const char* carrier;
    uint32_t index;
    RynBoardInfo info;
    std::optional<RYNExc> gone;  // the driver's record for a board that has gone
};

// Board information of both carriers through the binding's board queries, which answer once an
// open has started the drivers (the bench's open has). A driver answers the query of a board that
// has gone with its error, as it answers the board's own calls.
std::vector<BoardRow> QueryBoards(Bench& bench) {
    std::vector<BoardRow> rows;
    const CRynFPGALoad& binding = bench.GetSession().Binding();
    // PCI boards are listed before USB boards, each carrier in the binding's order.
    const struct {
        const char* name;
        CRynFPGALoad::Carrier carrier;
    } carriers[] = {{"PCI", CRynFPGALoad::Carrier::kPci}, {"USB", CRynFPGALoad::Carrier::kUsb}};
    for (const auto& carrier : carriers) {
        for (const CRynFPGALoad::BoardEntry& board : binding.Boards(carrier.carrier)) {
            rows.push_back({carrier.name, board.index, board.info, board.gone});
        }
    }
    return rows;
}

}  // namespace

// A board that has gone is listed as gone and fails the command, each with the driver's record.
int RunBoards(Bench& bench, bool json) {
    const std::vector<BoardRow> rows = QueryBoards(bench);
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const BoardRow& row : rows) {
            // A gone board has no usable info, so its JSON object holds only carrier, index and
            // gone.
            if (row.gone) {
                list.push_back({{"carrier", row.carrier}, {"index", row.index}, {"gone", true}});
                continue;
            }
            // The name is cut at 64 characters or its first NUL, matching "%.64s" in the text
            // table, so a name field without a terminator is not read past.
            list.push_back({{"carrier", row.carrier},
                            {"index", row.info.nIndex},
                            {"type", row.info.nType},
                            {"serial", row.info.nSerial},
                            {"firmware", row.info.nFirmware},
                            {"name", std::string(row.info.szName, strnlen(row.info.szName, 64))},
                            {"gone", false}});
        }
        std::printf("%s\n", list.dump(2).c_str());
    } else {
        std::printf("%-8s %5s %5s %10s %10s  %s\n", "carrier", "index", "type", "serial",
                    "firmware", "name");
        for (const BoardRow& row : rows) {
            if (row.gone) {
                std::printf("%-8s %5u  gone\n", row.carrier, row.index);
                continue;
            }
            // Firmware is shown as eight hex digits; the other numbers are decimal.
            std::printf("%-8s %5u %5u %10u 0x%08x  %.64s\n", row.carrier, row.info.nIndex,
                        row.info.nType, row.info.nSerial, row.info.nFirmware, row.info.szName);
        }
    }
    // Errors come after the whole list is printed; each gone board gets a message and its record,
    // and the status is that of the last one reported.
    int status = kExitOk;
    for (const BoardRow& row : rows) {
        if (row.gone) {
            ReportMessage(
                std::string(row.carrier) + " board " + std::to_string(row.index) + " has gone",
                kExitFailed);
            status = ReportFailure(*row.gone);
        }
    }
    return status;
}

int RunConfigure(Bench& bench, const std::string& file, bool quick) {
    // The entry is logged before the attempt, so a configuration that fails is still on record and
    // a replay repeats it.
    bench.Log().Add({LogEntry::Kind::kConfigure, 0, file, quick});
    // Opening at the end makes tellg the file's size; a file that cannot be opened gives -1,
    // clamped to 0.
    std::ifstream probe(file, std::ios::binary | std::ios::ate);
    const auto size = static_cast<uint64_t>(std::max<std::streamoff>(probe.tellg(), 0));
    const zentrim::ActionResult result = bench.Run(
        {"configure " + file, quick ? 4 : size},
        [&](zentrim::ActionContext& context) { return context.ConfigureFpga(file, quick); });
    // Stop is checked before the status, so a stopped run reports cancellation rather than
    // failure.
    if (result.stopped) {
        return ReportCancelled();
    }
    return result.status == 0 ? kExitOk : ReportFailure(result.record);
}

int RunRegisterWrites(Bench& bench, const std::vector<RegisterWrite>& writes, bool verify) {
    // A register written twice must hold the last value.
    std::vector<RegisterWrite> last;
    // last keeps one write per address, the latest, moved to the end: writes 0x10=1, 0x20=2,
    // 0x10=3 leave 0x20=2 and 0x10=3.
    for (const RegisterWrite& write : writes) {
        std::erase_if(last, [&](const RegisterWrite& w) { return w.address == write.address; });
        last.push_back(write);
    }
    int mismatches = 0;
    const zentrim::ActionResult result = bench.Run([&](zentrim::ActionContext&) {
        for (const RegisterWrite& write : writes) {
            // Every write is sent, duplicates too, address in the upper 16 bits and value in the
            // lower: 0x12 and 0x34 give 0x00120034.
            bench.Generic().WriteRegister(write.address << 16 | write.value);
        }
        if (!verify) {
            return 0;
        }
        // Only the last value per register is checked, since earlier ones were overwritten.
        for (const RegisterWrite& write : last) {
            const uint16_t read = bench.ReadRegister(write.address);
            if (read != write.value) {
                std::fprintf(stderr, "ryn: register 0x%03X: wrote 0x%04X, read back 0x%04X\n",
                             write.address, write.value, read);
                ++mismatches;
            }
        }
        return 0;
    });
    // A failure of the run takes precedence over mismatches counted before it.
    if (result.status != 0) {
        return ReportFailure(result.record);
    }
    if (mismatches != 0) {
        return ReportMessage(std::to_string(mismatches) + " of " + std::to_string(last.size()) +
                                 " registers did not read back as written",
                             kExitMismatch);
    }
    return kExitOk;
}

int RunRegisterReads(Bench& bench, const std::vector<uint32_t>& addresses) {
    const zentrim::ActionResult result = bench.Run([&](zentrim::ActionContext&) {
        for (uint32_t address : addresses) {
            // Each value is printed as it is read, so a failure partway leaves the earlier lines
            // on standard output.
            const uint16_t value = bench.ReadRegister(address);
            std::printf("0x%03X=0x%04X\n", address, value);
        }
        return 0;
    });
    return result.status == 0 ? kExitOk : ReportFailure(result.record);
}

int RunReplay(Bench& bench, const std::vector<LogEntry>& entries) {
    for (const LogEntry& entry : entries) {
        // Ctrl-C is checked between entries, so an entry already started finishes first.
        if (Interrupted()) {
            return ReportCancelled();
        }
        if (entry.kind == LogEntry::Kind::kConfigure) {
            // RunConfigure logs the configuration again, so this run's own log repeats the
            // replayed one.
            const int status = RunConfigure(bench, entry.path, entry.quick);
            if (status != kExitOk) {
                return status;
            }
            continue;
        }
        // Each word runs as its own action; the first failure ends the replay and later entries
        // are not sent.
        const zentrim::ActionResult result = bench.Run([&](zentrim::ActionContext&) {
            bench.SendWord(entry.word);
            return 0;
        });
        if (result.status != 0) {
            return ReportFailure(result.record);
        }
    }
    return kExitOk;
}

std::vector<RegisterWrite> ReadRegisterFile(const std::string& path, std::string* reason) {
    std::vector<RegisterWrite> writes;
    std::ifstream in(path);
    if (!in) {
        *reason = path + ": " + std::strerror(errno);
        return {};
    }
    std::string line;
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        // Everything from '#' on is dropped, and tabs and CRs become spaces, so tab-separated
        // pairs and CRLF files read like space-separated ones.
        line = line.substr(0, line.find('#'));
        for (char& c : line) {
            if (c == '\t' || c == '\r') {
                c = ' ';
            }
        }
        const auto first = line.find_first_not_of(' ');
        // Blank and comment-only lines are skipped but still counted, so line numbers in errors
        // stay the file's own.
        if (first == std::string::npos) {
            continue;
        }
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        std::string pair = line;
        // "ADDRESS VALUE" becomes "ADDRESS=VALUE" by joining at the first space and skipping the
        // spaces after it: "0x10   0x5" gives "0x10=0x5"; a line that already has '=' goes to
        // ParseRegisterWrite unchanged.
        if (pair.find('=') == std::string::npos) {
            const auto space = pair.find(' ');
            if (space != std::string::npos) {
                pair =
                    pair.substr(0, space) + "=" + pair.substr(pair.find_first_not_of(' ', space));
            }
        }
        std::string why;
        const auto write = ParseRegisterWrite(pair, &why);
        if (!write) {
            *reason = path + ":" + std::to_string(number) + ": " + why;
            // The first bad line ends the read with no writes, so nothing from a half-valid file
            // is sent.
            return {};
        }
        writes.push_back(*write);
    }
    // An empty result comes both from an error and from a file with no writes; a reason is set in
    // both cases, so callers tell success by the reason.
    if (writes.empty()) {
        *reason = path + ": no register writes in the file";
    }
    return writes;
}

}  // namespace ryn::cli
