// A blocking library call watched from a second thread: on a terminal it draws a progress line
// (bytes, elapsed time, rate, and the time left once a rate is known), and Ctrl-C becomes a cancel
// of the links the call may be blocked on, repeated until the call returns (a cancel that comes
// before the call waits is lost).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IFRynFPGA.h"

namespace ryn::cli {

// Ctrl-C no longer ends the program; it is noted for the watcher.
void CatchInterrupt();
bool Interrupted();
// Whether standard error is a terminal (where progress is drawn).
bool ProgressWanted();

struct WatchedCall {
    std::string label;   // "configure design.bit"
    uint64_t bytes = 0;  // what the call moves, for the progress line
    std::vector<uint32_t> links{kRynLinkComport};
    bool progress = false;
    // The bytes moved so far, where the call can tell (a read in blocks); without it the progress
    // line shows the elapsed time only.
    const std::atomic<uint64_t>* done = nullptr;
};

// Runs call(); returns false when Ctrl-C came during it (the call has then been cancelled).
bool RunWatched(IFRynFPGA& fpga, const WatchedCall& watched, const std::function<void()>& call);

}  // namespace ryn::cli
