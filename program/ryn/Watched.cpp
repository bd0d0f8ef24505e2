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

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted.store(true);
}

using Clock = std::chrono::steady_clock;

std::string Size(double bytes) {
    char text[32];
    if (bytes >= 1 << 20) {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1 << 20));
    } else if (bytes >= 1 << 10) {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / (1 << 10));
    } else {
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    }
    return text;
}

void DrawProgress(const WatchedCall& watched, Clock::duration elapsed, bool finished) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const auto total = static_cast<double>(watched.bytes);
    if (finished) {
        const double rate = seconds > 0 ? total / seconds : 0;
        std::fprintf(stderr, "\r%s: %s in %.2f s (%s/s)\033[K\n", watched.label.c_str(),
                     Size(total).c_str(), seconds, Size(rate).c_str());
    } else if (watched.done != nullptr) {
        constexpr int kBarWidth = 24;
        const auto done = static_cast<double>(watched.done->load());
        const double fraction = total > 0 ? std::min(done / total, 1.0) : 0;
        const auto filled = static_cast<int>(fraction * kBarWidth);
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(kBarWidth - filled), '.');
        const double rate = seconds > 0 ? done / seconds : 0;
        char left[32] = "time left unknown";
        if (rate > 0) {
            std::snprintf(left, sizeof left, "%.0f s left", (total - done) / rate);
        }
        std::fprintf(stderr, "\r%s: [%s] %s of %s, %s/s, %s\033[K", watched.label.c_str(),
                     bar.c_str(), Size(done).c_str(), Size(total).c_str(), Size(rate).c_str(),
                     left);
    } else {
        // The library moves the whole block in one transfer and reports no partial count, so
        // the bytes done and the time left are only known at the end.
        std::fprintf(stderr, "\r%s: %s, %.1f s, time left unknown\033[K", watched.label.c_str(),
                     Size(total).c_str(), seconds);
    }
    std::fflush(stderr);
}

}  // namespace

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return g_interrupted.load();
}

bool ProgressWanted() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool RunWatched(IFRynFPGA& fpga, const WatchedCall& watched, const std::function<void()>& call) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool cancelled = false;
    const Clock::time_point start = Clock::now();
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        while (!done) {
            finished.wait_for(lock, std::chrono::milliseconds(50));
            if (done) {
                break;
            }
            if (Interrupted()) {
                cancelled = true;
                lock.unlock();
                for (uint32_t link : watched.links) {
                    try {
                        fpga.CancelData(link);
                    } catch (RYNExc&) {
                        // A cancel that fails leaves the call to its time-out.
                    }
                }
                lock.lock();
            } else if (watched.progress) {
                DrawProgress(watched, Clock::now() - start, false);
            }
        }
    });
    try {
        call();
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        watcher.join();
        if (watched.progress) {
            std::fputs("\n", stderr);
        }
        throw;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watcher.join();
    if (watched.progress && !cancelled && !Interrupted()) {
        DrawProgress(watched, Clock::now() - start, true);
    }
    return !cancelled && !Interrupted();
}

}  // namespace ryn::cli
