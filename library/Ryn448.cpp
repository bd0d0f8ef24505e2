// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn448: a two-channel DAC whose chip and pattern memory sit behind a small command interface in
// the module's FPGA, clocked by the shared sampling clock.
#include <cstddef>
#include <cstdint>

#include "IFRyn448.h"
#include "OpenModule.h"
#include "RynErrorCodes.h"
#include "RynModel.h"
#include "SamplingClock.h"

namespace {

constexpr const char* kRynSourceFile = "Ryn448.cpp";

// The DAC command interface.
constexpr uint32_t kRegCommand = 0x900;  // written last: starts the command
constexpr uint32_t kRegAddress = 0x901;
constexpr uint32_t kRegData0 = 0x902;
constexpr uint32_t kRegData1 = 0x903;
constexpr uint32_t kRegData2 = 0x904;
constexpr uint32_t kRegData3 = 0x905;
// These two sit outside the command interface: SetControl and EnableOutput write them directly.
constexpr uint32_t kRegControl = 0x000;
constexpr uint32_t kRegOutput = 0x009;

constexpr uint32_t kOutputOn = 0x0010;
// Most points LoadMemory accepts; a larger count raises kErrBurstSize before anything is sent.
constexpr uint32_t kMaxPoints = 2048;

// One command: Send writes the address and data registers, then the code. Codes 6 and up carry all
// four data words; lower codes carry only data0 and data1.
struct DacCommand {
    uint16_t code;
    uint16_t address;
    uint16_t data0;
    uint16_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
};

// clang-format off
// Default output ("direct data").
constexpr DacCommand kDefaultSetup[] = {
    // code  address  data0
    {1,      0x1B2,   0x0000},
    {1,      0x1C0,   0x0000},
    {1,      0x1C1,   0x00D0},
    {1,      0x1C3,   0x0180},
    {1,      0x1C4,   0x0082},
    {5,      0x00,    0x0000},
    {5,      0x10,    0x0002},
    {5,      0x20,    0x0002},
    {5,      0x11,    0x0044},
    {5,      0x21,    0x0044},
};

// Pattern memory load: before the channels are loaded ...
constexpr DacCommand kMemoryLoadPrologue[] = {
    // code  address  data0
    {1,      0x1B2,   0x0000},
    {1,      0x1C0,   0x0000},
    {1,      0x1C1,   0x0000},
    {1,      0x1C3,   0x07E0},
    {1,      0x1C4,   0x0081},
    {5,      0x10,    0x0000},
    {5,      0x20,    0x0000},
};
// ... and after them, before the final length words.
constexpr DacCommand kMemoryLoadEpilogue[] = {
    // code  address  data0
    {5,      0x10,    0x0001},
    {5,      0x20,    0x0001},
    {5,      0x10,    0x0001},
    {5,      0x20,    0x0001},
    {5,      0x00,    0x0010},
    {5,      0x11,    0x0033},
    {5,      0x21,    0x0033},
};
// clang-format on

// The two channels of the memory: channel 1 takes the even values of each point, channel 2 the
// odd ones.
struct DacChannel {
    uint16_t patternAddress;
    uint16_t lengthAddress;
    // Offset of the channel's first value within each point's eight.
    uint32_t firstValue;
};
constexpr DacChannel kChannel1{0x13, 0x12, 0};
constexpr DacChannel kChannel2{0x23, 0x22, 1};

// Channel loads in the order the memory expects them: (channel, select bit).
struct ChannelLoad {
    const DacChannel& channel;
    uint32_t select;
};
// Every channel is loaded twice, once per select bit, so its pattern is sent twice in all.
constexpr ChannelLoad kChannelLoads[] = {
    {kChannel2, 0},
    {kChannel1, 0},
    {kChannel2, 1},
    {kChannel1, 1},
};
// The length words that close the load, all with the flag d clear.
constexpr ChannelLoad kClosingLengths[] = {
    {kChannel1, 0},
    {kChannel1, 1},
    {kChannel2, 0},
    {kChannel2, 1},
};

// A point's values interleave the channels: channel 1 at 0, 2, 4, 6 and channel 2 at 1, 3, 5, 7.
constexpr uint32_t kValuesPerPoint = 8;

// Packs flag at bit 25, select at bit 23, bit 22 always set and count - 1 at bits 11-21, split low
// half to data0 and high half to data1. Count 2048, select 1, flag 1 gives 0x2FFF800: data0
// 0xF800, data1 0x2FF. A count of 0 would wrap to 0x7FF; LoadMemory rejects it first.
DacCommand LengthCommand(const DacChannel& channel, uint32_t select, uint32_t flag,
                         uint32_t count) {
    const uint32_t v = flag << 25 | select << 23 | 0x400000 | ((count - 1) & 0x7FF) << 11;
    return {5, channel.lengthAddress, static_cast<uint16_t>(v & 0xFFFF),
            static_cast<uint16_t>(v >> 16)};
}

// Point 3 on channel 2 starts at value 25 and takes 25, 27, 29 and 31; code 7 makes Send write all
// four.
DacCommand PatternCommand(const DacChannel& channel, const int16_t* samples, uint32_t point) {
    const int16_t* value = samples + size_t{point} * kValuesPerPoint + channel.firstValue;
    return {7,
            channel.patternAddress,
            static_cast<uint16_t>(value[0]),
            static_cast<uint16_t>(value[2]),
            static_cast<uint16_t>(value[4]),
            static_cast<uint16_t>(value[6])};
}

}  // namespace

class CRyn448 final : public CRynModel<IFRyn448> {
public:
    using CRynModel::CRynModel;

    void ConfigureDac(uint32_t mode, const int16_t* samples, uint32_t count) override;
    uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) override;
    void EnableOutput(bool enable) override;
    void SetControl(bool bit3, bool bit1, bool bit0) override;

private:
    // The address goes in the high half and only the low 16 bits of the value are kept.
    void WriteValue(uint32_t address, uint32_t value) {
        WriteRegister(address << 16 | (value & 0xFFFF));
    }
    void Send(const DacCommand& command);
    template <size_t N>
    void Send(const DacCommand (&commands)[N]) {
        for (const DacCommand& command : commands) {
            Send(command);
        }
    }
    void LoadMemory(const int16_t* samples, uint32_t count);
};

// Any mode but 0 and 1 sends nothing; mode 0 ignores samples and count.
void CRyn448::ConfigureDac(uint32_t mode, const int16_t* samples, uint32_t count) {
    if (mode == 0) {
        Send(kDefaultSetup);
    } else if (mode == 1) {
        LoadMemory(samples, count);
    }
}

// Hands the shared sampling-clock code this object and the module's own clock constant, and
// returns its result.
uint32_t CRyn448::SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) {
    return ::SetSamplingClock(static_cast<IFRyn448&>(*this), kRyn448Clock, frequencyMHz,
                              onBoardClock);
}

void CRyn448::EnableOutput(bool enable) {
    WriteValue(kRegOutput, enable ? kOutputOn : 0u);
}

void CRyn448::SetControl(bool bit3, bool bit1, bool bit0) {
    WriteValue(kRegControl, uint32_t{bit3} << 3 | uint32_t{bit1} << 1 | uint32_t{bit0});
}

// Codes up to 3 keep 10 address bits, others 7: 0x1B2 with code 1 stays 0x1B2. The code is written
// last because that write starts the command, after every operand is in place.
void CRyn448::Send(const DacCommand& command) {
    const bool wideCommand = command.code >= 6;
    const uint32_t addressMask = command.code <= 3 ? 0x3FF : 0x7F;
    WriteValue(kRegAddress, command.address & addressMask);
    if (wideCommand) {
        WriteValue(kRegData3, command.data3);
        WriteValue(kRegData2, command.data2);
        WriteValue(kRegData1, command.data1);
    } else {
        WriteValue(kRegData1, command.data1 & 0xFFF);
    }
    WriteValue(kRegData0, command.data0);
    WriteValue(kRegCommand, command.code);
}

// samples must hold count * 8 values. Each channel load sends point 0, then its length with flag
// 1, then the other points; the epilogue and the flag-0 lengths close the load.
void CRyn448::LoadMemory(const int16_t* samples, uint32_t count) {
    if (samples == nullptr || count == 0) {
        RYN_RAISE(ryn::kErrBuffer);
    }
    if (count > kMaxPoints) {
        RYN_RAISE(ryn::kErrBurstSize);
    }
    Send(kMemoryLoadPrologue);
    for (const ChannelLoad& load : kChannelLoads) {
        Send(PatternCommand(load.channel, samples, 0));
        Send(LengthCommand(load.channel, load.select, 1, count));
        for (uint32_t point = 1; point < count; ++point) {
            Send(PatternCommand(load.channel, samples, point));
        }
    }
    Send(kMemoryLoadEpilogue);
    for (const ChannelLoad& load : kClosingLengths) {
        Send(LengthCommand(load.channel, load.select, 0, count));
    }
}

extern "C" RYN_API IFRyn448* Ryn448Open(uint32_t index) {
    return OpenModule<CRyn448, IFRyn448>(index);
}
