// SPDX-License-Identifier: GPL-3.0-or-later
// The session of one opened board, as the Python objects use it: every operation runs on the
// session's worker while the calling thread waits without the GIL, so other Python threads run
// and one of them may cancel. The waiting thread calls the progress callback and notices Ctrl-C;
// an exception of either stops the operation, which then ends as any cancelled one, and reaches
// the caller once it has ended, so the session is never left with an operation running.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IFRyn586.h"
#include "Session.h"

namespace rynpy {

namespace py = pybind11;

class ModuleSession final : public zentrim::ISessionListener {
public:
    // Loads the module library and opens the generic object of the board; throws RYNExc.
    explicit ModuleSession(uint32_t board);
    // Waits for the running operation, then closes every object and unloads the library.
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    zentrim::Session& Get() { return *m_session; }
    uint32_t Board() const { return m_session->Board(); }
    // The Ryn586 object, which the program's model table leaves out: opened on first use through
    // its own exports. On the worker only; a failure throws RYNExc.
    IFRyn586& Ryn586();

    // Runs the work on the worker and waits for its end; called with the GIL held. progress (None
    // or a callable taking done and total bytes) is called on this thread as the transfer goes
    // on. Raises ryn.Error for a failure, ryn.Cancelled for a stop, or the exception of the
    // callback or of Ctrl-C.
    void Run(const zentrim::Session::Work& work, const py::object& progress = py::none());
    // Stops the running operation, from any thread.
    void Cancel() { m_session->Stop(); }
    // The lines the last operation logged.
    std::vector<std::string> Log() const;

private:
    void OnLogCleared() override;
    void OnLogLine(const std::string& text) override;
    void OnSent(std::optional<zentrim::ModelId>, uint32_t) override {}
    void OnProgress(const zentrim::Progress& progress) override;
    void OnFinished(const zentrim::ActionResult&) override {}

    // Calls the callback when the transfer moved on since `shown`.
    void ReportProgress(const py::object& progress, uint64_t& shown);
    [[noreturn]] void RaiseFailure(const zentrim::ActionResult& result) const;

    std::mutex m_callLock;
    mutable std::mutex m_logLock;
    std::vector<std::string> m_log;
    std::mutex m_progressLock;
    uint64_t m_progressDone = 0;
    uint64_t m_progressTotal = 0;
    uint64_t m_progressReports = 0;
    IFRyn586* m_ryn586 = nullptr;
    PFN_RynFPGAClose m_ryn586Close = nullptr;
    std::unique_ptr<zentrim::Session> m_session;
};

}  // namespace rynpy
