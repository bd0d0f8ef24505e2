// SPDX-License-Identifier: GPL-3.0-or-later
// One run's hold on the module library: a session on the chosen board, whose worker runs every
// step that talks to the module. Its reports go to standard error (the flows' lines), to the
// command log (every word sent) and to the progress line; Ctrl-C stops the running step.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CommandLog.h"
#include "ModelTable.h"
#include "Session.h"

namespace ryn::cli {

// What the progress line of a step shows: its label and the bytes it moves.
struct Watch {
    std::string label;  // "capture", "configure design.bit"
    uint64_t bytes = 0;
};

class Bench final : public zentrim::ISessionListener {
public:
    // Loads "RynFPGA.dll" and opens the generic object of the board; throws RYNExc.
    Bench(uint32_t board, CommandLog& log, bool quiet);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    zentrim::Session& GetSession() { return *m_session; }
    IFRynFPGA& Generic() { return *m_session->Generic(); }
    // A model object of the board, opened on first use; a failed open throws RYNExc.
    template <zentrim::ModelId Id>
    typename zentrim::ModelInterface<Id>::type& Model() {
        auto* object = m_session->Model<Id>();
        if (object == nullptr) {
            throw MakeRynError(0x000C0008, "ryn", 0, "The module object could not be opened");
        }
        return *object;
    }
    IFRyn412& Ryn412() { return Model<zentrim::ModelId::kRyn412>(); }
    IFRyn427& Ryn427() { return Model<zentrim::ModelId::kRyn427>(); }
    IFRyn448& Ryn448() { return Model<zentrim::ModelId::kRyn448>(); }
    IFRyn455& Ryn455() { return Model<zentrim::ModelId::kRyn455>(); }
    IFRyn479& Ryn479() { return Model<zentrim::ModelId::kRyn479>(); }
    CommandLog& Log() { return m_log; }
    uint32_t Board() const { return m_session->Board(); }

    // Runs the work on the session's worker and waits for it: on a terminal with a progress line
    // when the watch names bytes, and Ctrl-C stops it. result.stopped tells a cancelled step.
    zentrim::ActionResult Run(const Watch& watch, const zentrim::Session::Work& work);
    zentrim::ActionResult Run(const zentrim::Session::Work& work) { return Run({}, work); }

    // Reads a register as the library's register read does (the read word, then the answer word
    // within the register time-out), reporting the word to the log. On the worker.
    uint16_t ReadRegister(uint32_t address);
    // Sends a recorded word again: writes through the register write; reads as ReadRegister, the
    // answer dropped; any other word as it is. On the worker.
    void SendWord(uint32_t word);

    // A line of the run on standard error (unless quiet).
    void AppendLog(const std::string& text);

private:
    void OnLogCleared() override {}
    void OnLogLine(const std::string& text) override { AppendLog(text); }
    void OnSent(std::optional<zentrim::ModelId> model, uint32_t word) override;
    void OnProgress(const zentrim::Progress& progress) override;
    void OnFinished(const zentrim::ActionResult&) override {}

    CommandLog& m_log;
    bool m_quiet;
    // Standard error is shared by the worker's lines and this thread's progress line.
    std::mutex m_terminal;
    bool m_progressShown = false;
    std::atomic<uint64_t> m_progressDone{0};
    std::atomic<bool> m_progressKnown{false};
    std::unique_ptr<zentrim::Session> m_session;
};

}  // namespace ryn::cli
