#include "Bench.h"

#include <cstdio>

namespace ryn::cli {

namespace {

constexpr uint32_t kWriteCommand = 0x10000000;
constexpr uint32_t kReadCommand = 0x20000000;
constexpr uint32_t kRegisterTimeoutMs = 1000;

}  // namespace

Bench::Bench(uint32_t board, CommandLog& log, bool quiet)
    : m_board(board), m_log(log), m_quiet(quiet), m_loader(std::make_unique<CRynFPGALoad>()) {
    m_fpga = m_loader->RynFPGAOpen(board);
    m_recorder = std::make_unique<RecordingModule>(*m_fpga, m_lastError);
    m_fpga->SetCallback(&Bench::OnSend, this);
}

Bench::~Bench() {
    // The generic object first, as the dialog program closes them.
    m_loader->RynFPGAClose(m_fpga);
    if (m_ryn412.object != nullptr) {
        m_loader->Ryn412Close(m_ryn412.object);
    }
    if (m_ryn427.object != nullptr) {
        m_loader->Ryn427Close(m_ryn427.object);
    }
    if (m_ryn448.object != nullptr) {
        m_loader->Ryn448Close(m_ryn448.object);
    }
    if (m_ryn455.object != nullptr) {
        m_loader->Ryn455Close(m_ryn455.object);
    }
    if (m_ryn479.object != nullptr) {
        m_loader->Ryn479Close(m_ryn479.object);
    }
}

void Bench::OnSend(uint32_t word, void* context) {
    auto* bench = static_cast<Bench*>(context);
    bench->m_log.Add(LogEntry{LogEntry::Kind::kWord, word, {}, false});
}

void Bench::AppendLog(const std::string& text) {
    if (m_quiet) {
        return;
    }
    std::string line;
    for (char c : text) {
        if (c != '\r') {
            line += c;
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

uint16_t Bench::ReadRegister(uint32_t address) {
    const uint32_t word = kReadCommand | (address & 0xFFF) << 16;
    IFRynFPGA& fpga = Generic();
    const uint32_t old = fpga.GetTimeout();
    fpga.SetTimeout(kRegisterTimeoutMs);
    uint32_t answer = 0;
    try {
        fpga.WriteData(&word, sizeof word, kRynLinkComport);
        OnSend(word, this);
        fpga.ReadData(&answer, sizeof answer, kRynLinkComport);
    } catch (RYNExc&) {
        fpga.SetTimeout(old);
        throw;
    }
    fpga.SetTimeout(old);
    return static_cast<uint16_t>(answer & 0xFFFF);
}

void Bench::SendWord(uint32_t word) {
    switch (word >> 28) {
        case kWriteCommand >> 28:
            Generic().WriteRegister(word);
            break;
        case kReadCommand >> 28:
            ReadRegister((word >> 16) & 0xFFF);
            break;
        default: {
            Generic().WriteData(&word, sizeof word, kRynLinkComport);
            OnSend(word, this);
            break;
        }
    }
}

}  // namespace ryn::cli
