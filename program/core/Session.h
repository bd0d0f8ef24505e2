// SPDX-License-Identifier: GPL-3.0-or-later
// The session: the binding of the module library, the module objects of one board, the busy state
// ("one operation at a time") and the worker thread that runs every action. Views (the window,
// ryn) start actions and listen to what the session reports; nothing in a view calls the library
// for an action, and no action runs on a view's thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AcquisitionFiles.h"
#include "CaptureOverview.h"
#include "ModelTable.h"
#include "ModuleFlows.h"
#include "Ryn427Acquire.h"
#include "RynFPGALoad.h"

namespace zentrim {

// How an action ended.
struct ActionResult {
    int status = 0;                // 0 done, 1 failed
    std::optional<RYNExc> record;  // the library's record of the failure that ended it, if any
    bool stopped = false;          // Stop was asked while it ran
};

// How far a long transfer is.
struct Progress {
    enum class Kind { kRead, kConfigure };
    Kind kind = Kind::kRead;
    uint64_t done = 0;   // bytes moved so far (a configuration moves its data in one transfer)
    uint64_t total = 0;  // bytes asked
};

// What the session reports. Log lines, progress and the end of an action come from the worker
// thread, send reports from whichever thread makes the transfer, each in the order it happened:
// a listener queues them for its own thread and never makes the caller wait for a view.
class ISessionListener {
public:
    virtual void OnLogCleared() = 0;
    // The text after a line break, as the flows log it.
    virtual void OnLogLine(const std::string& text) = 0;
    // A command word a module object sent; `model` is none for the generic object.
    virtual void OnSent(std::optional<ModelId> model, uint32_t word) = 0;
    virtual void OnProgress(const Progress& progress) = 0;
    // The action has ended; Wait may return before this is called, and the session may already
    // take the next action.
    virtual void OnFinished(const ActionResult& result) = 0;
    // A capture's files are in place, with what each holds and the overview to draw it from;
    // from the worker thread, before the action's end. Views that show no captures ignore it.
    virtual void OnCaptureWritten(const CaptureWritten& capture) { (void)capture; }

protected:
    ~ISessionListener() = default;
};

class Session;

// What an action runs on: the session's objects, its log, and the read, store and configuration
// flows over the generic object, with progress and Stop.
class ActionContext final : public ILogSink, public IRyn427Host {
public:
    explicit ActionContext(Session& session) : m_session(session) {}

    Session& GetSession() { return m_session; }
    IFRynFPGA* Generic();
    // A model's object, opened on first use (a failed open throws RYNExc).
    template <ModelId Id>
    typename ModelInterface<Id>::type* Model();

    void ClearLog() override;
    void AppendLog(const std::string& text) override;
    void AddLog(const std::string& text) override { AppendLog(text); }
    void KeepRecord(const RYNExc& record) override { m_record = record; }
    // The read flow with the session's time-out, in blocks with progress; Stop cancels it.
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override;
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override;
    // The same read with its blocks handed on as they come.
    int ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) override;
    // The page's text files, with the overview of what they hold reported once they are in place.
    std::unique_ptr<CaptureSink> MakeSink(const CaptureShape& shape,
                                          const std::vector<std::string>& files) override;
    // The Ryn427 object's send reports around its memory fill.
    void InstallCallback() override;
    void RemoveCallback() override;

    // A transfer of a model's own operation on `link` (a Ryn586 pair read), which Stop cancels as
    // it cancels the flows' reads.
    void RunTransfer(uint32_t link, const std::function<void()>& transfer);
    // The configure-FPGA flow; Stop cancels its transfer.
    int ConfigureFpga(const std::string& path, bool quick);
    // The reset flow.
    int Reset();
    bool StopRequested() const;

    const std::optional<RYNExc>& Record() const { return m_record; }

private:
    Session& m_session;
    std::optional<RYNExc> m_record;
};

class Session {
public:
    struct Options {
        uint32_t board = 0;
        // Whether the generic object's words are reported too (ryn's command log keeps them;
        // the window logs only the models').
        bool reportGenericWords = false;
        // Whether the Ryn427 memory fill is reported word by word (ryn keeps every word so that
        // a replay fills the memory again; the window leaves it out).
        bool reportMemoryFill = false;
    };

    // Loads "RynFPGA.dll" and opens the generic object of the board; throws RYNExc.
    Session(ISessionListener& listener, Options options);
    // Waits for the running action, then closes every object (the generic one first) and
    // unloads the library.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CRynFPGALoad& Binding() { return *m_binding; }
    uint32_t Board() const { return m_options.board; }
    IFRynFPGA* Generic() { return m_generic; }
    // A model's object, opened on first use with its send reports; a failed open throws RYNExc.
    IFRynFPGA* Object(ModelId model);
    template <ModelId Id>
    typename ModelInterface<Id>::type* Model() {
        return static_cast<typename ModelInterface<Id>::type*>(Object(Id));
    }
    // The model's send reports on or off.
    void ReportSent(ModelId model, bool on);

    // The time-out rule of the reads and configurations that actions make.
    void SetReadTimeout(const ReadTimeout& timeout);
    ReadTimeout CurrentReadTimeout() const;

    using Work = std::function<int(ActionContext&)>;
    // Hands the work to the worker; false, and nothing done, while another action runs.
    bool Start(Work work);
    // Waits until the running action (if any) has ended; its result, or a default one.
    ActionResult Wait();
    // As Wait, for at most `ms` milliseconds; none when the action still runs.
    std::optional<ActionResult> WaitFor(uint32_t ms);
    // Start, then Wait; a busy session gives status 1.
    ActionResult Run(Work work);
    bool Busy() const;

    // Cancels the running action's transfers through the library, over and over until the
    // action has ended, so that a cancel that comes before a transfer waits is not lost. The
    // action then ends as it ends after any failure of its transfers.
    void Stop();

private:
    friend class ActionContext;

    struct Reporter {
        Session* session = nullptr;
        std::optional<ModelId> model;
    };

    static void OnSend(uint32_t word, void* context);
    void WorkerLoop();
    void CancelLoop();
    void InstallReports(IFRynFPGA* object, Reporter& reporter);
    // Marks the long transfer on `link` that Stop cancels, for the length of a scope.
    class Transfer;

    ISessionListener& m_listener;
    Options m_options;
    std::unique_ptr<CRynFPGALoad> m_binding;
    IFRynFPGA* m_generic = nullptr;
    std::array<IFRynFPGA*, kModelCount> m_objects{};
    Reporter m_genericReporter;
    std::array<Reporter, kModelCount> m_reporters{};
    std::mutex m_objectsLock;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Work m_work;
    bool m_busy = false;
    bool m_ending = false;  // the action's work has returned
    bool m_quit = false;
    std::optional<ActionResult> m_result;
    uint64_t m_actionsStarted = 0;
    uint64_t m_actionsEnded = 0;
    ReadTimeout m_readTimeout;

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_transferLink{-1};  // the link of the long transfer in flight, or -1
    std::thread m_canceller;
    std::thread m_worker;
};

template <ModelId Id>
typename ModelInterface<Id>::type* ActionContext::Model() {
    return m_session.Model<Id>();
}

}  // namespace zentrim
