#include "Watched.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ryn::cli {

namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted.store(true);
}

using Clock = std::chrono::steady_clock;

void DrawProgress(const WatchedCall& watched, Clock::duration elapsed, bool done) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (done) {
        const double rate = seconds > 0 ? static_cast<double>(watched.bytes) / seconds : 0;
        std::fprintf(stderr, "\r%s: %llu bytes in %.2f s (%.0f bytes/s)\033[K\n",
                     watched.label.c_str(), static_cast<unsigned long long>(watched.bytes), seconds,
                     rate);
    } else {
        // The library moves the whole block in one transfer and reports no partial count, so
        // the bytes done and the time left are only known at the end.
        std::fprintf(stderr, "\r%s: %llu bytes, %.1f s, time left unknown\033[K",
                     watched.label.c_str(), static_cast<unsigned long long>(watched.bytes),
                     seconds);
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
