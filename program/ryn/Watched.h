// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C and the terminal: what the bench watches while a step runs on the session's worker.
#pragma once

namespace ryn::cli {

// Ctrl-C no longer ends the program; it is noted for the watcher.
void CatchInterrupt();
bool Interrupted();
// Whether standard error is a terminal (where progress is drawn).
bool ProgressWanted();

}  // namespace ryn::cli
