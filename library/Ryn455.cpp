// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn455: four ADCs in two pairs (AB and CD) clocked by an AD9510 fed from one of two VCXOs. The
// object keeps the module's register image, rebuilds it from the caller's settings and sends it
// word by word. Nothing is read back from the module.
#include <array>
#include <cstdint>

#include "IFRyn455.h"
#include "OpenModule.h"
#include "RegisterWord.h"
#include "RynModel.h"

namespace {

constexpr const char* kRynSourceFile = "Ryn455.cpp";

constexpr uint32_t kControlRegister = 0x1C;
constexpr uint32_t kAcquisitionEnable = 0x0024;  // one bit per pair
constexpr uint32_t kAcquisitionReset = 0x00C0;
constexpr uint32_t kByteCountLow = 0x10;
constexpr uint32_t kByteCountHigh = 0x11;
constexpr uint32_t kByteCountLatch = 0x8000;

// What the AD9510 is set to for the fitted VCXO.
struct VcxoPreset {
    uint32_t x0, x1, x2, x3;
};
constexpr VcxoPreset kVcxo100MHz{0, 5, 1, 2};
constexpr VcxoPreset kVcxo245MHz{0, 1536, 500, 4};

// The AD9510 output settings that depend on the clock divider and the VCXO.
struct OutputFields {
    uint32_t L;  // divider low and high cycles
    uint32_t E;  // set with the 100 MHz VCXO
};

constexpr OutputFields OutputFieldsOf(uint32_t clockDivider, uint32_t vcxo) {
    uint32_t lo = 0;
    uint32_t hi = 0;
    if (clockDivider > 2) {
        lo = (clockDivider - 2) >> 1;
        hi = lo + (clockDivider & 1);
    }
    return {(lo & 0xF) | ((hi << 4) & 0xF0), vcxo == kRyn455Vcxo100MHz ? 0x8000u : 0u};
}

static_assert(OutputFieldsOf(1, 1).L == 0x00 && OutputFieldsOf(2, 1).L == 0x00);
static_assert(OutputFieldsOf(3, 1).L == 0x10 && OutputFieldsOf(4, 1).L == 0x11);
static_assert(OutputFieldsOf(7, 1).L == 0x32);

constexpr std::array<RegisterWord, 12> AdcWords(uint32_t testMode) {
    const uint32_t test = (testMode & 3) << 9;
    return {{
        {0x2, 0x0000},
        {0x3, test},
        {0x4, 0x0000},
        {0x5, 0x0000},
        {0x6, test},
        {0x7, 0x0000},
        {0x8, 0x0000},
        {0x9, test},
        {0xA, 0x0000},
        {0xB, 0x0000},
        {0xC, test},
        {0xD, 0x0000},
    }};
}

constexpr std::array<RegisterWord, 26> Ad9510Words(const VcxoPreset& x, const OutputFields& f) {
    return {{
        {0x30, 0x0010},      {0x31, 0x0000},       {0x32, (x.x0 & 0x3F) | (x.x1 & 0x1F00)},
        {0x33, x.x1 & 0xFF}, {0x34, 0x0047},       {0x35, (x.x3 & 7) << 2 | (x.x2 & 0x3F00)},
        {0x36, x.x2 & 0xFF}, {0x37, 0x0000},       {0x38, 0x0000},
        {0x39, 0x0000},      {0x3A, 0x0000},       {0x3B, 0x0808},
        {0x3C, 0x0808},      {0x3D, 0x0201},       {0x3E, 0x0103},
        {0x3F, 0x0200},      {0x40, f.E | f.L},    {0x41, f.E | f.L},
        {0x42, f.E | f.L},   {0x43, f.E | f.L},    {0x44, f.E},
        {0x45, f.E},         {0x46, f.E | 0x0011}, {0x47, f.E | 0x0011},
        {0x48, 0x0025},      {0x49, 0x0100},
    }};
}

static_assert(Ad9510Words(kVcxo100MHz, {})[5].data == 0x0008);
static_assert(Ad9510Words(kVcxo245MHz, {})[5].data == 0x0110);

constexpr RegisterWord kControlWord1D{0x1D, 0x000B};

// Words that follow the image: the clock chip's last two registers once more, then register 0x1D
// twice.
constexpr RegisterWord kClockChipUpdate[] = {
    {0x48, 0x0021},
    {0x49, 0x0100},
    kControlWord1D,
    kControlWord1D,
};

// Register 0x1C from the caller's record, the two enable bits (2 and 5) left to the operation.
// Of each 8-bit flag only bit 0 counts.
uint32_t ControlBits(const Ryn455Control* control) {
    if (control == nullptr) {
        RYN_RAISE(ryn::kErrBuffer);
    }
    return (control->reserved0 & 1u) | (control->externalClock & 1u) << 1 |
           (control->triggerInvertingAB & 1u) << 3 | (control->externalTriggerAB & 1u) << 4 |
           (control->triggerInvertingCD & 1u) << 6 | (control->externalTriggerCD & 1u) << 7 |
           (static_cast<uint32_t>(control->channelSelectionAB) & 3) << 8 |
           (static_cast<uint32_t>(control->channelSelectionCD) & 3) << 10 |
           (control->dataFormatAB & 1u) << 12 | (control->dataFormatCD & 1u) << 13;
}

// The module's registers as the object last computed them.
struct RegisterImage {
    std::array<RegisterWord, 12> adc;
    std::array<RegisterWord, 26> clock;
    RegisterWord control1D;
};

RegisterImage ComputeImage(uint32_t testMode, uint32_t vcxo, uint32_t clockDivider) {
    // Only the two VCXOs the module is built with exist; any value but 0 means the 245.76 MHz one.
    const VcxoPreset& preset = vcxo == kRyn455Vcxo100MHz ? kVcxo100MHz : kVcxo245MHz;
    return {AdcWords(testMode), Ad9510Words(preset, OutputFieldsOf(clockDivider, vcxo)),
            kControlWord1D};
}

class CRyn455 final : public CRynModel<IFRyn455> {
public:
    explicit CRyn455(IRynBoard* board) : CRynModel(board) {}
    explicit CRyn455(IRynUsbBoard* board) : CRynModel(board) {}

    void ResetDevices() override {
        constexpr RegisterWord kWords[] = {{0, 0x0000}, {0, 0x00C7}, {0, 0x0000}};
        WriteRegisterWords(*this, kWords);
    }

    void ConfigureConverters(uint32_t testMode, uint32_t vcxo, uint32_t clockDivider) override {
        m_image = ComputeImage(testMode, vcxo, clockDivider);
        WriteRegisterWords(*this, m_image.adc);
        WriteRegisterWords(*this, m_image.clock);
        WriteRegister(m_image.control1D.Command());
        WriteRegisterWords(*this, kClockChipUpdate);
    }

    void SetControl(const Ryn455Control* control) override {
        WriteRegister(
            RegisterWord(kControlRegister, ControlBits(control) | kAcquisitionEnable).Command());
    }

    // The byte count is latched by the high half written with bit 15 set, then released.
    void StartAcquisition(const Ryn455Control* control, uint32_t bytes) override {
        const uint32_t bits = ControlBits(control);
        const RegisterWord words[] = {
            {kControlRegister, bits},
            {0, kAcquisitionReset},
            {0, 0x0000},
            {kByteCountLow, bytes & 0xFFFF},
            {kByteCountHigh, kByteCountLatch | bytes >> 16},
            {kByteCountHigh, (bytes >> 16) & 0x7FFF},
            {kControlRegister, bits | kAcquisitionEnable},
        };
        WriteRegisterWords(*this, words);
    }

private:
    // Built as for the 245.76 MHz VCXO and no division; nothing is sent until the caller asks.
    RegisterImage m_image = ComputeImage(0, kRyn455Vcxo245MHz, 1);
};

}  // namespace

extern "C" RYN_API IFRyn455* Ryn455Open(uint32_t index) {
    return OpenModule<CRyn455, IFRyn455>(index);
}
