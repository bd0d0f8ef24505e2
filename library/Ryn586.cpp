// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn586: four ADCs in two pairs (AB and CD), each pair with a clock manager that must lock, and
// a clock chip that is programmed, read back and waited for. Register 1 starts the steps of the
// module's configuration sequence and register 3 reports them done.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>

#include "IFRyn586.h"
#include "OpenModule.h"
#include "RegisterWord.h"
#include "RynModel.h"
#include "Thread.h"

namespace {

constexpr const char* kRynSourceFile = "Ryn586.cpp";

constexpr uint32_t kSequenceRegister = 1;
constexpr uint32_t kClockAnswerRegister = 2;
constexpr uint32_t kStatusRegister = 3;
constexpr uint32_t kClockRequestRegister = 0x2A;
constexpr uint32_t kClockRequestData = 0x2B;
constexpr uint32_t kCaptureSelectRegister = 0x60;

// Values of register 1.
constexpr uint32_t kStartClockWords = 0x1850;
constexpr uint32_t kLoadClockChip = 0x0001;
constexpr uint32_t kClockChipRequest = 0x0100;
constexpr uint32_t kStartAdcWords = 0x0050;
constexpr uint32_t kLoadAdcs = 0x0002;
constexpr uint32_t kStartAdcs = 0x0004;
constexpr uint32_t kLockDcmAB = 0x0200;
constexpr uint32_t kLockDcmCD = 0x0400;
constexpr uint32_t kSequenceEnd = 0x00A0;

// Bits of register 3: steps done (0 to 3) and the clock managers locked (4, 5).
constexpr uint32_t kClockChipLoaded = 0;
constexpr uint32_t kClockChipAnswered = 1;
constexpr uint32_t kAdcsLoaded = 2;
constexpr uint32_t kAdcsStarted = 3;
constexpr uint32_t kDcmABLocked = 4;
constexpr uint32_t kDcmCDLocked = 5;

constexpr uint32_t kClockLockRequest = 0x018E;
constexpr uint16_t kClockChipLockedBit = 0x0400;  // register 2
constexpr uint32_t kReadClockAnswer = 0x20020000;

// A lock is asked for this often, a second apart, before it counts as failed.
constexpr int kLockTries = 5;
constexpr uint32_t kLockRetryMs = 1000;
// A step of the sequence normally reports done at the first poll. One that has not after this
// long has failed: without a limit a module that never reports it would hang the caller.
constexpr auto kStepLimit = std::chrono::milliseconds(1000);
// Polls follow each other at once for the first few, then a millisecond apart, which bounds
// their number as well as their time.
constexpr int kStepFastPolls = 16;
constexpr uint32_t kStepPollGapMs = 1;
// The link limit of the clock chip's read-back, the same as that of a register access.
constexpr uint32_t kReadBackTimeoutMs = 1000;

// Code of each output selection in the clock words; any other selection counts as 0.
constexpr uint32_t OutputCode(int32_t outputSelect) {
    constexpr uint32_t kCodes[] = {0x20, 0x40, 0x01, 0x02, 0x03};
    return outputSelect >= 0 && outputSelect < 5 ? kCodes[outputSelect] : kCodes[0];
}

constexpr std::array<RegisterWord, 24> ClockWords(int32_t outputSelect, uint32_t lockBypass) {
    const uint32_t k = OutputCode(outputSelect);
    const uint32_t f = lockBypass & 1;
    return {{
        {0x10, 0x0240}, {0x11, 0x683C},          {0x12, 0x0001}, {0x13, 0x8000 | k << 1},
        {0x14, 0x0002}, {0x15, 0x8300 | k << 1}, {0x16, 0x0003}, {0x17, 0x6800 | k << 1},
        {0x18, 0x0004}, {0x19, 0x8300 | k << 1}, {0x1A, 0x0005}, {0x1B, 0x6800},
        {0x1C, 0x0006}, {0x1D, 0x6800},          {0x1E, 0x0127}, {0x1F, 0x8300 | k << 1},
        {0x20, 0x0178}, {0x21, 0x6800},          {0x22, 0x0049}, {0x23, 0x6805},
        {0x24, 0x07CA}, {0x25, 0x05FC},          {0x26, 0x040B}, {0x27, 0x9000 | f << 9 | f << 8},
    }};
}

static_assert(ClockWords(2, 0)[3].data == 0x8002 && ClockWords(7, 0)[3].data == 0x8040);
static_assert(ClockWords(0, 1)[23].data == 0x9300 && ClockWords(0, 2)[23].data == 0x9000);

// Pair AB at 0x30, pair CD the same block at 0x40.
constexpr std::array<RegisterWord, 20> AdcWords(uint32_t adcMode) {
    const uint32_t m = adcMode & 7;
    return {{
        {0x30, 0x0000}, {0x31, 0x0820}, {0x32, 0x0080}, {0x33, 0x0006}, {0x34, 0x0020},
        {0x35, 0x0000}, {0x36, m},      {0x37, 0x0000}, {0x38, m << 8}, {0x39, 0x0000},
        {0x40, 0x0000}, {0x41, 0x0820}, {0x42, 0x0080}, {0x43, 0x0006}, {0x44, 0x0020},
        {0x45, 0x0000}, {0x46, m},      {0x47, 0x0000}, {0x48, m << 8}, {0x49, 0x0000},
    }};
}

constexpr const char* kStatusTexts[] = {
    "No error",
    "ERROR: CLOCK - Reading back and checking Clock registers",
    "ERROR: CLOCK - Clock Chip is not locked",
    "ERROR: DCM - ADC AB DCM is not locked",
    "ERROR: DCM - ADC CD DCM is not locked",
};
constexpr const char* kUnknownStatus = "ERROR: Unknown";

void StoreLittleEndian(uint32_t value, uint8_t (&bytes)[4]) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t LoadLittleEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Sets a time-out for one exchange and puts the caller's back on every path.
class ScopedTimeout {
public:
    ScopedTimeout(IFRynFPGA& object, uint32_t milliseconds)
        : m_object(object), m_old(object.GetTimeout()) {
        m_object.SetTimeout(milliseconds);
    }
    ~ScopedTimeout() { m_object.SetTimeout(m_old); }
    ScopedTimeout(const ScopedTimeout&) = delete;
    ScopedTimeout& operator=(const ScopedTimeout&) = delete;

private:
    IFRynFPGA& m_object;
    uint32_t m_old;
};

class CRyn586 final : public CRynModel<IFRyn586> {
public:
    explicit CRyn586(IRynBoard* board) : CRynModel(board) {}
    explicit CRyn586(IRynUsbBoard* board) : CRynModel(board) {}

    void ResetDevices() override {
        constexpr RegisterWord kWords[] = {{kSequenceRegister, 0x0008},
                                           {kSequenceRegister, 0x0000}};
        WriteRegisterWords(*this, kWords);
    }

    // Every step runs whatever an earlier check found; the result is the code of the first check
    // that failed. A step the module never reports done ends the operation with the time-out
    // error.
    uint32_t ConfigureModule(uint32_t adcMode, const Ryn586ClockSettings* settings) override {
        if (settings == nullptr) {
            RYN_RAISE(ryn::kErrBuffer);
        }
        const uint32_t lockBypass = settings->lockBypass & 1u;
        m_adcWords = AdcWords(adcMode);
        m_clockWords = ClockWords(settings->outputSelect, lockBypass);

        WriteSequence(kStartClockWords);
        WriteRegisterWords(*this, m_clockWords);
        WriteSequence(kLoadClockChip);
        WaitForStep(kClockChipLoaded);

        uint32_t result = kRyn586Ok;
        const auto firstFailure = [&result](uint32_t code) {
            if (result == kRyn586Ok) {
                result = code;
            }
        };
        if (!ClockChipReadsBack()) {
            firstFailure(kRyn586ClockReadBack);
        }
        if (lockBypass == 0 && !ClockChipLocks()) {
            firstFailure(kRyn586ClockNotLocked);
        }

        ResetDevices();
        WriteSequence(kStartAdcWords);
        WriteRegisterWords(*this, m_adcWords);
        WriteSequence(kLoadAdcs);
        WaitForStep(kAdcsLoaded);
        WriteSequence(kStartAdcs);
        WaitForStep(kAdcsStarted);

        WriteSequence(kLockDcmAB);
        if (!TryForStatus(kDcmABLocked)) {
            firstFailure(kRyn586DcmAbNotLocked);
        }
        WriteSequence(kLockDcmCD);
        if (!TryForStatus(kDcmCDLocked)) {
            firstFailure(kRyn586DcmCdNotLocked);
        }
        WriteSequence(kSequenceEnd);
        return result;
    }

    uint32_t ReadChannelsAB(uint32_t bytes, int16_t* outA, int16_t* outB) override {
        return ReadPair(1, bytes, outA, outB);
    }

    uint32_t ReadChannelsCD(uint32_t bytes, int16_t* outC, int16_t* outD) override {
        return ReadPair(2, bytes, outC, outD);
    }

    uint16_t ReadRegister1() override { return ReadRegister(kSequenceRegister << 16); }

    const char* GetStatusText(uint32_t code) override {
        return code < std::size(kStatusTexts) ? kStatusTexts[code] : kUnknownStatus;
    }

private:
    void WriteSequence(uint32_t value) {
        WriteRegister(RegisterWord(kSequenceRegister, value).Command());
    }

    uint16_t ReadStatus() { return ReadRegister(kStatusRegister << 16); }

    void WaitForStep(uint32_t bit) {
        const auto start = std::chrono::steady_clock::now();
        for (int poll = 1;; ++poll) {
            if ((ReadStatus() >> bit & 1) != 0) {
                return;
            }
            if (std::chrono::steady_clock::now() - start >= kStepLimit) {
                RYN_RAISE(ryn::kErrTimeout);
            }
            if (poll >= kStepFastPolls) {
                ryn::platform::SleepMs(kStepPollGapMs);
            }
        }
    }

    bool TryForStatus(uint32_t bit) {
        for (int attempt = 0; attempt < kLockTries; ++attempt) {
            if ((ReadStatus() >> bit & 1) != 0) {
                return true;
            }
            ryn::platform::SleepMs(kLockRetryMs);
        }
        return false;
    }

    // Asks the clock chip for each pair of its words and compares; every pair is checked.
    bool ClockChipReadsBack() {
        bool allMatch = true;
        for (uint32_t i = 0; i < m_clockWords.size() / 2; ++i) {
            RequestClockChip(i << 5 | 0x000E);
            WaitForStep(kClockChipAnswered);
            const uint32_t expected =
                uint32_t{m_clockWords[2 * i + 1].data} << 16 | m_clockWords[2 * i].data;
            allMatch = ReadClockAnswer() == expected && allMatch;
        }
        return allMatch;
    }

    bool ClockChipLocks() {
        RequestClockChip(kClockLockRequest);
        for (int attempt = 0; attempt < kLockTries; ++attempt) {
            if ((ReadRegister(kClockAnswerRegister << 16) & kClockChipLockedBit) != 0) {
                return true;
            }
            ryn::platform::SleepMs(kLockRetryMs);
        }
        return false;
    }

    void RequestClockChip(uint32_t request) {
        const RegisterWord words[] = {
            {kClockRequestRegister, request},
            {kClockRequestData, 0x0000},
            {kSequenceRegister, kClockChipRequest},
        };
        WriteRegisterWords(*this, words);
    }

    // The whole answer word counts here, so it is read without the register access's cut to 16
    // bits (and without a send notification), but under the same link limit.
    uint32_t ReadClockAnswer() {
        ScopedTimeout limit(static_cast<IFRyn586&>(*this), kReadBackTimeoutMs);
        uint8_t command[4];
        StoreLittleEndian(kReadClockAnswer, command);
        uint8_t answer[4] = {0, 0, 0, 0};
        WriteCommandLink(command, sizeof command);
        ReadCommandLink(answer, sizeof answer);
        return LoadLittleEndian(answer);
    }

    uint32_t ReadPair(uint32_t pair, uint32_t bytes, int16_t* first, int16_t* second) {
        if (first == nullptr || second == nullptr) {
            return 0;
        }
        WriteRegister(RegisterWord(kCaptureSelectRegister, pair).Command());
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
        if (buffer == nullptr) {
            return 1;
        }
        ReadCommandLink(buffer.get(), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            const uint32_t word = LoadLittleEndian(buffer.get() + 4 * i);
            first[i] = static_cast<int16_t>(word & 0xFFFF);
            second[i] = static_cast<int16_t>(word >> 16);
        }
        return 0;
    }

    // The module answers and sends its samples on the link that carries its command words: the
    // host comport of a PCI carrier, the USB link of a USB carrier.
    void WriteCommandLink(const void* buffer, uint32_t bytes) {
        if (m_usbBoard != nullptr) {
            WriteData(buffer, bytes, kRynLinkComport);
        } else {
            WriteComport(buffer, bytes);
        }
    }
    void ReadCommandLink(void* buffer, uint32_t bytes) {
        if (m_usbBoard != nullptr) {
            ReadData(buffer, bytes, kRynLinkComport);
        } else {
            ReadComport(buffer, bytes);
        }
    }

    std::array<RegisterWord, 24> m_clockWords{};
    std::array<RegisterWord, 20> m_adcWords{};
};

}  // namespace

extern "C" RYN_API IFRyn586* Ryn586Open(uint32_t index) {
    return OpenModule<CRyn586, IFRyn586>(index);
}
