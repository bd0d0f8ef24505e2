// What each module model does with the registers its library class writes: when a capture is
// armed and how its data is laid out, the Ryn427 memory, and the Ryn586 sequencing and clock-chip
// protocol. A module fitted as kAny follows every rule at once; the register sequences of the
// models do not collide.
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
void Module::ControlRegisterRules(uint32_t address, uint16_t value) {
    struct ArmSequence {
        Model model;
        Rule rule;
        uint16_t enable;
        ArmStage& stage;
    };
    ArmSequence sequences[] = {{Model::kRyn455, Rule::kRyn455, kRyn455Enable, m_ryn455Stage},
                               {Model::kRyn412, Rule::kRyn412, kRyn412Enable, m_ryn412Stage}};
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
                Arm(sequence.rule, LayoutOfSelection(value));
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
                Arm(Rule::kRyn427, CaptureLayout::kPlayback);
            } else if (value == 4) {
                Disarm(Rule::kRyn427);
            }
            break;
        case 0xB:
            m_lowHalf = value;
            break;
        case 0xC:
            m_memory[m_writeWord++] = static_cast<uint32_t>(value) << 16 | m_lowHalf;
            break;
        default:
            break;
    }
}

// Ryn479: StartAcquisition takes register 0 from 6 to 0, which arms the capture; StopAcquisition
// writes 6 again, which stops it and leaves the words already in the output FIFO on the command
// port. Channel I alone comes as bytes; both channels (ADC word 0 bit 4, channel I only off) or
// the ADC test mode (word 6 bit 0) come as byte pairs I, Q.
void Module::Ryn479Rules(uint32_t address, uint16_t value, std::deque<uint8_t>& outbox) {
    if (!Serves(Model::kRyn479)) {
        return;
    }
    if (address == 0x80B) {
        m_ryn479AdcAddress = value;
    } else if (address == 0x80C) {
        m_ryn479Adc[m_ryn479AdcAddress & 7] = value;
    } else if (address == 0) {
        if (value == 0 && m_registers[0] == 6) {
            Arm(Rule::kRyn479, Ryn479Layout());
        } else if (value != 0 && m_stream.rule == Rule::kRyn479) {
            const std::vector<uint8_t> left =
                CaptureBytes(m_stream.layout, m_signal, m_stream.offset, 4 * m_leftoverWords);
            outbox.insert(outbox.end(), left.begin(), left.end());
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
// locked (0x0200 -> bit 4, 0x0400 -> bit 5). 0x1850 starts a new sequence (bits 0-3 clear), the
// reset pulse 0x0008 clears everything. Register 1 := 0x0100 also latches the clock-chip request
// of register 0x2A ((i << 5) | 0x0E), which register 2 then answers. Register 0x60 selects the
// pair whose words the comport delivers: 1 AB, 2 CD.
void Module::Ryn586Rules(uint32_t address, uint16_t value) {
    if (!Serves(Model::kRyn586)) {
        return;
    }
    if (address == 1) {
        uint16_t status = m_registers[3];
        if ((value & 0x0008) != 0) {
            status = static_cast<uint16_t>(status & ~0x003F);
            m_ryn586Request = -1;
            Disarm(Rule::kRyn586);
        }
        if (value == 0x1850) {
            status = static_cast<uint16_t>(status & ~0x000F);
        }
        struct Step {
            uint16_t start;
            uint16_t done;
            uint32_t fault;
        };
        constexpr Step kSteps[] = {{0x0001, 0x0001, 0},
                                   {0x0100, 0x0002, 0},
                                   {0x0002, 0x0004, 0},
                                   {0x0004, 0x0008, 0},
                                   {0x0200, 0x0010, kLockFaultDcmAB},
                                   {0x0400, 0x0020, kLockFaultDcmCD}};
        for (const Step& step : kSteps) {
            if ((value & step.start) != 0 && (m_lockFaults & step.fault) == 0) {
                status |= step.done;
            }
        }
        if ((value & 0x0100) != 0) {
            const uint16_t request = m_registers[0x2A];
            m_ryn586Request = (request & 0x1F) == 0x0E ? request >> 5 : -1;
        }
        m_registers[3] = status;
    } else if (address == 0x60) {
        if (value == 1) {
            Arm(Rule::kRyn586, CaptureLayout::kWordsAB);
        } else if (value == 2) {
            Arm(Rule::kRyn586, CaptureLayout::kWordsCD);
        } else {
            Disarm(Rule::kRyn586);
        }
    }
}

// Requests 0 to 11 read back two clock words (registers 0x10 + 2i and 0x10 + 2i + 1); request 12
// (0x018E) reads the lock status, bit 10.
uint32_t Module::Ryn586Register2Answer() const {
    constexpr int32_t kLockRequest = 12;
    constexpr uint16_t kLockedBit = 0x0400;
    const int32_t request = m_ryn586Request;
    if (request < kLockRequest) {
        const auto low = m_registers[0x10 + 2 * request];
        const auto high = m_registers[0x10 + 2 * request + 1];
        const uint32_t words = static_cast<uint32_t>(high) << 16 | low;
        return (m_lockFaults & kLockFaultReadBack) != 0 ? words ^ 1u : words;
    }
    uint16_t status = m_registers[2];
    if (request == kLockRequest) {
        status = static_cast<uint16_t>(status & ~kLockedBit);
        if ((m_lockFaults & kLockFaultClockChip) == 0) {
            status |= kLockedBit;
        }
    }
    return 0x0002u << 16 | status;
}

}  // namespace rynsim::detail
