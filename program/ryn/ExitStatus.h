// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of ryn, as scripts see them (listed in the README).
#pragma once

namespace ryn::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,       // the library or the module reported an error
    kExitUsage = 2,        // bad arguments: refused before anything was sent
    kExitMismatch = 3,     // --verify read back a register that differs from what was written
    kExitNoLibrary = 4,    // the module library or no carrier board / module object
    kExitCancelled = 130,  // Ctrl-C
};

}  // namespace ryn::cli
