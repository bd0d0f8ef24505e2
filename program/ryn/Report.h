// SPDX-License-Identifier: GPL-3.0-or-later
// How ryn reports a failure on standard error, and the exit status that goes with it.
#pragma once

#include <optional>
#include <string>

#include "RynExc.h"

namespace ryn::cli {

// "ryn: error 0x000C000A (RynFPGA1, line 212): <text>"; kExitFailed.
int ReportFailure(const RYNExc& record);
// The same for a record a flow caught; a flow that failed without one says only that.
int ReportFailure(const std::optional<RYNExc>& record);
// "ryn: <message>"; the given status.
int ReportMessage(const std::string& message, int status);
// "ryn: cancelled"; kExitCancelled.
int ReportCancelled();

}  // namespace ryn::cli
