// One run's hold on the module library: the binding, the generic module object of the chosen
// board and, on demand, the model objects; the send callback that feeds the command log; and the
// log lines of the flows, which go to standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CommandLog.h"
#include "IFRynModels.h"
#include "ModuleFlows.h"
#include "RecordingModule.h"
#include "RynFPGALoad.h"

namespace ryn::cli {

class Bench final : public zentrim::ILogSink {
public:
    // Loads "RynFPGA.dll" and opens the generic object of the board; throws RYNExc.
    Bench(uint32_t board, CommandLog& log, bool quiet);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The generic object, through a recorder of its errors.
    RecordingModule& Generic() { return *m_recorder; }
    // The generic object itself, for the cancels of another thread (the recorder is this
    // thread's).
    IFRynFPGA& GenericForCancel() { return *m_fpga; }
    // The model objects of the board, opened on first use, each through a recorder of its errors.
    RecordingRyn412& Ryn412() { return Model(m_ryn412, &CRynFPGALoad::Ryn412Open); }
    RecordingRyn427& Ryn427() { return Model(m_ryn427, &CRynFPGALoad::Ryn427Open); }
    RecordingRyn448& Ryn448() { return Model(m_ryn448, &CRynFPGALoad::Ryn448Open); }
    RecordingRyn455& Ryn455() { return Model(m_ryn455, &CRynFPGALoad::Ryn455Open); }
    RecordingRyn479& Ryn479() { return Model(m_ryn479, &CRynFPGALoad::Ryn479Open); }
    CommandLog& Log() { return m_log; }
    // The last error record of any of the objects.
    const std::optional<RYNExc>& LastError() const { return m_lastError; }
    uint32_t Board() const { return m_board; }

    // Reads a register the way the library's own register read does (the word, then the answer
    // word within 1000 ms), reporting the word to the log.
    uint16_t ReadRegister(uint32_t address);
    // Sends a recorded word again: writes through the register write; reads as ReadRegister, the
    // answer dropped; any other word as it is.
    void SendWord(uint32_t word);

    void ClearLog() override {}
    void AppendLog(const std::string& text) override;

private:
    template <typename Interface, typename Recorder>
    struct ModelSlot {
        Interface* object = nullptr;
        std::unique_ptr<Recorder> recorder;
    };

    template <typename Interface, typename Recorder>
    Recorder& Model(ModelSlot<Interface, Recorder>& slot,
                    Interface* (CRynFPGALoad::*open)(uint32_t)) {
        if (slot.object == nullptr) {
            slot.object = (m_loader.get()->*open)(m_board);
            slot.object->SetCallback(&Bench::OnSend, this);
            slot.recorder = std::make_unique<Recorder>(*slot.object, m_lastError);
        }
        return *slot.recorder;
    }

    static void OnSend(uint32_t word, void* context);

    uint32_t m_board;
    CommandLog& m_log;
    bool m_quiet;
    std::optional<RYNExc> m_lastError;
    std::unique_ptr<CRynFPGALoad> m_loader;
    IFRynFPGA* m_fpga = nullptr;
    std::unique_ptr<RecordingModule> m_recorder;
    ModelSlot<IFRyn412, RecordingRyn412> m_ryn412;
    ModelSlot<IFRyn427, RecordingRyn427> m_ryn427;
    ModelSlot<IFRyn448, RecordingRyn448> m_ryn448;
    ModelSlot<IFRyn455, RecordingRyn455> m_ryn455;
    ModelSlot<IFRyn479, RecordingRyn479> m_ryn479;
};

}  // namespace ryn::cli
