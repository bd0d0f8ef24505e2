// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleSession.h"

#include <exception>

#include "Errors.h"
#include "RynErrorCodes.h"

namespace rynpy {

namespace {

// How often the waiting thread looks at progress and Ctrl-C.
constexpr uint32_t kPollMs = 20;
// A session's log keeps the lines of one operation; a flow logs a few dozen at most.
constexpr size_t kMaxLogLines = 4096;

}  // namespace

ModuleSession::ModuleSession(uint32_t board)
    : m_session(std::make_unique<zentrim::Session>(*this, zentrim::Session::Options{board})) {}

ModuleSession::~ModuleSession() {
    m_session->Stop();
    m_session->Wait();
    if (m_ryn586 != nullptr) {
        m_ryn586Close(m_ryn586);
    }
    m_session.reset();
}

IFRyn586& ModuleSession::Ryn586() {
    if (m_ryn586 == nullptr) {
        const CRynFPGALoad& binding = m_session->Binding();
        auto* open = reinterpret_cast<PFN_Ryn586Open>(binding.FindExport("Ryn586Open"));
        auto* close = reinterpret_cast<PFN_RynFPGAClose>(binding.FindExport("Ryn586Close"));
        if (open == nullptr || close == nullptr) {
            throw MakeRynError(ryn::kErrLibExport, "ryn", 0, "Could not find Ryn586Open");
        }
        m_ryn586 = open(m_session->Board());
        m_ryn586Close = close;
        if (m_ryn586 == nullptr) {
            throw MakeRynError(ryn::kErrBoardOpen, "ryn", 0,
                               "The module object could not be opened");
        }
    }
    return *m_ryn586;
}

void ModuleSession::Run(const zentrim::Session::Work& work, const py::object& progress) {
    // One caller at a time from start to result: the session's result is that of its last action,
    // which another thread's operation would otherwise replace before this one takes it. A call
    // from a progress callback, or from another thread meanwhile, is refused rather than waited
    // for.
    const std::unique_lock call(m_callLock, std::try_to_lock);
    if (!call.owns_lock()) {
        RaiseText("ERROR: The module is busy with another operation");
    }
    // Nothing but the library's record may leave the work, or the worker would end the process.
    // The log starts afresh on the worker, so that a call refused while another runs leaves that
    // one's alone.
    const auto guarded = [this, &work](zentrim::ActionContext& context) {
        {
            const std::lock_guard lock(m_logLock);
            m_log.clear();
        }
        try {
            return work(context);
        } catch (const RYNExc&) {
            throw;
        } catch (const std::exception& error) {
            context.AppendLog(std::string("ERROR: ") + error.what());
            return 1;
        }
    };
    // Only the reports that come after this point are this operation's.
    uint64_t shown = 0;
    {
        const std::lock_guard lock(m_progressLock);
        shown = m_progressReports;
    }
    bool started = false;
    {
        const py::gil_scoped_release release;
        started = m_session->Start(guarded);
    }
    if (!started) {
        RaiseText("ERROR: The module is busy");
    }
    std::exception_ptr pending;
    for (;;) {
        std::optional<zentrim::ActionResult> ended;
        {
            const py::gil_scoped_release release;
            ended = m_session->WaitFor(kPollMs);
        }
        if (!pending) {
            try {
                ReportProgress(progress, shown);
                if (!ended && PyErr_CheckSignals() != 0) {
                    throw py::error_already_set();
                }
            } catch (...) {
                pending = std::current_exception();
                m_session->Stop();
            }
        }
        if (ended) {
            if (pending) {
                std::rethrow_exception(pending);
            }
            if (ended->stopped) {
                RaiseCancelled(ended->record);
            }
            if (ended->status != 0) {
                RaiseFailure(*ended);
            }
            return;
        }
    }
}

void ModuleSession::RaiseFailure(const zentrim::ActionResult& result) const {
    if (result.record) {
        RaiseRecord(*result.record);
    }
    // A flow that refused before it called the library says why in its last error line.
    const std::vector<std::string> lines = Log();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->starts_with("ERROR")) {
            RaiseText(*line);
        }
    }
    RaiseText(lines.empty() ? "ERROR: The operation failed" : lines.back());
}

void ModuleSession::ReportProgress(const py::object& progress, uint64_t& shown) {
    uint64_t done = 0;
    uint64_t total = 0;
    {
        const std::lock_guard lock(m_progressLock);
        if (m_progressReports == shown) {
            return;
        }
        shown = m_progressReports;
        done = m_progressDone;
        total = m_progressTotal;
    }
    if (!progress.is_none()) {
        progress(done, total);
    }
}

std::vector<std::string> ModuleSession::Log() const {
    const std::lock_guard lock(m_logLock);
    return m_log;
}

void ModuleSession::OnLogCleared() {
    const std::lock_guard lock(m_logLock);
    m_log.clear();
}

void ModuleSession::OnLogLine(const std::string& text) {
    // The flows begin their lines with a line break, which a list of lines does not need.
    std::string line = text;
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) {
        line.erase(0, 1);
    }
    const std::lock_guard lock(m_logLock);
    if (m_log.size() < kMaxLogLines) {
        m_log.push_back(std::move(line));
    }
}

void ModuleSession::OnProgress(const zentrim::Progress& progress) {
    const std::lock_guard lock(m_progressLock);
    m_progressDone = progress.done;
    m_progressTotal = progress.total;
    ++m_progressReports;
}

}  // namespace rynpy
