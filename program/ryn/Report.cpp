// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <cstdio>

#include "ExitStatus.h"

namespace ryn::cli {

// The code is printed as eight hex digits. The returned status lets callers write "return
// ReportFailure(...)".
int ReportFailure(const RYNExc& record) {
    std::fprintf(stderr, "ryn: error 0x%08X (%s, line %u): %s\n", record.nCode, record.szFile,
                 record.nLine, record.szText);
    return kExitFailed;
}

int ReportFailure(const std::optional<RYNExc>& record) {
    if (record) {
        return ReportFailure(*record);
    }
    // Used when a flow failed but no RYNExc went through the recorders.
    return ReportMessage("the operation failed", kExitFailed);
}

int ReportMessage(const std::string& message, int status) {
    std::fprintf(stderr, "ryn: %s\n", message.c_str());
    return status;
}

// Gives cancellation its own exit status, distinct from failure.
int ReportCancelled() {
    return ReportMessage("cancelled", kExitCancelled);
}

}  // namespace ryn::cli
