// SPDX-License-Identifier: LGPL-2.1-or-later
// The converter module on a simulated carrier board: its FPGA configuration, the command words it
// decodes, its register file, and the data stream it produces while a capture or a playback runs.
// Both carriers share this one emulation; a Board (Board.h) serialises every call into it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "CaptureStream.h"
#include "ConfigurationStream.h"
#include "ModuleMemory.h"
#include "RynSim.h"

namespace rynsim::detail {

// The incoming FIFO of one of the board's links (channel 0), where the module puts what it sends.
using LinkFifos = std::function<std::deque<uint8_t>&(Link)>;

class Module {
public:
    explicit Module(Link commandPort = Link::kComport) : m_commandPort(commandPort) {}

    void SetModel(Model model) { m_model = model; }
    Model GetModel() const { return m_model; }
    void SetSignal(const Signal& signal) {
        m_signal = signal;
        m_stream.generated.reset();
    }
    const Signal& GetSignal() const { return m_signal; }
    void SetLeftoverWords(uint32_t words) { m_leftoverWords = words; }
    void SetLockFaults(uint32_t faults) { m_lockFaults = faults; }
    // true: holds a configuration and runs it; false: holds none.
    void SetConfigured(bool configured);

    // Module reset: the FPGA loses its configuration and its registers; every later byte on the
    // command port is configuration data until the end word.
    void Reset();

    // Bytes the host wrote on the command port. Answers go to the command port's FIFO, leftover
    // words to the FIFO of the link the capture ran on.
    void Receive(const uint8_t* data, size_t bytes, const LinkFifos& fifos);

    // The data stream of a running capture or playback as a link sees it: bytes available
    // (UINT64_MAX: endless; 0 on a link that does not carry it) and taking them, which binds the
    // capture to that link.
    uint64_t StreamAvailable(Link link) const;
    void TakeStream(Link link, uint8_t* out, size_t bytes);
    CaptureLayout Layout() const { return m_stream.layout; }
    SampleFormat Format() const { return m_stream.format; }
    CaptureCount Count() const;
    void SetExternalClock(double mhz) { m_externalClockMHz = mhz; }
    void SetRyn586Timing(const Ryn586Timing& timing) { m_ryn586Timing = timing; }
    void SetCommandWordLimit(const RecordLimit& limit);

    // Decoded settings (Decoders.cpp).
    SamplingClock DecodeSamplingClock() const;
    Ad9510Settings DecodeAd9510() const;
    Cdcm7005Settings DecodeCdcm7005() const;
    DacState Dac() const;

    void PresetRegister(uint32_t address, uint16_t value) { m_registers[address & 0xFFF] = value; }
    uint16_t RegisterValue(uint32_t address) const { return m_registers[address & 0xFFF]; }

    std::vector<uint32_t> CommandWords() const {
        return {m_commandWords.begin(), m_commandWords.end()};
    }
    const std::deque<uint32_t>& RecordedCommandWords() const { return m_commandWords; }
    const Configuration& LastConfiguration() const { return m_configuration; }
    std::vector<uint32_t> MemoryWords(uint32_t address, uint32_t count);

    // A register that stores every written value with these bits flipped (0: stores it as
    // written), as a module with a stuck or crossed data line.
    void SetCorruption(uint32_t address, uint16_t xorMask);

    // What a module keeps between programs: its configuration record, its registers, the Ryn479
    // ADC registers, the Ryn427 memory and latched block, and the command words of the last
    // program that used it. The memory and the command words are kept apart (below).
    struct SavedState {
        Configuration configuration;
        std::array<uint16_t, 4096> registers{};
        std::array<uint16_t, 8> ryn479Adc{};
        uint32_t writeWord = 0;
        uint16_t lowHalf = 0;
        uint32_t blockAddress = 0;
        uint64_t blockBytes = 0;
    };
    SavedState Save() const;
    void Restore(const SavedState& state);
    void RestoreCommandWords(const std::vector<uint32_t>& words);
    void ForgetCommandWords() { m_commandWords.clear(); }

    // The Ryn427 memory between programs. It may stay in a file of its own until an operation
    // needs it (a memory write, a playback, MemoryWords): `load` then reads it, and throws a
    // RYNExc when it cannot. Until the memory is written it is the file's and need not be saved.
    struct MemoryImage {
        uint64_t pages = 0;  // none: there is no file
        uint32_t checksum = 0;
        bool operator==(const MemoryImage&) const = default;
    };
    void KeepMemoryIn(const MemoryImage& image, std::function<ModuleMemory()> load);
    void RestoreMemory(ModuleMemory memory, const MemoryImage& image);
    const ModuleMemory& Memory() { return LoadedMemory(); }
    bool MemoryChanged() const { return m_memoryChanged; }
    const MemoryImage& StoredMemory() const { return m_memoryImage; }
    void MemoryStored(const MemoryImage& image) {
        m_memoryImage = image;
        m_memoryChanged = false;
    }

private:
    // Which register sequence armed the running capture, so that only it disarms it.
    enum class Rule { kNone, kRyn412, kRyn455, kRyn479, kRyn586, kRyn427 };
    // Progress of the Ryn412 / Ryn455 arm sequence: control register cleared, acquisition reset
    // pulse on register 0, control register enabled.
    enum class ArmStage { kIdle, kCleared, kPulseHigh, kPulseDone };

    static constexpr uint64_t kEndless = std::numeric_limits<uint64_t>::max();
    static constexpr uint32_t kStatusRegister = 3;  // Ryn586 sequence status

    struct Stream {
        CaptureLayout layout = CaptureLayout::kNone;
        Rule rule = Rule::kNone;
        SampleFormat format;
        uint64_t offset = 0;
        uint64_t length = kEndless;              // bytes the capture or playback delivers in all
        bool bound = false;                      // a link has read from it
        Link link = Link::kComport;              // that link
        std::optional<CaptureStream> generated;  // its bytes, made on the first read
    };

    // A Ryn586 status bit a step earns: started, its prerequisites met, polls still to miss.
    struct Earned {
        bool started = false;
        bool ready = false;
        uint32_t pollsLeft = 0;
    };

    bool Serves(Model model) const { return m_model == Model::kAny || m_model == model; }
    // Takes configuration data up to the end word; returns the bytes taken.
    size_t ReceiveConfiguration(const uint8_t* data, size_t bytes);
    void ReceiveCommandBytes(const uint8_t* data, size_t bytes, const LinkFifos& fifos);
    void Execute(uint32_t word, const LinkFifos& fifos);
    void WriteRegister(uint32_t address, uint16_t value, const LinkFifos& fifos);
    uint32_t Answer(uint32_t address);

    // Appends to a record list within the command-word limit. The oldest entries go in blocks,
    // so the list holds up to twice the limit; Trimmed gives the last `limit` of them.
    template <typename T>
    void Record(std::vector<T>& list, const T& entry) const {
        if (!m_commandWordLimit.enabled) {
            return;
        }
        list.push_back(entry);
        const size_t last = m_commandWordLimit.last;
        if (last != 0 && list.size() >= 2 * last) {
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(last));
        }
    }
    template <typename T>
    std::vector<T> Trimmed(const std::vector<T>& list) const {
        const size_t last = m_commandWordLimit.last;
        if (last == 0 || list.size() <= last) {
            return list;
        }
        return {list.end() - static_cast<std::ptrdiff_t>(last), list.end()};
    }

    void Arm(Rule rule, CaptureLayout layout, uint64_t length = kEndless,
             const SampleFormat& format = {});
    void Disarm(Rule rule);

    // Model behaviour (ModelRules.cpp), run on every register write before the value is stored.
    void ControlRegisterRules(uint32_t address, uint16_t value);
    void Ryn427Rules(uint32_t address, uint16_t value);
    void Ryn448Rules(uint32_t address, uint16_t value);
    void Ryn455CountRules(uint32_t address, uint16_t value);
    void Ryn479Rules(uint32_t address, uint16_t value, const LinkFifos& fifos);
    void Ryn586Rules(uint32_t address, uint16_t value);
    uint32_t Ryn586Register2Answer();
    uint16_t Ryn586Status();
    void Ryn586Start(uint32_t bit, bool ready, uint32_t polls);
    static bool Poll(Earned& earned);
    CaptureLayout Ryn479Layout() const;
    SampleFormat ConverterFormat(uint16_t control, uint16_t formatBit) const;

    const Link m_commandPort;
    Model m_model = Model::kAny;
    Signal m_signal;
    uint32_t m_leftoverWords = 4;
    uint32_t m_lockFaults = 0;
    double m_externalClockMHz = 0;

    std::array<uint16_t, 4096> m_registers{};
    std::map<uint32_t, uint16_t> m_corruptions;
    std::bitset<4096> m_written;  // registers written since the module reset
    std::deque<uint32_t> m_commandWords;
    RecordLimit m_commandWordLimit;
    std::vector<uint8_t> m_partialWord;

    Configuration m_configuration;
    ConfigurationStream m_incomingConfiguration;

    Stream m_stream;
    ArmStage m_ryn412Stage = ArmStage::kIdle;
    ArmStage m_ryn455Stage = ArmStage::kIdle;

    ModuleMemory& LoadedMemory();

    // Ryn427: memory, write pointer, latched block.
    ModuleMemory m_memory;
    std::function<ModuleMemory()> m_loadMemory;  // set while the memory is still in its file
    MemoryImage m_memoryImage;
    bool m_memoryChanged = false;
    uint32_t m_writeWord = 0;
    uint16_t m_lowHalf = 0;
    uint32_t m_blockAddress = 0;
    uint64_t m_blockBytes = 0;

    // Ryn479: the ADC's serial register file (register 0x80B selects, 0x80C writes).
    std::array<uint16_t, 8> m_ryn479Adc{0x7CAC, 0x8080, 0, 0, 0x841B, 0, 2, 0x04FF};
    uint16_t m_ryn479AdcAddress = 0;

    // Ryn455: byte count latched by the strobe of register 0x11. Ryn479: count latched by
    // register 0x12 := 3 for the next capture.
    uint64_t m_ryn455Count = 0;
    uint64_t m_ryn479Count = 0;
    bool m_ryn479Counted = false;

    // Ryn448: the DAC commands and pattern memory; whether each channel holds a point for the
    // next load and how many points its running load still takes.
    DacState m_dac;
    bool m_dacHeld[2] = {};
    DacCommand m_dacHeldPoint[2];
    uint32_t m_dacLoadLeft[2] = {};
    uint32_t m_dacLoadBank[2] = {};

    // Ryn586: clock-chip request latched by register 1 := 0x0100 (-1: none), the words written
    // since the sequence started, and the status bits being earned (0-5 of register 3, then the
    // clock-chip lock).
    int32_t m_ryn586Request = -1;
    std::bitset<4096> m_ryn586Written;
    Earned m_ryn586Bits[6];
    Earned m_ryn586Lock;
    Ryn586Timing m_ryn586Timing;
};

}  // namespace rynsim::detail
