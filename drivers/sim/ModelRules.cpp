// SPDX-License-Identifier: LGPL-2.1-or-later
// What each module model does with the registers its library class writes: when a capture is
// armed and how its data is laid out, the Ryn427 memory, and the Ryn586 sequencing and clock-chip
// protocol. A module fitted as kAny follows every rule at once; the register sequences of the
// models do not collide.
#include <algorithm>

#include "Module.h"

namespace rynsim::detail {

namespace {

constexpr uint32_t kControlRegister = 0x1C;
constexpr uint16_t kRyn412Enable = 0x0008;
constexpr uint16_t kRyn455Enable = 0x0024;
constexpr uint16_t kAcquisitionResetBit = 0x0040;

// Bits 8-9 of the control register choose the channels: 1 A alone, 2 B alone, otherwise both.
CaptureLayout LayoutOfSelection(uint16_t control) {
    switch ((control >> 8) & 3) {
        case 1:
            return CaptureLayout::kSamplesA;
        case 2:
            return CaptureLayout::kSamplesB;
        default:
            return CaptureLayout::kWordsAB;
    }
}

}  // namespace

// Ryn412 and Ryn455 arm a capture with the same three steps: the control register (0x1C) is
// written with its enable bits clear, register 0 pulses the acquisition reset (a value with bit 6
// set, then 0), and the control register is written with its enable bits set (Ryn412 bit 3,
// Ryn455 bits 2 and 5). Enable bits written without that pulse (the configure flow) arm nothing.
// The capture stops when the enable bits are cleared or register 0 is written with another
// non-zero value (a device reset).
}  // namespace rynsim::detail

namespace rynsim {

// The data links of each model: the command port always; QLK for the ADC modules whose pages read
// over it; the high-speed channels for none.
bool CarriesData(Model model, Link link) {
    switch (link) {
        case Link::kComport:
        case Link::kUsb:
            return true;
        case Link::kQlk:
            return model == Model::kAny || model == Model::kRyn412 || model == Model::kRyn455 ||
                   model == Model::kRyn479;
        case Link::kChannel:
            return false;
    }
    return false;
}

}  // namespace rynsim

namespace rynsim::detail {

void Module::ControlRegisterRules(uint32_t address, uint16_t value) {
    struct ArmSequence {
        Model model;
        Rule rule;
        uint16_t enable;
        ArmStage& stage;
        uint16_t formatBit;  // two's complement output (pair AB)
        uint64_t length;
    };
    ArmSequence sequences[] = {
        {Model::kRyn455, Rule::kRyn455, kRyn455Enable, m_ryn455Stage, 0x1000, m_ryn455Count},
        {Model::kRyn412, Rule::kRyn412, kRyn412Enable, m_ryn412Stage, 0x0004, kEndless}};
    for (ArmSequence& sequence : sequences) {
        if (!Serves(sequence.model)) {
            continue;
        }
        ArmStage& stage = sequence.stage;
        if (address == kControlRegister) {
            if ((value & sequence.enable) != sequence.enable) {
                Disarm(sequence.rule);
                stage = ArmStage::kCleared;
            } else if (stage == ArmStage::kPulseDone) {
                stage = ArmStage::kIdle;
                Arm(sequence.rule, LayoutOfSelection(value), sequence.length,
                    ConverterFormat(value, sequence.formatBit));
            } else {
                stage = ArmStage::kIdle;
            }
        } else if (address == 0) {
            if (value == 0) {
                if (stage == ArmStage::kPulseHigh) {
                    stage = ArmStage::kPulseDone;
                }
            } else if ((value & kAcquisitionResetBit) != 0 && stage == ArmStage::kCleared) {
                stage = ArmStage::kPulseHigh;
            } else if (stage != ArmStage::kPulseHigh) {
                Disarm(sequence.rule);
                stage = ArmStage::kIdle;
            }
        }
    }
}

// The ADCs of Ryn412 and Ryn455 put out offset binary, or two's complement when the control
// register's format bit is set; the test-mode bits 9-10 of ADC words 3 (channel A) and 6
// (channel B) replace the converted signal by a test pattern.
SampleFormat Module::ConverterFormat(uint16_t control, uint16_t formatBit) const {
    SampleFormat format;
    format.twosComplement = (control & formatBit) != 0;
    format.testA = static_cast<TestPattern>((m_registers[3] >> 9) & 3);
    format.testB = static_cast<TestPattern>((m_registers[6] >> 9) & 3);
    return format;
}

// Ryn455: StartAcquisition writes the byte count to register 0x10 (low half) and 0x11 (bits 0-14
// high half); the write of 0x11 with bit 15 set latches it. Every capture armed afterwards
// delivers exactly that many bytes (none before a count was latched).
void Module::Ryn455CountRules(uint32_t address, uint16_t value) {
    if (Serves(Model::kRyn455) && address == 0x11 && (value & 0x8000) != 0) {
        m_ryn455Count = static_cast<uint64_t>(value & 0x7FFF) << 16 | m_registers[0x10];
    }
}

// Ryn427: SetupPlayback latches the block (address in registers 5/6, length in 8-byte units in
// registers 7/8) when register 4 becomes 1 and points the memory writes at its start; each write
// of register 0xC stores one word (0xC high half, the last 0xB low half) and advances. Register
// 4 := 2 plays the block back once on the data links; 4 := 4 stops it.
void Module::Ryn427Rules(uint32_t address, uint16_t value) {
    if (!Serves(Model::kRyn427)) {
        return;
    }
    switch (address) {
        case 4:
            if (value == 1) {
                m_blockAddress = static_cast<uint32_t>(m_registers[6]) << 16 | m_registers[5];
                m_blockBytes = (static_cast<uint64_t>(m_registers[8]) << 16 | m_registers[7]) << 3;
                m_writeWord = m_blockAddress / 4;
            } else if (value == 2) {
                Arm(Rule::kRyn427, CaptureLayout::kPlayback, m_blockBytes);
            } else if (value == 4) {
                Disarm(Rule::kRyn427);
            }
            break;
        case 0xB:
            m_lowHalf = value;
            break;
        case 0xC:
            LoadedMemory().Write(m_writeWord++, static_cast<uint32_t>(value) << 16 | m_lowHalf);
            m_memoryChanged = true;
            break;
        default:
            break;
    }
}

// Ryn448: a write of register 0x900 runs a DAC command made of registers 0x901 to 0x905. Code 1
// writes the chip's registers, code 5 the FPGA's DAC settings (the length words of 0x12 and 0x22
// among them), code 7 a point of four samples of a channel's pattern memory (0x13 channel 1,
// 0x23 channel 2). Memory loads follow the rule described in RynSim.h (DacBank).
void Module::Ryn448Rules(uint32_t address, uint16_t value) {
    if (!Serves(Model::kRyn448) || address != 0x900) {
        return;
    }
    DacCommand command;
    command.code = value;
    command.address = m_registers[0x901];
    command.data[0] = m_registers[0x902];
    if (value >= 6) {
        command.data[1] = m_registers[0x903];
        command.data[2] = m_registers[0x904];
        command.data[3] = m_registers[0x905];
    } else {
        command.data[1] = static_cast<uint16_t>(m_registers[0x903] & 0xFFF);
    }
    Record(m_dac.commands, command);
    const uint32_t data = static_cast<uint32_t>(command.data[1]) << 16 | command.data[0];
    const auto store = [&](const DacCommand& point, DacBank& bank) {
        for (uint16_t sample : point.data) {
            bank.samples.push_back(static_cast<int16_t>(sample));
        }
    };
    if (value == 1) {
        Record(m_dac.chipWrites, std::pair<uint16_t, uint32_t>{command.address, data});
    } else if (value == 5) {
        Record(m_dac.controlWrites, std::pair<uint16_t, uint32_t>{command.address, data});
        if (command.address == 0x12 || command.address == 0x22) {
            const uint32_t c = command.address == 0x22 ? 1 : 0;
            DacChannel& channel = m_dac.channels[c];
            const uint32_t points = ((data >> 11) & 0x7FF) + 1;
            const uint32_t select = (data >> 23) & 1;
            channel.lengthWord = data;
            DacBank& bank = channel.banks[select];
            if ((data >> 25) & 1) {
                bank.samples.clear();
                bank.loadPoints = points;
                m_dacLoadBank[c] = select;
                m_dacLoadLeft[c] = points;
                if (m_dacHeld[c]) {
                    store(m_dacHeldPoint[c], bank);
                    m_dacHeld[c] = false;
                    --m_dacLoadLeft[c];
                }
            } else {
                bank.playPoints = points;
                channel.selectedBank = select;
            }
        }
    } else if (value == 7 && (command.address == 0x13 || command.address == 0x23)) {
        const uint32_t c = command.address == 0x23 ? 1 : 0;
        if (m_dacLoadLeft[c] > 0) {
            store(command, m_dac.channels[c].banks[m_dacLoadBank[c]]);
            --m_dacLoadLeft[c];
        } else {
            m_dacHeld[c] = true;
            m_dacHeldPoint[c] = command;
        }
    }
}

// Ryn479: StartAcquisition takes register 0 from 6 to 0, which arms the capture; StopAcquisition
// writes 6 again, which stops it and leaves the words already in the output FIFO on the command
// port. Channel I alone comes as bytes; both channels (ADC word 0 bit 4, channel I only off) or
// the ADC test mode (word 6 bit 0) come as byte pairs I, Q.
// With useBytes, StartAcquisition programs the counter (32-bit words, registers 0x10 low and 0x11
// high) and latches it with register 0x12 := 3; the next capture then delivers exactly that many
// words. Words left at the stop go to the link the capture was read on (the command port when
// nobody read), never beyond the count.
void Module::Ryn479Rules(uint32_t address, uint16_t value, const LinkFifos& fifos) {
    if (!Serves(Model::kRyn479)) {
        return;
    }
    if (address == 0x80B) {
        m_ryn479AdcAddress = value;
    } else if (address == 0x80C) {
        m_ryn479Adc[m_ryn479AdcAddress & 7] = value;
    } else if (address == 0x12 && value == 3) {
        m_ryn479Count = (static_cast<uint64_t>(m_registers[0x11]) << 16 | m_registers[0x10]) * 4;
        m_ryn479Counted = true;
    } else if (address == 0) {
        if (value == 0 && m_registers[0] == 6) {
            Arm(Rule::kRyn479, Ryn479Layout(), m_ryn479Counted ? m_ryn479Count : kEndless);
            m_ryn479Counted = false;
        } else if (value != 0 && m_stream.rule == Rule::kRyn479) {
            const uint64_t left =
                std::min<uint64_t>(4ull * m_leftoverWords, m_stream.length - m_stream.offset);
            const std::vector<uint8_t> words =
                CaptureBytes(m_stream.layout, m_signal, m_stream.offset, static_cast<size_t>(left));
            std::deque<uint8_t>& fifo = fifos(m_stream.bound ? m_stream.link : m_commandPort);
            fifo.insert(fifo.end(), words.begin(), words.end());
            Disarm(Rule::kRyn479);
        }
    }
}

CaptureLayout Module::Ryn479Layout() const {
    const bool bothChannels = (m_ryn479Adc[0] & 0x10) != 0;
    const bool testMode = (m_ryn479Adc[6] & 1) != 0;
    return bothChannels || testMode ? CaptureLayout::kBytePairsIQ : CaptureLayout::kBytesI;
}

// Ryn586: register 1 starts the steps of the configuration sequence and register 3 reports them
// done (0x0001 -> bit 0, 0x0100 -> bit 1, 0x0002 -> bit 2, 0x0004 -> bit 3) and the clock managers
// locked (0x0200 -> bit 4, 0x0400 -> bit 5). A bit is earned: it comes only when the step's
// prerequisites were met when it started, and after the configured number of status reads that
// still show it clear. 0x1850 starts a new sequence (bits 0-3 clear, clock words to be written
// again), 0x0050 announces the ADC words, the reset pulse 0x0008 clears everything. Register
// 1 := 0x0100 also latches the clock-chip request of register 0x2A ((i << 5) | 0x0E), which
// register 2 then answers. Register 0x60 selects the pair whose words the comport delivers:
// 1 AB, 2 CD.
void Module::Ryn586Rules(uint32_t address, uint16_t value) {
    if (!Serves(Model::kRyn586)) {
        return;
    }
    if (address != 1) {
        m_ryn586Written.set(address);
        if (address == 0x60) {
            if (value == 1) {
                Arm(Rule::kRyn586, CaptureLayout::kWordsAB);
            } else if (value == 2) {
                Arm(Rule::kRyn586, CaptureLayout::kWordsCD);
            } else {
                Disarm(Rule::kRyn586);
            }
        }
        return;
    }
    if ((value & 0x0008) != 0) {
        for (Earned& bit : m_ryn586Bits) {
            bit = Earned{};
        }
        m_ryn586Lock = Earned{};
        m_ryn586Request = -1;
        m_ryn586Written.reset();
        m_registers[kStatusRegister] = 0;
        Disarm(Rule::kRyn586);
    }
    const auto written = [&](uint32_t first, uint32_t last) {
        for (uint32_t a = first; a <= last; ++a) {
            if (!m_ryn586Written.test(a)) {
                return false;
            }
        }
        return true;
    };
    if (value == 0x1850) {
        for (uint32_t bit = 0; bit < 4; ++bit) {
            m_ryn586Bits[bit] = Earned{};
        }
        m_ryn586Lock = Earned{};
        m_registers[kStatusRegister] &= static_cast<uint16_t>(~0x000F);
        for (uint32_t a = 0x10; a <= 0x27; ++a) {
            m_ryn586Written.reset(a);
        }
    }
    if ((value & 0x0050) == 0x0050) {
        for (uint32_t a = 0x30; a <= 0x49; ++a) {
            m_ryn586Written.reset(a);
        }
    }
    const uint16_t status = m_registers[kStatusRegister];
    const bool adcWords = written(0x30, 0x39) && written(0x40, 0x49);
    const uint32_t never = kNeverLocks;
    const Ryn586Timing& timing = m_ryn586Timing;
    if ((value & 0x0001) != 0) {
        Ryn586Start(0, written(0x10, 0x27), timing.stepPolls);
    }
    if ((value & 0x0100) != 0) {
        const uint16_t request = m_registers[0x2A];
        const bool valid = (request & 0x1F) == 0x0E && (request >> 5) <= 12;
        m_ryn586Request = valid ? request >> 5 : -1;
        Ryn586Start(1, valid, timing.stepPolls);
        if (m_ryn586Request == 12) {
            m_ryn586Lock.started = true;
            m_ryn586Lock.ready = (status & 0x0001) != 0;
            m_ryn586Lock.pollsLeft =
                (m_lockFaults & kLockFaultClockChip) != 0 ? never : timing.clockChipPolls;
        }
    }
    if ((value & 0x0002) != 0) {
        Ryn586Start(2, adcWords, timing.stepPolls);
    }
    if ((value & 0x0004) != 0) {
        Ryn586Start(3, (status & 0x0004) != 0, timing.stepPolls);
    }
    if ((value & 0x0200) != 0) {
        Ryn586Start(4, (status & 0x0008) != 0,
                    (m_lockFaults & kLockFaultDcmAB) != 0 ? never : timing.dcmABPolls);
    }
    if ((value & 0x0400) != 0) {
        Ryn586Start(5, (status & 0x0008) != 0,
                    (m_lockFaults & kLockFaultDcmCD) != 0 ? never : timing.dcmCDPolls);
    }
}

void Module::Ryn586Start(uint32_t bit, bool ready, uint32_t polls) {
    m_ryn586Bits[bit] = Earned{true, ready, polls};
    m_registers[kStatusRegister] &= static_cast<uint16_t>(~(1u << bit));
}

// One status read of an earned bit: true once it shows.
bool Module::Poll(Earned& earned) {
    if (!earned.started || !earned.ready || earned.pollsLeft == kNeverLocks) {
        return false;
    }
    if (earned.pollsLeft == 0) {
        return true;
    }
    --earned.pollsLeft;
    return false;
}

uint16_t Module::Ryn586Status() {
    uint16_t status = m_registers[kStatusRegister];
    for (uint32_t bit = 0; bit < 6; ++bit) {
        if (Poll(m_ryn586Bits[bit])) {
            status |= static_cast<uint16_t>(1u << bit);
        }
    }
    m_registers[kStatusRegister] = status;
    return status;
}

// Requests 0 to 11 read back two clock words (registers 0x10 + 2i and 0x10 + 2i + 1); request 12
// (0x018E) reads the lock status, bit 10.
uint32_t Module::Ryn586Register2Answer() {
    constexpr int32_t kLockRequest = 12;
    constexpr uint16_t kLockedBit = 0x0400;
    const int32_t request = m_ryn586Request;
    if (request < kLockRequest) {
        const auto low = m_registers[0x10 + 2 * request];
        const auto high = m_registers[0x10 + 2 * request + 1];
        const uint32_t words = static_cast<uint32_t>(high) << 16 | low;
        return (m_lockFaults & kLockFaultReadBack) != 0 ? words ^ 1u : words;
    }
    auto status = static_cast<uint16_t>(m_registers[2] & ~kLockedBit);
    if (Poll(m_ryn586Lock)) {
        status |= kLockedBit;
    }
    return 0x0002u << 16 | status;
}

}  // namespace rynsim::detail
