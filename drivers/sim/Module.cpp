// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Module.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rynsim::detail {

namespace {

constexpr uint32_t kCommandWrite = 1;
constexpr uint32_t kCommandRead = 2;

// Appends the word low byte first, the order in which ReceiveCommandBytes assembles words; for
// example, 0x00030005 goes out as 05 00 03 00.
void AppendWord(std::deque<uint8_t>& out, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(word >> shift));
    }
}

}  // namespace

// Only `configured` is cleared from the configuration record, so `received`, `loads` and
// `rejected` survive and a lone end word after the reset can bring the last configuration back.
// The corruption masks, the Ryn427 memory, the Ryn479 ADC registers and the recorded command words
// are kept as well.
void Module::Reset() {
    m_configuration.configured = false;
    m_incomingConfiguration.Clear();
    m_partialWord.clear();
    m_registers.fill(0);
    m_written.reset();
    m_stream = Stream{};
    m_ryn412Stage = ArmStage::kIdle;
    m_ryn455Stage = ArmStage::kIdle;
    m_writeWord = 0;
    m_lowHalf = 0;
    m_blockAddress = 0;
    m_blockBytes = 0;
    m_ryn455Count = 0;
    m_ryn479Count = 0;
    m_ryn479Counted = false;
    m_dac = DacState{};
    for (int c = 0; c < 2; ++c) {
        m_dacHeld[c] = false;
        m_dacLoadLeft[c] = 0;
        m_dacLoadBank[c] = 0;
    }
    m_ryn586Request = -1;
    m_ryn586Written.reset();
    for (Earned& bit : m_ryn586Bits) {
        bit = Earned{};
    }
    m_ryn586Lock = Earned{};
}

// Applies the new limit to the words already recorded: disabling drops them all, and a smaller
// ring keeps only the newest `last` words.
void Module::SetCommandWordLimit(const RecordLimit& limit) {
    m_commandWordLimit = limit;
    if (!limit.enabled) {
        m_commandWords.clear();
    }
    while (limit.last != 0 && m_commandWords.size() > limit.last) {
        m_commandWords.pop_front();
    }
}

void Module::Receive(const uint8_t* data, size_t bytes, const LinkFifos& fifos) {
    // Whatever follows an end word in the same write is meant for the configured FPGA, or is the
    // next attempt at a configuration when this one failed.
    while (bytes != 0 && !m_configuration.configured) {
        // A stream that ends without configuring leaves `configured` false, so the loop hands the
        // rest of the write to a new configuration attempt.
        const size_t taken = ReceiveConfiguration(data, bytes);
        data += taken;
        bytes -= taken;
    }
    // Bytes are left here only once the FPGA is configured, because the loop above otherwise
    // consumes everything.
    if (bytes != 0) {
        ReceiveCommandBytes(data, bytes, fifos);
    }
}

size_t Module::ReceiveConfiguration(const uint8_t* data, size_t bytes) {
    const size_t taken = m_incomingConfiguration.Take(data, bytes);
    // The data ran out before the end word. The stream stays open in m_incomingConfiguration, and
    // the next Receive continues it.
    if (!m_incomingConfiguration.Ended()) {
        return taken;
    }
    const ConfigurationStream::Summary stream = m_incomingConfiguration.Finish();
    Configuration& done = m_configuration;
    done.byteCount = static_cast<uint32_t>(stream.bytes);
    done.checksum = stream.checksum;
    done.startWord = stream.startWord;
    // A stream with no bytes before the end word, such as the end word straight after a reset.
    done.quick = stream.bytes == 0;
    ++done.loads;
    // A stream without the start word is no configuration; the end word alone brings back the
    // one the module holds, if it holds one.
    if (done.startWord) {
        done.received = true;
    }
    // A lone end word configures only if an earlier stream with the start word set `received`. A
    // stream without the start word never configures and leaves `received` as it was.
    done.configured = done.startWord || (done.quick && done.received);
    if (!done.configured) {
        ++done.rejected;
    }
    return taken;
}

// Setting `received` along with `configured` lets a later quick configuration bring the state
// back. Clearing the incoming stream and the partial word drops any half-sent data.
void Module::SetConfigured(bool configured) {
    m_configuration.configured = configured;
    m_configuration.received = configured;
    m_incomingConfiguration.Clear();
    m_partialWord.clear();
}

void Module::ReceiveCommandBytes(const uint8_t* data, size_t bytes, const LinkFifos& fifos) {
    for (size_t i = 0; i < bytes; ++i) {
        // Bytes gather into little-endian words, and fewer than four bytes wait for the next
        // Receive. For example, 05 00 03 10 becomes 0x10030005: a write of 5 to register 3.
        m_partialWord.push_back(data[i]);
        if (m_partialWord.size() < 4) {
            continue;
        }
        const uint32_t word = static_cast<uint32_t>(m_partialWord[0]) |
                              static_cast<uint32_t>(m_partialWord[1]) << 8 |
                              static_cast<uint32_t>(m_partialWord[2]) << 16 |
                              static_cast<uint32_t>(m_partialWord[3]) << 24;
        m_partialWord.clear();
        if (m_commandWordLimit.enabled) {
            m_commandWords.push_back(word);
            // The ring drops one word at a time, so it never holds more than `last` words, unlike
            // Record's block trimming.
            if (m_commandWordLimit.last != 0 && m_commandWords.size() > m_commandWordLimit.last) {
                m_commandWords.pop_front();
            }
        }
        // Recording comes before execution, so words with unknown commands are recorded too.
        Execute(word, fifos);
    }
}

void Module::Execute(uint32_t word, const LinkFifos& fifos) {
    const uint32_t command = word >> 28;
    // Twelve bits give addresses 0 to 4095, always inside the 4096-entry register file.
    const uint32_t address = (word >> 16) & 0xFFF;
    const auto value = static_cast<uint16_t>(word & 0xFFFF);
    if (command == kCommandWrite) {
        WriteRegister(address, value, fifos);
    } else if (command == kCommandRead) {
        // Answers go to the command port's FIFO whichever link a capture is bound to.
        AppendWord(fifos(m_commandPort), Answer(address));
    }
    // Other commands mean nothing to the module's FPGA and are dropped.
}

void Module::WriteRegister(uint32_t address, uint16_t value, const LinkFifos& fifos) {
    // The rules see the old value still in the register file.
    ControlRegisterRules(address, value);
    Ryn427Rules(address, value);
    Ryn448Rules(address, value);
    Ryn455CountRules(address, value);
    Ryn479Rules(address, value, fifos);
    Ryn586Rules(address, value);
    // The mask changes only the stored value; the rules above saw the value as written. For
    // example, mask 0x0004 on a write of 5 stores 1.
    const auto corruption = m_corruptions.find(address);
    m_registers[address] = corruption == m_corruptions.end()
                               ? value
                               : static_cast<uint16_t>(value ^ corruption->second);
    m_written.set(address);
}

uint32_t Module::Answer(uint32_t address) {
    // Register 3, and register 2 after a clock-chip request, are computed on a Ryn586 or a kAny
    // module; every other read returns the stored value in the low 16 bits with the address in
    // bits 16-27.
    if (Serves(Model::kRyn586)) {
        if (address == 2 && m_ryn586Request >= 0) {
            return Ryn586Register2Answer();
        }
        if (address == kStatusRegister) {
            return address << 16 | Ryn586Status();
        }
    }
    return address << 16 | m_registers[address];
}

void Module::Arm(Rule rule, CaptureLayout layout, uint64_t length, const SampleFormat& format) {
    // Arming replaces any earlier stream, together with its offset, link binding and generated
    // bytes.
    m_stream = Stream{};
    m_stream.layout = layout;
    m_stream.rule = rule;
    m_stream.length = length;
    m_stream.format = format;
}

void Module::Disarm(Rule rule) {
    // Another rule's disarm leaves the running stream alone.
    if (m_stream.rule == rule) {
        m_stream = Stream{};
    }
}

uint64_t Module::StreamAvailable(Link link) const {
    if (m_stream.layout == CaptureLayout::kNone || !CarriesData(m_model, link) ||
        (m_stream.bound && m_stream.link != link)) {
        return 0;
    }
    // For example, length 4096 with offset 1000 leaves 3096 bytes; an endless stream stays
    // endless.
    return m_stream.length == kEndless ? kEndless : m_stream.length - m_stream.offset;
}

CaptureCount Module::Count() const {
    CaptureCount count;
    count.counted = m_stream.layout != CaptureLayout::kNone && m_stream.length != kEndless;
    count.bytes = count.counted ? m_stream.length : 0;
    // Only a Ryn479 reports its own latch; every other model, kAny included, reports the Ryn455
    // latch.
    count.latched = m_model == Model::kRyn479 ? m_ryn479Count : m_ryn455Count;
    count.delivered = m_stream.offset;
    // Before any link has read, the command port is reported.
    count.link = m_stream.bound ? m_stream.link : m_commandPort;
    return count;
}

void Module::TakeStream(Link link, uint8_t* out, size_t bytes) {
    m_stream.bound = true;
    m_stream.link = link;
    if (m_stream.layout == CaptureLayout::kPlayback) {
        // m_blockAddress is a byte address, so dividing by 4 gives the first word; the stream
        // offset counts bytes from there.
        LoadedMemory().CopyBytes(m_blockAddress / 4, m_stream.offset, out, bytes);
    } else {
        if (!m_stream.generated) {
            // The generator is made once, on the first read; SetSignal resets it so the next read
            // uses the new signal from the same offset.
            m_stream.generated.emplace(m_stream.layout, m_signal, m_stream.format);
        }
        m_stream.generated->Fill(out, m_stream.offset, bytes);
    }
    m_stream.offset += bytes;
}

std::vector<uint32_t> Module::MemoryWords(uint32_t address, uint32_t count) {
    // A byte address that is not a multiple of 4 rounds down; for example, address 6 reads from
    // word 1.
    return LoadedMemory().Words(address / 4, count);
}

ModuleMemory& Module::LoadedMemory() {
    if (m_loadMemory) {
        // If the load throws, m_loadMemory stays set and the next call tries again.
        m_memory = m_loadMemory();
        m_loadMemory = nullptr;
    }
    return m_memory;
}

void Module::KeepMemoryIn(const MemoryImage& image, std::function<ModuleMemory()> load) {
    m_memory = ModuleMemory{};
    // Zero pages means there is no file, so the loader is dropped and the memory stays empty.
    m_loadMemory = image.pages != 0 ? std::move(load) : nullptr;
    m_memoryImage = image;
    m_memoryChanged = false;
}

void Module::RestoreMemory(ModuleMemory memory, const MemoryImage& image) {
    m_memory = std::move(memory);
    m_loadMemory = nullptr;
    m_memoryImage = image;
    m_memoryChanged = false;
}

void Module::SetCorruption(uint32_t address, uint16_t xorMask) {
    // Mask 0 erases the entry, so the map holds only masks that flip bits.
    if (xorMask == 0) {
        m_corruptions.erase(address & 0xFFF);
    } else {
        m_corruptions[address & 0xFFF] = xorMask;
    }
}

Module::SavedState Module::Save() const {
    // The memory and the command words are saved apart, and the stream, arm stages and counts are
    // not saved at all.
    SavedState state;
    state.configuration = m_configuration;
    state.registers = m_registers;
    state.ryn479Adc = m_ryn479Adc;
    state.writeWord = m_writeWord;
    state.lowHalf = m_lowHalf;
    state.blockAddress = m_blockAddress;
    state.blockBytes = m_blockBytes;
    return state;
}

void Module::Restore(const SavedState& state) {
    m_configuration = state.configuration;
    // Half-received configuration data and a partial word belong to the previous byte stream, so
    // they are dropped.
    m_incomingConfiguration.Clear();
    m_partialWord.clear();
    m_registers = state.registers;
    m_ryn479Adc = state.ryn479Adc;
    m_writeWord = state.writeWord;
    m_lowHalf = state.lowHalf;
    m_blockAddress = state.blockAddress;
    m_blockBytes = state.blockBytes;
}

void Module::RestoreCommandWords(const std::vector<uint32_t>& words) {
    // The words are taken as given, without trimming to the current limit.
    m_commandWords.assign(words.begin(), words.end());
}

}  // namespace rynsim::detail
