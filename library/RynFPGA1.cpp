// SPDX-License-Identifier: LGPL-2.1-or-later
// Module object: construction, settings, resets, the interface operations and register access.
// The transfers and their watchdog are in Transfers.cpp and TransferGuard.cpp.
#include "RynFPGA1.h"

#include <cstdio>

#include "CaptureFile.h"
#include "RegisterWords.h"
#include "RynErrorCodes.h"
#include "Waveform.h"

namespace {
using ryn::kRegisterTimeoutMs;
}  // namespace

using ryn::platform::ReentrantGuard;

// The PCI form: with m_pUsbBoard null, every transfer and cancel below takes its comport, QLK or
// channel path. The guard's cancel hook captures this, so a watchdog time-out cancels through this
// object's CancelInFlight.
CRynFPGA::CRynFPGA(IRynBoard* board)
    : m_pBoard(board), m_pUsbBoard(nullptr), m_cGuard([this] { CancelInFlight(); }) {}

// The USB form: a non-null m_pUsbBoard sends every read and write to UsbRead or UsbWrite and every
// cancel to the board's single Cancel, whatever link or mode the caller names.
CRynFPGA::CRynFPGA(IRynUsbBoard* board)
    : m_pBoard(nullptr), m_pUsbBoard(board), m_cGuard([this] { CancelInFlight(); }) {}

CRynFPGA::~CRynFPGA() {
    {
        // The callback is cleared under its lock before the guard closes, so no send notification
        // can reach a callback whose owner is already closing this object.
        ReentrantGuard lock(m_csCallback);
        m_pfnCallback = nullptr;
        m_pCallbackContext = nullptr;
    }
    // Normally nothing is in flight here; if a transfer still is, it is cancelled and waited for
    // rather than left running on a board nobody guards any more.
    m_cGuard.CloseBoard();
}

// ---------------------------------------------------------------------------------------------
// Settings

void CRynFPGA::SetCallback(SendCallback fn, void* context) {
    // Function and context change together under the lock that NotifySent holds while it calls. A
    // notification already running finishes with the old pair before the new one is stored.
    ReentrantGuard lock(m_csCallback);
    m_pfnCallback = fn;
    m_pCallbackContext = context;
}

// Either out pointer may be null, and that half is then skipped.
void CRynFPGA::GetCallback(SendCallback* fn, void** context) {
    ReentrantGuard lock(m_csCallback);
    if (fn != nullptr) {
        *fn = m_pfnCallback;
    }
    if (context != nullptr) {
        *context = m_pCallbackContext;
    }
}

void CRynFPGA::NotifySent(uint32_t word) {
    // The lock stays held while the callback runs, so a SetCallback from another thread waits
    // until the callback returns.
    ReentrantGuard lock(m_csCallback);
    if (m_pfnCallback != nullptr) {
        m_pfnCallback(word, m_pCallbackContext);
    }
}

void CRynFPGA::SetTimeout(uint32_t milliseconds) {
    // Zero means no time-out: the flag is set and the stored limit goes back to 5000. So
    // SetTimeout(0) makes GetTimeout return 0, and SetTimeout(200) makes it return 200.
    if (milliseconds == 0) {
        m_bNoTimeout = true;
        m_nTimeoutMs = 5000;
    } else {
        m_bNoTimeout = false;
        m_nTimeoutMs = milliseconds;
    }
}

uint32_t CRynFPGA::GetTimeout() {
    // Reporting 0 for no time-out lets a saved value go back through SetTimeout unchanged, which
    // RegisterTimeout relies on.
    return m_bNoTimeout ? 0 : m_nTimeoutMs.load();
}

// ---------------------------------------------------------------------------------------------
// Resets and cancels: straight board calls, outside the watchdog

void CRynFPGA::ResetModule() {
    // The call goes straight to the board under the guard's CBoardUse. No RunTimed wraps it, so no
    // time-out cancels it.
    CBoardUse use(m_cGuard);
    if (m_pUsbBoard != nullptr) {
        m_pUsbBoard->Reset();
    } else if (m_pBoard != nullptr) {
        m_pBoard->ResetModule();
    }
}

void CRynFPGA::ResetCarrier() {
    CBoardUse use(m_cGuard);
    // Only a PCI carrier has a carrier reset; on a USB board this does nothing.
    if (m_pUsbBoard == nullptr && m_pBoard != nullptr) {
        m_pBoard->ResetCarrier();
    }
}

// On PCI, a link other than comport or QLK cancels nothing and raises no error.
void CRynFPGA::CancelData(uint32_t link) {
    CBoardUse use(m_cGuard);
    if (m_pUsbBoard != nullptr) {
        m_pUsbBoard->Cancel();
    } else if (m_pBoard == nullptr) {
        return;
    } else if (link == kRynLinkComport) {
        m_pBoard->ComportCancel(0);
    } else if (link == kRynLinkQlk) {
        m_pBoard->Cancel(kRynTransferQlk, 0);
    }
}

void CRynFPGA::CancelChannel(uint32_t mode, uint32_t channel) {
    CBoardUse use(m_cGuard);
    if (m_pUsbBoard != nullptr) {
        m_pUsbBoard->Cancel();
    } else if (m_pBoard != nullptr && mode == kRynModeChannel) {
        m_pBoard->Cancel(kRynTransferChannel, channel);
    }
}

// ---------------------------------------------------------------------------------------------
// Transfers: a USB board takes every one, whatever link or mode says

void CRynFPGA::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    if (m_pUsbBoard != nullptr) {
        UsbRead(buffer, bytes);
    } else if (link == kRynLinkComport) {
        ReadComport(buffer, bytes);
    } else if (link == kRynLinkQlk) {
        QlkRead(buffer, bytes);
    }
}

void CRynFPGA::WriteData(const void* buffer, uint32_t bytes, uint32_t link) {
    if (m_pUsbBoard != nullptr) {
        UsbWrite(buffer, bytes);
    } else if (link == kRynLinkComport) {
        WriteComport(buffer, bytes);
    } else if (link == kRynLinkQlk) {
        QlkWrite(buffer, bytes);
    }
}

void CRynFPGA::ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) {
    if (m_pUsbBoard != nullptr) {
        UsbRead(buffer, bytes);
    } else if (mode == kRynModeChannel) {
        ChannelRead(buffer, bytes, channel);
    }
}

void CRynFPGA::WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) {
    if (m_pUsbBoard != nullptr) {
        UsbWrite(buffer, bytes);
    } else if (mode == kRynModeChannel) {
        ChannelWrite(buffer, bytes, channel);
    }
}

// ---------------------------------------------------------------------------------------------
// Work without the board

void CRynFPGA::StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                               uint32_t bitsPerSample, const uint16_t* options) {
    ryn::StoreSamplesToFile(fileName, data, bytes, bitsPerSample, options);
}

void CRynFPGA::GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate,
                                float signalFreq, int32_t* buffer, uint32_t bytes) {
    ryn::GenerateWaveform(type, amplitude, sampleRate, signalFreq, buffer, bytes);
}

// ---------------------------------------------------------------------------------------------
// Registers

namespace {

// Sets the register time-out for one access and puts the caller's back on every path.
class RegisterTimeout {
public:
    // The caller's time-out is saved through GetTimeout. A caller with none gets 0 back, and the
    // destructor restores the no-time-out state.
    explicit RegisterTimeout(IFRynFPGA& object) : m_pObject(&object), m_nOld(object.GetTimeout()) {
        m_pObject->SetTimeout(kRegisterTimeoutMs);
    }
    ~RegisterTimeout() { m_pObject->SetTimeout(m_nOld); }
    RegisterTimeout(const RegisterTimeout&) = delete;
    RegisterTimeout& operator=(const RegisterTimeout&) = delete;

private:
    IFRynFPGA* m_pObject;
    uint32_t m_nOld;
};

// Byte 0 takes the lowest 8 bits: 0x12345678 is stored as 78 56 34 12, and LoadLittleEndian
// reverses this.
void StoreLittleEndian(uint32_t value, uint8_t (&bytes)[4]) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t LoadLittleEndian(const uint8_t (&bytes)[4]) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

}  // namespace

void CRynFPGA::WriteRegister(uint32_t word) {
    const uint32_t command = word | ryn::kRegisterWriteCommand;
    uint8_t bytes[4];
    StoreLittleEndian(command, bytes);
    // The RegisterTimeout lives inside the try, so the caller's time-out is back before the
    // handler throws the copied error.
    try {
        RegisterTimeout timeout(*this);
        WriteData(bytes, sizeof bytes, kRynLinkComport);
    } catch (RYNExc& error) {
        throw RYNExc(error);
    }
    // The notification is reached only after a write that did not throw, so the callback never
    // sees a word that failed to go out.
    NotifySent(command);
}

uint16_t CRynFPGA::ReadRegister(uint32_t word) {
    const uint32_t command = word | ryn::kRegisterReadCommand;
    uint8_t bytes[4];
    StoreLittleEndian(command, bytes);
    uint8_t answer[4] = {0, 0, 0, 0};
    try {
        RegisterTimeout timeout(*this);
        WriteData(bytes, sizeof bytes, kRynLinkComport);
        // The callback hears of the read command before the answer arrives, so it is notified even
        // if the answer read then fails.
        NotifySent(command);
        ReadData(answer, sizeof answer, kRynLinkComport);
    } catch (RYNExc& error) {
        throw RYNExc(error);
    }
    // Only the low 16 bits of the answer are kept: an answer of 0xABCD1234 returns 0x1234.
    return static_cast<uint16_t>(LoadLittleEndian(answer) & 0xFFFF);
}
