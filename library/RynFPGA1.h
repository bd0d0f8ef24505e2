// SPDX-License-Identifier: LGPL-2.1-or-later
// CRynFPGA: one opened module on one carrier board, with its transfer watchdog.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "IFRynFPGA.h"
#include "RynBoard.h"
#include "SourceNames.h"
#include "Thread.h"
#include "TransferGuard.h"

class CRynFPGA : public IFRynFPGA {
public:
    explicit CRynFPGA(IRynBoard* board);
    explicit CRynFPGA(IRynUsbBoard* board);
    ~CRynFPGA() override;
    CRynFPGA(const CRynFPGA&) = delete;
    CRynFPGA& operator=(const CRynFPGA&) = delete;

    void ConfigureFPGA(const char* fileName, bool quick) override;
    void ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) override;
    void ReadData(void* buffer, uint32_t bytes, uint32_t link) override;
    void WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) override;
    void WriteData(const void* buffer, uint32_t bytes, uint32_t link) override;
    void CancelChannel(uint32_t mode, uint32_t channel) override;
    void CancelData(uint32_t link) override;
    void WriteRegister(uint32_t word) override;
    void StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                         uint32_t bitsPerSample, const uint16_t* options) override;
    void SetCallback(SendCallback fn, void* context) override;
    void GetCallback(SendCallback* fn, void** context) override;
    void ResetModule() override;
    void ResetCarrier() override;
    void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate, float signalFreq,
                          int32_t* buffer, uint32_t bytes) override;
    void SetTimeout(uint32_t milliseconds) override;
    uint32_t GetTimeout() override;

    // Operations for the model classes.
    uint16_t ReadRegister(uint32_t word);
    void ReadComport(void* buffer, uint32_t bytes);
    void WriteComport(const void* buffer, uint32_t bytes);
    void DrainComport();
    // Writes the raw form of a bitstream into a file opened for writing.
    void ExtractRawData(const char* bitFile, std::FILE* raw);
    void LoadRawFile(const char* fileName, bool quick);

protected:
    // Calls the send callback, if one is set, under the callback lock.
    void NotifySent(uint32_t word);

private:
    // Cancels every board call a transfer of this object may be blocked in.
    void CancelInFlight();
    // Runs the board calls of one transfer under the watchdog: a channel, when given, becomes the
    // one a time-out cancels. A cancel caused by the time-out becomes the time-out error, one
    // caused by a close of the drivers the closed-driver error.
    template <typename BoardCalls>
    void RunTimed(std::optional<uint32_t> channel, BoardCalls&& calls);

    void UsbRead(void* buffer, uint32_t bytes);
    void UsbWrite(const void* buffer, uint32_t bytes);
    void ChannelRead(void* buffer, uint32_t bytes, uint32_t channel);
    void ChannelWrite(const void* buffer, uint32_t bytes, uint32_t channel);
    void QlkRead(void* buffer, uint32_t bytes);
    void QlkWrite(const void* buffer, uint32_t bytes);

    SendCallback m_pfnCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    std::atomic<bool> m_bNoTimeout{true};
    std::atomic<uint32_t> m_nTimeoutMs{5000};
    std::atomic<uint32_t> m_nChannel{0};
    IRynBoard* const m_pBoard;
    IRynUsbBoard* const m_pUsbBoard;
    ryn::platform::ReentrantLock m_csCallback;
    CTransferGuard m_cGuard;  // last: its watchdog starts once everything above exists
};
