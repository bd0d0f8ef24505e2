#include "Module.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rynsim::detail {

namespace {

constexpr uint8_t kEndWord[4] = {0x00, 0xBC, 0xBC, 0xBC};
constexpr uint8_t kStartWord[4] = {0xBC, 0xBC, 0xBC, 0xBC};
constexpr uint32_t kCommandWrite = 1;
constexpr uint32_t kCommandRead = 2;

void AppendWord(std::deque<uint8_t>& out, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(word >> shift));
    }
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < bytes; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void Module::Reset() {
    m_configuration.configured = false;
    m_incomingConfiguration.clear();
    m_partialWord.clear();
    m_registers.fill(0);
    m_stream = Stream{};
    m_ryn412Stage = ArmStage::kIdle;
    m_ryn455Stage = ArmStage::kIdle;
    m_writeWord = 0;
    m_lowHalf = 0;
    m_blockAddress = 0;
    m_blockBytes = 0;
    m_ryn586Request = -1;
}

void Module::Receive(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox) {
    if (m_configuration.configured) {
        ReceiveCommandBytes(data, bytes, outbox);
    } else {
        ReceiveConfiguration(data, bytes, outbox);
    }
}

void Module::ReceiveConfiguration(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox) {
    // The end word may straddle two writes, so the search starts three bytes back.
    const size_t searchFrom =
        m_incomingConfiguration.size() >= 3 ? m_incomingConfiguration.size() - 3 : 0;
    m_incomingConfiguration.insert(m_incomingConfiguration.end(), data, data + bytes);
    const auto begin = m_incomingConfiguration.begin();
    const auto end =
        std::search(begin + static_cast<std::ptrdiff_t>(searchFrom), m_incomingConfiguration.end(),
                    std::begin(kEndWord), std::end(kEndWord));
    if (end == m_incomingConfiguration.end()) {
        return;
    }
    Configuration& done = m_configuration;
    done.bytes.assign(begin, end);
    done.byteCount = static_cast<uint32_t>(done.bytes.size());
    done.checksum = Crc32(done.bytes.data(), done.bytes.size());
    done.startWord = done.bytes.size() >= 4 &&
                     std::equal(std::begin(kStartWord), std::end(kStartWord), done.bytes.begin());
    done.quick = done.bytes.empty();
    ++done.loads;
    // A stream without the start word is no configuration; the end word alone brings back the
    // one the module holds, if it holds one.
    if (done.startWord) {
        done.received = true;
    }
    done.configured = done.startWord || (done.quick && done.received);
    if (!done.configured) {
        ++done.rejected;
    }
    // Whatever follows the end word in the same write is meant for the configured FPGA, or is the
    // next attempt at a configuration when this one failed.
    const std::vector<uint8_t> rest(end + 4, m_incomingConfiguration.end());
    m_incomingConfiguration.clear();
    Receive(rest.data(), rest.size(), outbox);
}

void Module::SetConfigured(bool configured) {
    m_configuration.configured = configured;
    m_configuration.received = configured;
    m_incomingConfiguration.clear();
    m_partialWord.clear();
}

void Module::ReceiveCommandBytes(const uint8_t* data, size_t bytes, std::deque<uint8_t>& outbox) {
    for (size_t i = 0; i < bytes; ++i) {
        m_partialWord.push_back(data[i]);
        if (m_partialWord.size() < 4) {
            continue;
        }
        const uint32_t word = static_cast<uint32_t>(m_partialWord[0]) |
                              static_cast<uint32_t>(m_partialWord[1]) << 8 |
                              static_cast<uint32_t>(m_partialWord[2]) << 16 |
                              static_cast<uint32_t>(m_partialWord[3]) << 24;
        m_partialWord.clear();
        m_commandWords.push_back(word);
        Execute(word, outbox);
    }
}

void Module::Execute(uint32_t word, std::deque<uint8_t>& outbox) {
    const uint32_t command = word >> 28;
    const uint32_t address = (word >> 16) & 0xFFF;
    const auto value = static_cast<uint16_t>(word & 0xFFFF);
    if (command == kCommandWrite) {
        WriteRegister(address, value, outbox);
    } else if (command == kCommandRead) {
        AppendWord(outbox, Answer(address));
    }
    // Other commands mean nothing to the module's FPGA and are dropped.
}

void Module::WriteRegister(uint32_t address, uint16_t value, std::deque<uint8_t>& outbox) {
    // The rules see the old value still in the register file.
    ControlRegisterRules(address, value);
    Ryn427Rules(address, value);
    Ryn479Rules(address, value, outbox);
    Ryn586Rules(address, value);
    m_registers[address] = value;
}

uint32_t Module::Answer(uint32_t address) const {
    if (address == 2 && Serves(Model::kRyn586) && m_ryn586Request >= 0) {
        return Ryn586Register2Answer();
    }
    return address << 16 | m_registers[address];
}

void Module::Arm(Rule rule, CaptureLayout layout) {
    m_stream = Stream{};
    m_stream.layout = layout;
    m_stream.rule = rule;
    if (layout == CaptureLayout::kPlayback) {
        m_stream.length = m_blockBytes;
    }
}

void Module::Disarm(Rule rule) {
    if (m_stream.rule == rule) {
        m_stream = Stream{};
    }
}

uint64_t Module::StreamAvailable() const {
    switch (m_stream.layout) {
        case CaptureLayout::kNone:
            return 0;
        case CaptureLayout::kPlayback:
            return m_stream.length - m_stream.offset;
        default:
            return std::numeric_limits<uint64_t>::max();
    }
}

void Module::TakeStream(uint8_t* out, size_t bytes) {
    if (m_stream.layout == CaptureLayout::kPlayback) {
        for (size_t i = 0; i < bytes; ++i) {
            const uint64_t position = m_stream.offset + i;
            const auto word = static_cast<uint32_t>(m_blockAddress / 4 + position / 4);
            const auto found = m_memory.find(word);
            const uint32_t value = found == m_memory.end() ? 0 : found->second;
            out[i] = static_cast<uint8_t>(value >> (8 * (position % 4)));
        }
    } else {
        const std::vector<uint8_t> data =
            CaptureBytes(m_stream.layout, m_signal, m_stream.offset, bytes);
        std::memcpy(out, data.data(), data.size());
    }
    m_stream.offset += bytes;
}

std::vector<uint32_t> Module::MemoryWords(uint32_t address, uint32_t count) const {
    std::vector<uint32_t> words(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const auto found = m_memory.find(address / 4 + i);
        if (found != m_memory.end()) {
            words[i] = found->second;
        }
    }
    return words;
}

}  // namespace rynsim::detail
