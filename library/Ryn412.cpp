// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn412: two ADCs and two DACs clocked by an AD9510 or a CDCM7005 clock chip. The object keeps
// the module's register image, rebuilds it from the caller's settings and sends it word by word.
// Nothing is read back from the module.
#include <array>
#include <cstdint>

#include "IFRyn412.h"
#include "OpenModule.h"
#include "RegisterWord.h"
#include "RynModel.h"

namespace {

constexpr const char* kRynSourceFile = "Ryn412.cpp";
// The line that callers have always found in the record of a clock-chip error.
constexpr uint32_t kClockChipErrorLine = 211;

constexpr uint32_t kControlRegister = 0x1C;
constexpr uint32_t kAcquisitionEnable = 0x0008;
constexpr uint32_t kAcquisitionReset = 0x0040;

constexpr Ryn412Levels kDefaultLevels{0, 4095, 0, 4095};
constexpr Ryn412Dividers kDefaultDividers{2, 1};

// What the AD9510 is set to for the fitted VCXO.
struct VcxoPreset {
    uint32_t x0, x1, x2, x3;
};
constexpr VcxoPreset kVcxo100MHz{0, 5, 1, 2};
constexpr VcxoPreset kVcxo245MHz{0, 1536, 500, 4};

// Output dividers of the CDCM7005 (ADC, DAC) and its fixed reference and feedback settings.
struct DividerSet {
    uint32_t d0, d1, m, n, p;
};

constexpr std::array<RegisterWord, 6> AdcWords(uint32_t testMode) {
    const uint32_t test = (testMode & 3) << 9;
    return {{
        {0x2, 0x0002},
        {0x3, test},
        {0x4, 0x0000},
        {0x5, 0x0002},
        {0x6, test},
        {0x7, 0x0000},
    }};
}

constexpr std::array<RegisterWord, 8> DacWords(const Ryn412Levels& levels) {
    const auto oA = static_cast<uint32_t>(levels.offsetA);
    const auto gA = static_cast<uint32_t>(levels.gainA);
    const auto oB = static_cast<uint32_t>(levels.offsetB);
    const auto gB = static_cast<uint32_t>(levels.gainB);
    return {{
        {0x8, 0x0030},
        {0x9, 0x0000},
        {0xA, 0x0000},
        {0xB, 0x0000},
        {0xC, 0x0001},
        {0xD, (oA & 0xFF) | (gA & 0xFF) << 8},
        // Bits 13-15 carry the top of offset A and bits 5-7 of offset B together: the module has
        // always been sent the two ORed.
        {0xE, ((gA >> 8) & 0xF) | (oB & 0xFF) << 8 | (oA & 0x700) << 5},
        {0xF, (gB & 0xFFF) | (oB & 0x700) << 5},
    }};
}

constexpr std::array<RegisterWord, 26> Ad9510Words(const VcxoPreset& v) {
    return {{
        {0x30, 0x0010},      {0x31, 0x0000}, {0x32, (v.x0 & 0x3F) | (v.x1 & 0x1F00)},
        {0x33, v.x1 & 0xFF}, {0x34, 0x0047}, {0x35, (v.x3 & 7) << 2 | (v.x2 & 0xFF)},
        {0x36, 0x0000},      {0x37, 0x0000}, {0x38, 0x0000},
        {0x39, 0x0000},      {0x3A, 0x0000}, {0x3B, 0x0808},
        {0x3C, 0x0808},      {0x3D, 0x0203}, {0x3E, 0x0303},
        {0x3F, 0x0200},      {0x40, 0x0011}, {0x41, 0x0011},
        {0x42, 0x0033},      {0x43, 0x0033}, {0x44, 0x0011},
        {0x45, 0x0000},      {0x46, 0x0011}, {0x47, 0x0011},
        {0x48, 0x0000},      {0x49, 0x0100},
    }};
}

constexpr std::array<RegisterWord, 7> Cdcm7005Words(const DividerSet& d) {
    return {{
        {0x10, (d.m & 0xF) << 12 | (d.n & 0x3FF) << 2},
        {0x11, (d.m >> 4) & 0xFF},
        {0x12, 0x007C},
        {0x13, 0x0000},
        {0x14, 0x0070 | (d.d0 & 7) << 13 | (d.p & 7) << 10},
        {0x15, 0xD000 | (d.d1 & 7) << 9 | (d.d1 & 7) << 6 | (d.d1 & 7) << 3 | (d.d0 & 7)},
        {0x16, 0x003C},
    }};
}

constexpr DividerSet DividersOf(const Ryn412Dividers& dividers) {
    return {static_cast<uint32_t>(dividers.adcDivider), static_cast<uint32_t>(dividers.dacDivider),
            2047, 499, 4};
}

static_assert(Ad9510Words(kVcxo100MHz)[5].data == 0x0009);
static_assert(Ad9510Words(kVcxo245MHz)[2].data == 0x0600);
static_assert(Cdcm7005Words(DividersOf(kDefaultDividers))[0].data == 0xF7CC);

constexpr RegisterWord kControlWord1D{0x1D, 0x000F};

// Register 0x1C from the caller's record, acquisition enable (bit 3) left to the operation. Of
// each 8-bit flag only bit 0 counts.
uint32_t ControlBits(const Ryn412Control* control) {
    if (control == nullptr) {
        return 3u << 8;
    }
    return (control->reserved0 & 1u) | (control->externalClock & 1u) << 1 |
           (control->dataFormat & 1u) << 2 | (control->triggerInverting & 1u) << 4 |
           (control->externalTrigger & 1u) << 5 |
           (static_cast<uint32_t>(control->channelSelection) & 3) << 8;
}

// The module's registers as the object last computed them. The clock part holds the AD9510 words,
// or the CDCM7005 words in its first seven places.
struct RegisterImage {
    std::array<RegisterWord, 6> adc;
    std::array<RegisterWord, 8> dac;
    std::array<RegisterWord, 26> clock;
    RegisterWord control1D;
};

class CRyn412 final : public CRynModel<IFRyn412> {
public:
    explicit CRyn412(IRynBoard* board) : CRynModel(board) { SetDefaultImage(); }
    explicit CRyn412(IRynUsbBoard* board) : CRynModel(board) { SetDefaultImage(); }

    void ResetDevices(uint32_t clockChip) override {
        const uint32_t chipReset = (7u << (clockChip & 31)) & 0xFF9F;
        const RegisterWord words[] = {{0, 0x0000}, {0, 0x0060 | chipReset}, {0, 0x0000}};
        WriteRegisterWords(*this, words);
    }

    void ConfigureConverters(uint32_t testMode, const Ryn412Levels* levels, uint32_t clockChip,
                             const Ryn412Dividers* dividers, uint32_t vcxo) override {
        m_image.adc = AdcWords(testMode);
        m_image.dac = DacWords(levels != nullptr ? *levels : kDefaultLevels);
        size_t clockWords = 0;
        if (clockChip == kRyn412ClockChipAd9510) {
            m_image.clock = Ad9510Words(vcxo == 0 ? kVcxo100MHz : kVcxo245MHz);
            clockWords = m_image.clock.size();
        } else if (clockChip == kRyn412ClockChipCdcm7005) {
            clockWords = StoreCdcm7005Words(dividers != nullptr ? *dividers : kDefaultDividers);
        } else {
            RaiseRynError(ryn::kErrClockRegister, kRynSourceFile, kClockChipErrorLine);
        }
        m_image.control1D = kControlWord1D;

        WriteRegisterWords(*this, m_image.adc);
        WriteRegisterWords(*this, m_image.dac);
        WriteRegisterWords(*this, std::span(m_image.clock).first(clockWords));
        WriteRegister(m_image.control1D.Command());
    }

    void SetControl(const Ryn412Control* control) override {
        WriteRegister(
            RegisterWord(kControlRegister, ControlBits(control) | kAcquisitionEnable).Command());
    }

    void StartAcquisition(const Ryn412Control* control) override {
        const uint32_t bits = ControlBits(control);
        const RegisterWord words[] = {
            {kControlRegister, bits},
            {0, kAcquisitionReset},
            {0, 0x0000},
            {kControlRegister, bits | kAcquisitionEnable},
        };
        WriteRegisterWords(*this, words);
    }

private:
    void SetDefaultImage() {
        m_image.adc = AdcWords(0);
        m_image.dac = DacWords(kDefaultLevels);
        StoreCdcm7005Words(kDefaultDividers);
        m_image.control1D = kControlWord1D;
    }

    // The places after the seventh keep whatever an earlier AD9510 configuration left there.
    size_t StoreCdcm7005Words(const Ryn412Dividers& dividers) {
        const auto words = Cdcm7005Words(DividersOf(dividers));
        std::copy(words.begin(), words.end(), m_image.clock.begin());
        return words.size();
    }

    RegisterImage m_image;
};

}  // namespace

extern "C" RYN_API IFRyn412* Ryn412Open(uint32_t index) {
    return OpenModule<CRyn412, IFRyn412>(index);
}
