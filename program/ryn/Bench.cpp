// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bench.h"

#include <chrono>
#include <cstdio>

#include "ProgressText.h"
#include "RegisterRead.h"
#include "RegisterWords.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

using Clock = std::chrono::steady_clock;
// The longest wait for the step's result between two turns of Run's loop. Ctrl-C is checked and
// the progress line redrawn at most this often.
constexpr uint32_t kWatchIntervalMs = 50;

// With a known count, the bar fills in proportion, capped at full: 3/4 done gives 18 '#' and 6
// '.'. "\r" returns to the start of the line and "\033[K" clears what an older, longer line left
// behind.
void DrawProgress(const Watch& watch, bool known, uint64_t done, double seconds) {
    constexpr int kBarWidth = 24;
    const auto total = static_cast<double>(watch.bytes);
    if (known) {
        const double fraction = total > 0 ? std::min(static_cast<double>(done) / total, 1.0) : 0;
        const auto filled = static_cast<int>(fraction * kBarWidth);
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(kBarWidth - filled), '.');
        std::fprintf(stderr, "\r%s: [%s] %s\033[K", watch.label.c_str(), bar.c_str(),
                     zentrim::ReadProgressText(done, watch.bytes, seconds).c_str());
    } else {
        // The library moves the whole block in one transfer and reports no partial count, so
        // the bytes done and the time left are only known at the end.
        std::fprintf(stderr, "\r%s: %s, %.1f s, time left unknown\033[K", watch.label.c_str(),
                     zentrim::SizeText(total).c_str(), seconds);
    }
    std::fflush(stderr);
}

void DrawFinished(const Watch& watch, double seconds) {
    const auto total = static_cast<double>(watch.bytes);
    // A zero duration gives a rate of 0, where the division would otherwise be by zero. The
    // trailing newline leaves the summary on its own line.
    const double rate = seconds > 0 ? total / seconds : 0;
    std::fprintf(stderr, "\r%s: %s in %.2f s (%s/s)\033[K\n", watch.label.c_str(),
                 zentrim::SizeText(total).c_str(), seconds, zentrim::SizeText(rate).c_str());
}

}  // namespace

// The session is created with this Bench as its listener and with reports of generic words and
// memory fill asked for. A session without a generic object makes the constructor throw.
Bench::Bench(uint32_t board, CommandLog& log, bool quiet) : m_log(log), m_quiet(quiet) {
    zentrim::Session::Options options;
    options.board = board;
    options.reportGenericWords = true;
    options.reportMemoryFill = true;
    m_session = std::make_unique<zentrim::Session>(*this, options);
    if (m_session->Generic() == nullptr) {
        throw MakeRynError(0x000C0008, "ryn", 0, "The module object could not be opened");
    }
}

Bench::~Bench() = default;

// Every word sent, whatever its model, becomes a word entry in the command log.
void Bench::OnSent(std::optional<zentrim::ModelId>, uint32_t word) {
    m_log.Add(LogEntry{LogEntry::Kind::kWord, word, {}, false});
}

// Only read progress is counted. The fields are atomic because the session's worker may set them
// while Run's thread reads them for the bar.
void Bench::OnProgress(const zentrim::Progress& progress) {
    if (progress.kind == zentrim::Progress::Kind::kRead) {
        m_progressDone = progress.done;
        m_progressKnown = true;
    }
}

// In quiet mode, only lines containing "ERROR" get through. Carriage returns are removed so that a
// line cannot move the cursor back over the progress line.
void Bench::AppendLog(const std::string& text) {
    // Errors are always told, -q or not.
    if (m_quiet && text.find("ERROR") == std::string::npos) {
        return;
    }
    std::string line;
    for (char c : text) {
        if (c != '\r') {
            line += c;
        }
    }
    const std::lock_guard lock(m_terminal);
    // A progress line on the terminal ends first; the next turn draws it again below.
    if (m_progressShown) {
        std::fputs("\r\033[K", stderr);
        m_progressShown = false;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The progress state is reset before the work starts, so a previous step's count never shows. A
// work that cannot be started gives status 1, not stopped.
zentrim::ActionResult Bench::Run(const Watch& watch, const zentrim::Session::Work& work) {
    const bool progress = watch.bytes > 0 && ProgressWanted();
    m_progressDone = 0;
    m_progressKnown = false;
    if (!m_session->Start(work)) {
        return zentrim::ActionResult{1, std::nullopt, false};
    }
    const Clock::time_point start = Clock::now();
    bool stopping = false;
    for (;;) {
        std::optional<zentrim::ActionResult> result = m_session->WaitFor(kWatchIntervalMs);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result) {
            // A Ctrl-C seen after the worker has already finished still marks the result as
            // stopped.
            result->stopped = result->stopped || Interrupted();
            const std::lock_guard lock(m_terminal);
            // The summary line is drawn only for a successful, uninterrupted step that was showing
            // progress; in any other case a progress line that was drawn is erased.
            if (progress && result->status == 0 && !result->stopped) {
                DrawFinished(watch, seconds);
            } else if (m_progressShown) {
                std::fputs("\r\033[K", stderr);
            }
            m_progressShown = false;
            return *result;
        }
        // Stop is asked for only once. The loop then keeps waiting for the worker's result and
        // stops drawing progress.
        if (Interrupted() && !stopping) {
            stopping = true;
            m_session->Stop();
        } else if (progress && !stopping) {
            const std::lock_guard lock(m_terminal);
            DrawProgress(watch, m_progressKnown, m_progressDone, seconds);
            m_progressShown = true;
        }
    }
}

// The callback passes each word the read sends to OnSent, so the command log records it.
uint16_t Bench::ReadRegister(uint32_t address) {
    return zentrim::ReadRegister(Generic(), address,
                                 [this](uint32_t word) { OnSent(std::nullopt, word); });
}

// The command bits choose the path. A read takes its address from bits 16 to 27 of the word and
// drops the answer. Any other word goes out as its four bytes on the command link and is logged
// here.
void Bench::SendWord(uint32_t word) {
    switch (word & ryn::kRegisterCommandMask) {
        case ryn::kRegisterWriteCommand:
            Generic().WriteRegister(word);
            break;
        case ryn::kRegisterReadCommand:
            ReadRegister((word >> 16) & 0xFFF);
            break;
        default:
            Generic().WriteData(&word, sizeof word, kRynLinkComport);
            OnSent(std::nullopt, word);
            break;
    }
}

}  // namespace ryn::cli
