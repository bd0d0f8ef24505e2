// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watched.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace ryn::cli {

namespace {

// Set by the signal handler and read by Interrupted(); once set, nothing in the shown code clears
// it.
std::atomic<bool> g_interrupted{false};

// Only an atomic store is done inside the handler; all other work is left to whoever polls
// Interrupted().
void OnInterrupt(int) {
    g_interrupted.store(true);
}

}  // namespace

void CatchInterrupt() {
    // The action is zero-initialised, so no flags are set and no other signals are blocked while
    // the handler runs.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return g_interrupted.load();
}

bool ProgressWanted() {
    // isatty returns 1 only when standard error is a terminal; a pipe or file gives 0.
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace ryn::cli
