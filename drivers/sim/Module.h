// The converter module on a simulated carrier board: its FPGA configuration, the command words it
// decodes, its register file, and the data stream it produces while a capture or a playback runs.
// Both carriers share this one emulation; a Board (Board.h) serialises every call into it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "RynSim.h"

namespace rynsim::detail {

class Module {
public:
    void SetModel(Model model) { m_model = model; }
    Model GetModel() const { return m_model; }
    void SetSignal(const Signal& signal) { m_signal = signal; }
    const Signal& GetSignal() const { return m_signal; }
    void SetLeftoverWords(uint32_t words) { m_leftoverWords = words; }
    void SetLockFaults(uint32_t faults) { m_lockFaults = faults; }
    // true: holds a configuration and runs it; false: holds none.
    void SetConfigured(bool configured);

    // Module reset: the FPGA loses its configuration and its registers; every later byte on the
    // command port is configuration data until the end word.
    void Reset();

    // Bytes the host wrote on the command port. Answers and leftover words the module sends back
    // are appended to `outbox`.
    void Receive(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox);

    // The data stream of a running capture or playback: bytes available (UINT64_MAX: endless)
    // and taking them.
    uint64_t StreamAvailable() const;
    void TakeStream(uint8_t* out, size_t bytes);
    CaptureLayout Layout() const { return m_stream.layout; }

    void PresetRegister(uint32_t address, uint16_t value) { m_registers[address & 0xFFF] = value; }
    uint16_t RegisterValue(uint32_t address) const { return m_registers[address & 0xFFF]; }

    const std::vector<uint32_t>& CommandWords() const { return m_commandWords; }
    const Configuration& LastConfiguration() const { return m_configuration; }
    std::vector<uint32_t> MemoryWords(uint32_t address, uint32_t count) const;

private:
    // Which register sequence armed the running capture, so that only it disarms it.
    enum class Rule { kNone, kRyn412, kRyn455, kRyn479, kRyn586, kRyn427 };
    // Progress of the Ryn412 / Ryn455 arm sequence: control register cleared, acquisition reset
    // pulse on register 0, control register enabled.
    enum class ArmStage { kIdle, kCleared, kPulseHigh, kPulseDone };

    struct Stream {
        CaptureLayout layout = CaptureLayout::kNone;
        Rule rule = Rule::kNone;
        uint64_t offset = 0;
        uint64_t length = 0;  // playback only
    };

    bool Serves(Model model) const { return m_model == Model::kAny || m_model == model; }
    void ReceiveConfiguration(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox);
    void ReceiveCommandBytes(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox);
    void Execute(uint32_t word, std::deque<uint8_t>& outbox);
    void WriteRegister(uint32_t address, uint16_t value, std::deque<uint8_t>& outbox);
    uint32_t Answer(uint32_t address) const;

    void Arm(Rule rule, CaptureLayout layout);
    void Disarm(Rule rule);

    // Model behaviour (ModelRules.cpp), run on every register write before the value is stored.
    void ControlRegisterRules(uint32_t address, uint16_t value);
    void Ryn427Rules(uint32_t address, uint16_t value);
    void Ryn479Rules(uint32_t address, uint16_t value, std::deque<uint8_t>& outbox);
    void Ryn586Rules(uint32_t address, uint16_t value);
    uint32_t Ryn586Register2Answer() const;
    CaptureLayout Ryn479Layout() const;

    Model m_model = Model::kAny;
    Signal m_signal;
    uint32_t m_leftoverWords = 4;
    uint32_t m_lockFaults = 0;

    std::array<uint16_t, 4096> m_registers{};
    std::vector<uint32_t> m_commandWords;
    std::vector<uint8_t> m_partialWord;

    Configuration m_configuration;
    std::vector<uint8_t> m_incomingConfiguration;

    Stream m_stream;
    ArmStage m_ryn412Stage = ArmStage::kIdle;
    ArmStage m_ryn455Stage = ArmStage::kIdle;

    // Ryn427: memory of 32-bit words by word address, write pointer, latched block.
    std::map<uint32_t, uint32_t> m_memory;
    uint32_t m_writeWord = 0;
    uint16_t m_lowHalf = 0;
    uint32_t m_blockAddress = 0;
    uint64_t m_blockBytes = 0;

    // Ryn479: the ADC's serial register file (register 0x80B selects, 0x80C writes).
    std::array<uint16_t, 8> m_ryn479Adc{0x7CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF};
    uint16_t m_ryn479AdcAddress = 0;

    // Ryn586: clock-chip request latched by register 1 := 0x0100 (-1: none).
    int32_t m_ryn586Request = -1;
};

// CRC-32 (IEEE 802.3), as recorded for configurations.
uint32_t Crc32(const uint8_t* data, size_t bytes);

}  // namespace rynsim::detail
