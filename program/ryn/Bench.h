// One run's hold on the module library: the binding, the generic module object of the chosen
// board and, on demand, the model objects; the send callback that feeds the command log; and the
// log lines of the flows, which go to standard error.
#pragma once

#include <cstdint>
#include <memory>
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
    // The Ryn412 object of the board, through a recorder of its errors.
    RecordingRyn412& Ryn412();
    CommandLog& Log() { return m_log; }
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
    static void OnSend(uint32_t word, void* context);

    uint32_t m_board;
    CommandLog& m_log;
    bool m_quiet;
    std::unique_ptr<CRynFPGALoad> m_loader;
    IFRynFPGA* m_fpga = nullptr;
    std::unique_ptr<RecordingModule> m_recorder;
    IFRyn412* m_ryn412 = nullptr;
    std::unique_ptr<RecordingRyn412> m_ryn412Recorder;
};

}  // namespace ryn::cli
