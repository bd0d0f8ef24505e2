// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace zentrim {

namespace {

// How often Stop cancels again while the action runs.
constexpr auto kCancelInterval = std::chrono::milliseconds(10);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The long transfer in flight, which Stop cancels

class Session::Transfer {
public:
    // Publishing the link lets CancelLoop cancel it; the destructor sets -1 again, so cancels stop
    // as soon as the marked scope ends, however it ends.
    Transfer(Session& session, uint32_t link) : m_session(session) {
        m_session.m_transferLink = static_cast<int>(link);
    }
    ~Transfer() { m_session.m_transferLink = -1; }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

private:
    Session& m_session;
};

// ---------------------------------------------------------------------------------------------
// Action context

IFRynFPGA* ActionContext::Generic() {
    return m_session.Generic();
}

void ActionContext::ClearLog() {
    m_session.m_listener.OnLogCleared();
}

void ActionContext::AppendLog(const std::string& text) {
    m_session.m_listener.OnLogLine(text);
}

int ActionContext::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    // The time-out is taken once, so a SetReadTimeout made during the read does not change it.
    const ReadTimeout timeout = m_session.CurrentReadTimeout();
    const Session::Transfer transfer(m_session, link);
    ISessionListener& listener = m_session.m_listener;
    // A view learns the size at once, before a slow first block has come.
    listener.OnProgress({Progress::Kind::kRead, 0, bytes});
    // Each block's running count goes to the listener, and the flow is handed StopRequested to
    // check.
    return ReadDataFlow(
        m_session.Generic(), *this, buffer, bytes, link, timeout,
        [&listener, bytes](uint32_t done) {
            listener.OnProgress({Progress::Kind::kRead, done, bytes});
        },
        [this] { return StopRequested(); });
}

int ActionContext::ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) {
    const ReadTimeout timeout = m_session.CurrentReadTimeout();
    const Session::Transfer transfer(m_session, link);
    ISessionListener& listener = m_session.m_listener;
    listener.OnProgress({Progress::Kind::kRead, 0, bytes});
    return ReadBlocksFlow(
        m_session.Generic(), *this, bytes, link, timeout, block,
        [&listener, bytes](uint32_t done) {
            listener.OnProgress({Progress::Kind::kRead, done, bytes});
        },
        [this] { return StopRequested(); });
}

std::unique_ptr<CaptureSink> ActionContext::MakeSink(const CaptureShape& shape,
                                                     const std::vector<std::string>& files) {
    ISessionListener& listener = m_session.m_listener;
    // The pages' text files keep codes as the module sends them; the pages' modules send offset
    // binary unless set otherwise, and a view can read the files again in the other coding.
    return MakeOverviewSink(
        MakeTextSink(shape, files), shape, files, ryn::analysis::SampleCoding::kOffsetBinary,
        [&listener](const CaptureWritten& capture) { listener.OnCaptureWritten(capture); });
}

int ActionContext::StoreData(const char* file, const void* buffer, uint32_t bytes,
                             uint32_t bitsPerSample) {
    return StoreDataFlow(m_session.Generic(), *this, file, buffer, bytes, bitsPerSample);
}

void ActionContext::InstallCallback() {
    // Only when the options leave the memory fill out do these switch the Ryn427 reports;
    // otherwise the reports installed when the object opened stay on.
    if (!m_session.m_options.reportMemoryFill) {
        m_session.ReportSent(ModelId::kRyn427, true);
    }
}

void ActionContext::RemoveCallback() {
    if (!m_session.m_options.reportMemoryFill) {
        m_session.ReportSent(ModelId::kRyn427, false);
    }
}

void ActionContext::RunTransfer(uint32_t link, const std::function<void()>& transfer) {
    const Session::Transfer mark(m_session, link);
    transfer();
}

int ActionContext::ConfigureFpga(const std::string& path, bool quick) {
    std::error_code error;
    // A file whose size cannot be read gives a progress total of 0 and the time-out of a 4-byte
    // transfer, as a quick configuration does.
    const auto size = std::filesystem::file_size(path, error);
    m_session.m_listener.OnProgress(
        {Progress::Kind::kConfigure, 0, error ? 0 : static_cast<uint64_t>(size)});
    // Marking kRynLinkComport lets Stop cancel the configuration's transfer.
    const Session::Transfer transfer(m_session, kRynLinkComport);
    // A module that never answers must not hold the configuration for ever: the time-out rule of
    // reads, for the bytes sent, and the object's own time-out back afterwards.
    IFRynFPGA* fpga = m_session.Generic();
    const uint32_t previous = fpga->GetTimeout();
    fpga->SetTimeout(m_session.CurrentReadTimeout().For(
        quick || error ? 4 : static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu))));
    const int result = ConfigureFpgaFlow(fpga, *this, path.c_str(), quick);
    fpga->SetTimeout(previous);
    return result;
}

int ActionContext::Reset() {
    return ResetFlow(m_session.Generic(), *this);
}

bool ActionContext::StopRequested() const {
    return m_session.m_stop;
}

// ---------------------------------------------------------------------------------------------
// Session

Session::Session(ISessionListener& listener, Options options)
    : m_listener(listener), m_options(options), m_binding(std::make_unique<CRynFPGALoad>()) {
    // The generic object may be null; then no reports go on it and CancelLoop never cancels.
    m_generic = m_binding->RynFPGAOpen(m_options.board);
    // The empty model makes OnSent report the generic object's words with no model.
    m_genericReporter = {this, std::nullopt};
    if (m_generic != nullptr && m_options.reportGenericWords) {
        InstallReports(m_generic, m_genericReporter);
    }
    for (const ModelRow& row : kModelRows) {
        // Each reporter's address is the callback context the library keeps, so these arrays must
        // stay in place for the session's life, which the deleted copy keeps.
        m_reporters[static_cast<uint32_t>(row.id)] = {this, row.id};
    }
    // The worker starts last, once every field it reads is set.
    m_worker = std::thread([this] { WorkerLoop(); });
}

Session::~Session() {
    {
        const std::lock_guard lock(m_lock);
        // Set under the lock so the worker's wait sees it; a queued action still runs before the
        // worker returns, and join waits for it.
        m_quit = true;
    }
    m_changed.notify_all();
    m_worker.join();
    // The generic object first, as the objects were always closed.
    if (m_generic != nullptr) {
        m_binding->RynFPGAClose(m_generic);
    }
    // Only models some action opened have objects to close.
    for (const ModelRow& row : kModelRows) {
        if (IFRynFPGA* object = m_objects[static_cast<uint32_t>(row.id)]) {
            m_binding->Close(row.id, object);
        }
    }
}

IFRynFPGA* Session::Object(ModelId model) {
    // The lock makes two threads asking for one model open it once; a null open leaves the slot
    // null, so the next call tries again.
    const std::lock_guard lock(m_objectsLock);
    IFRynFPGA*& object = m_objects[static_cast<uint32_t>(model)];
    if (object == nullptr) {
        object = m_binding->Open(model, m_options.board);
        if (object != nullptr) {
            InstallReports(object, m_reporters[static_cast<uint32_t>(model)]);
        }
    }
    return object;
}

void Session::InstallReports(IFRynFPGA* object, Reporter& reporter) {
    object->SetCallback(&Session::OnSend, &reporter);
}

void Session::ReportSent(ModelId model, bool on) {
    // Switching reports opens the object first if no action has yet.
    IFRynFPGA* object = Object(model);
    if (object == nullptr) {
        return;
    }
    if (on) {
        InstallReports(object, m_reporters[static_cast<uint32_t>(model)]);
    } else {
        object->SetCallback(nullptr, nullptr);
    }
}

void Session::OnSend(uint32_t word, void* context) {
    // The context is the Reporter address InstallReports registered, carrying the session and the
    // model.
    const auto* reporter = static_cast<const Reporter*>(context);
    reporter->session->m_listener.OnSent(reporter->model, word);
}

ReadTimeout Session::CurrentReadTimeout() const {
    const std::lock_guard lock(m_lock);
    return m_readTimeout;
}

void Session::SetReadTimeout(const ReadTimeout& timeout) {
    const std::lock_guard lock(m_lock);
    m_readTimeout = timeout;
}

bool Session::Start(Work work) {
    {
        const std::lock_guard lock(m_lock);
        // A quitting session refuses work as a busy one does.
        if (m_busy || m_quit) {
            return false;
        }
        m_busy = true;
        m_ending = false;
        m_stop = false;
        m_work = std::move(work);
        // Wait compares this count with the ended count.
        ++m_actionsStarted;
    }
    m_changed.notify_all();
    return true;
}

bool Session::Busy() const {
    const std::lock_guard lock(m_lock);
    return m_busy;
}

ActionResult Session::Wait() {
    std::unique_lock lock(m_lock);
    // Equal counts mean every started action has ended; with none started this returns at once,
    // giving the last result or a default one.
    m_changed.wait(lock, [this] { return m_actionsEnded == m_actionsStarted; });
    return m_result.value_or(ActionResult{});
}

std::optional<ActionResult> Session::WaitFor(uint32_t ms) {
    std::unique_lock lock(m_lock);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return m_actionsEnded == m_actionsStarted; })) {
        return std::nullopt;
    }
    return m_result.value_or(ActionResult{});
}

ActionResult Session::Run(Work work) {
    if (!Start(std::move(work))) {
        // Busy or quitting: failed, with no record and not stopped.
        return ActionResult{1, std::nullopt, false};
    }
    return Wait();
}

void Session::Stop() {
    const std::lock_guard lock(m_lock);
    // Nothing to do when idle, when already stopping, or once the work has returned and the worker
    // may be joining the canceller.
    if (!m_busy || m_stop || m_ending) {
        return;
    }
    m_stop = true;
    // Started under the lock that the worker holds while setting m_ending, so the worker either
    // sees this thread joinable or Stop sees m_ending and starts none.
    m_canceller = std::thread([this] { CancelLoop(); });
}

void Session::CancelLoop() {
    std::unique_lock lock(m_lock);
    while (!m_ending) {
        // The link is read afresh each round, so a transfer that starts after Stop is still
        // cancelled.
        const int link = m_transferLink;
        if (link >= 0 && m_generic != nullptr) {
            // Released around CancelData so the worker can take the lock meanwhile.
            lock.unlock();
            try {
                m_generic->CancelData(static_cast<uint32_t>(link));
            } catch (const RYNExc&) {
                // Nothing was waiting, or the board refused: the next round tries again.
            }
            lock.lock();
        }
        m_changed.wait_for(lock, kCancelInterval, [this] { return m_ending; });
    }
}

void Session::WorkerLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        // Work wins over quit: a pending action still runs after the destructor asks to quit.
        m_changed.wait(lock, [this] { return m_quit || m_work; });
        if (!m_work) {
            return;
        }
        Work work = std::move(m_work);
        // Cleared so the next wait does not take the same work again.
        m_work = nullptr;
        lock.unlock();

        ActionContext context(*this);
        ActionResult result;
        try {
            // Any nonzero return counts as failure, status 1.
            result.status = work(context) == 0 ? 0 : 1;
        } catch (const RYNExc& record) {
            // An object that could not be opened, or a step outside the flows.
            context.KeepRecord(record);
            result.status = 1;
        }
        if (result.status != 0) {
            // The record is whatever KeepRecord last kept, given only with a failure.
            result.record = context.Record();
        }

        lock.lock();
        // Tells only that Stop was asked, not that a cancel took effect.
        result.stopped = m_stop;
        // The canceller ends before the session takes another action, so that no cancel of this
        // one reaches the next.
        m_ending = true;
        m_changed.notify_all();
        // Joined without the lock, since CancelLoop needs it to see m_ending and leave.
        if (m_canceller.joinable()) {
            lock.unlock();
            m_canceller.join();
            lock.lock();
        }
        m_busy = false;
        // Set together with the ended count under the lock, so Wait wakes with this action's
        // result in place.
        m_result = result;
        ++m_actionsEnded;
        lock.unlock();
        m_changed.notify_all();
        // Called without the lock, so a listener may call Start from here without blocking.
        m_listener.OnFinished(result);
        lock.lock();
    }
}

}  // namespace zentrim
