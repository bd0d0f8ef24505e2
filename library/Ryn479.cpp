// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn479: one I/Q ADC set up through an 8-word serial register file, clocked by the shared sampling
// clock, whose captures the host reads over the comport or the QLK link.
#include <array>
#include <cstdint>

#include "IFRyn479.h"
#include "OpenModule.h"
#include "RynBoard.h"
#include "RynErrorCodes.h"
#include "RynModel.h"
#include "SamplingClock.h"
#include "Thread.h"

namespace {

constexpr const char* kRynSourceFile = "Ryn479.cpp";

constexpr uint32_t kRegControl = 0x00;
constexpr uint32_t kRegPulse = 0x33;
constexpr uint32_t kRegClockReady = 0x34;
constexpr uint32_t kRegCaptureMode = 0x42;
constexpr uint32_t kRegLinkMode = 0x43;
// The ADC's serial register file: an index, then the value for it.
constexpr uint32_t kRegAdcIndex = 0x80B;
constexpr uint32_t kRegAdcValue = 0x80C;

constexpr uint32_t kAdcIndexEnable = 5;
constexpr uint32_t kAdcPauseMs = 10;

// Captures longer than this many bytes give the module time before their counters start.
constexpr uint32_t kLongCaptureBytes = 0x100000;
constexpr uint32_t kLongCaptureSettleMs = 500;

using AdcValues = std::array<uint32_t, 8>;

uint32_t FrequencyBand(uint32_t frequencyMHz) {
    if (frequencyMHz > 500) {
        return 3;
    }
    if (frequencyMHz >= 250) {
        return 2;
    }
    return frequencyMHz >= 125 ? 1 : 0;
}

AdcValues ComputeAdcValues(uint32_t frequencyMHz, const Ryn479AdcSettings& settings) {
    const auto gain = static_cast<uint32_t>(settings.analogGain);
    const auto offset = static_cast<uint32_t>(settings.offsetCompensation);
    const auto drda = static_cast<uint32_t>(settings.drda);
    return {
        0x4C8Cu | (settings.channelIOnly != 0 ? 0x20u : 0x30u) | FrequencyBand(frequencyMHz) << 12,
        gain | gain << 8,
        offset | offset << 8,
        0,
        0x841B,
        0,
        2u | (settings.testMode != 0 ? 1u : 0u),
        0x04C0u | drda << 3 | drda,
    };
}

// What the module is set to until ConfigureAdc is called.
constexpr uint32_t kDefaultFrequencyMHz = 600;
constexpr Ryn479AdcSettings kDefaultAdcSettings{1, 128, 0, 0, 7};

struct Reg {
    uint32_t address;
    uint32_t value;
};

// A byte count capture counts 32-bit words in two counters: registers 0x0E to 0x11 with control
// register 0x12, and 0x13 to 0x16 with control register 0x17.
constexpr uint32_t kCountLow = 0x10000;   // stands for (bytes >> 2) & 0xFFFF
constexpr uint32_t kCountHigh = 0x20000;  // stands for bytes >> 18
// clang-format off
// Armed before the control register lets the capture run ...
constexpr Reg kArmCounters[] = {
    {0x0E, 0}, {0x0F, 0}, {0x10, kCountLow}, {0x11, kCountHigh},
    {0x13, 0}, {0x14, 0}, {0x15, kCountLow}, {0x16, kCountHigh},
    {0x17, 3}, {0x17, 2}, {0x17, 0},
    {0x12, 3}, {0x12, 2}, {0x12, 0},
};
// ... and started once it runs.
constexpr Reg kStartCounters[] = {
    {0x12, 5}, {0x12, 4}, {0x12, 0},
    {0x17, 5}, {0x17, 4}, {0x17, 0},
};
// clang-format on

// Registers read back by ReadRegisterSetA and ReadRegisterSetB, in the order of their answers.
constexpr uint32_t kRegisterSetA[] = {0x20, 0x21, 0x28, 0x29};
constexpr uint32_t kRegisterSetB[] = {0x22, 0x23, 0x24, 0x25, 0x2A, 0x2B, 0x2C, 0x2D};

}  // namespace

class CRyn479 final : public CRynModel<IFRyn479> {
public:
    CRyn479(IRynBoard* board, const RynBoardInfo& info) : CRynModel(board), m_boardInfo(info) {}
    CRyn479(IRynUsbBoard* board, const RynBoardInfo& info) : CRynModel(board), m_boardInfo(info) {}

    void SetControl(bool bit0, bool bit1, bool bit2) override;
    void ConfigureAdc(const uint32_t* samplingFrequencyMHz,
                      const Ryn479AdcSettings* settings) override;
    uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) override;
    void StartAcquisition(uint32_t bytes, bool useBytes) override;
    void StopAcquisition(uint32_t link) override;
    void PulseRegister33() override;
    void SetRegister34(uint16_t value) override;
    void SetRegister43(uint32_t mode) override;
    bool IsRegister0Set() override;
    void ReadRegisterSetA(uint32_t out[4]) override;
    void ReadRegisterSetB(uint32_t out[8]) override;

private:
    void WriteValue(uint32_t address, uint32_t value) {
        WriteRegister(address << 16 | (value & 0xFFFF));
    }
    uint32_t ReadValue(uint32_t address) { return ReadRegister(address << 16); }

    AdcValues m_adc = ComputeAdcValues(kDefaultFrequencyMHz, kDefaultAdcSettings);
    // As RynGetBoardInfo filled it when the object was opened; only the carrier type is read.
    const RynBoardInfo m_boardInfo;
};

void CRyn479::SetControl(bool bit0, bool bit1, bool bit2) {
    WriteValue(kRegControl, uint32_t{bit0} | uint32_t{bit1} << 1 | uint32_t{bit2} << 2);
}

void CRyn479::ConfigureAdc(const uint32_t* samplingFrequencyMHz,
                           const Ryn479AdcSettings* settings) {
    if (samplingFrequencyMHz == nullptr || settings == nullptr) {
        RYN_RAISE(ryn::kErrBuffer);
    }
    m_adc = ComputeAdcValues(*samplingFrequencyMHz, *settings);
    WriteValue(kRegAdcIndex, kAdcIndexEnable);
    WriteValue(kRegAdcValue, 1);
    ryn::platform::SleepMs(kAdcPauseMs);
    for (uint32_t i = 0; i < m_adc.size(); ++i) {
        WriteValue(kRegAdcIndex, i);
        WriteValue(kRegAdcValue, m_adc[i]);
        ryn::platform::SleepMs(kAdcPauseMs);
    }
}

uint32_t CRyn479::SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) {
    const uint32_t result =
        ::SetSamplingClock(static_cast<IFRyn479&>(*this), kRyn479Clock, frequencyMHz, onBoardClock);
    SetRegister34(1);
    return result;
}

void CRyn479::StartAcquisition(uint32_t bytes, bool useBytes) {
    const auto sendCounters = [&](const auto& writes) {
        for (const Reg& write : writes) {
            uint32_t value = write.value;
            if (value == kCountLow) {
                value = (bytes >> 2) & 0xFFFF;
            } else if (value == kCountHigh) {
                value = bytes >> 18;
            }
            WriteValue(write.address, value);
        }
    };
    SetControl(false, true, true);
    WriteValue(kRegCaptureMode, 0x0202);
    if (useBytes) {
        sendCounters(kArmCounters);
    }
    SetControl(false, false, false);
    if (useBytes) {
        if (bytes > kLongCaptureBytes) {
            ryn::platform::SleepMs(kLongCaptureSettleMs);
        }
        sendCounters(kStartCounters);
    }
}

void CRyn479::StopAcquisition(uint32_t link) {
    SetControl(false, true, true);
    if (link == kRynLinkComport && m_boardInfo.nType != kRynCarrierUsb) {
        DrainComport();
    }
}

void CRyn479::PulseRegister33() {
    WriteValue(kRegPulse, 1);
    WriteValue(kRegPulse, 0);
}

void CRyn479::SetRegister34(uint16_t value) {
    WriteValue(kRegClockReady, value);
}

void CRyn479::SetRegister43(uint32_t mode) {
    WriteValue(kRegLinkMode, mode >= 1 && mode <= 3 ? mode : 0);
}

bool CRyn479::IsRegister0Set() {
    return ReadValue(kRegControl) != 0;
}

void CRyn479::ReadRegisterSetA(uint32_t out[4]) {
    if (out == nullptr) {
        RYN_RAISE(ryn::kErrBuffer);
    }
    for (const uint32_t address : kRegisterSetA) {
        *out++ = ReadValue(address);
    }
}

void CRyn479::ReadRegisterSetB(uint32_t out[8]) {
    if (out == nullptr) {
        RYN_RAISE(ryn::kErrBuffer);
    }
    for (const uint32_t address : kRegisterSetB) {
        *out++ = ReadValue(address);
    }
}

extern "C" RYN_API IFRyn479* Ryn479Open(uint32_t index) {
    const FoundBoard board = FindBoard(index);
    // Zeroed first: when RynDrv is not started (or knows no board with this index, as for a board
    // of the USB carrier) nothing fills it.
    RynBoardInfo info{};
    RynGetBoardInfo(index, &info);
    if (board.pci != nullptr) {
        return new CRyn479(board.pci, info);
    }
    return new CRyn479(board.usb, info);
}
