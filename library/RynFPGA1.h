// CRynFPGA: one opened module on one carrier board, with its transfer watchdog.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

#include "Event.h"
#include "IFRynFPGA.h"
#include "RynBoard.h"
#include "Thread.h"

// Name recorded in the errors of the module core.
inline constexpr const char* kRynCoreSource = "RynFPGA1.cpp";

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
    void ExtractRawData(const char* bitFile, const char* rawFile);
    void LoadRawFile(const char* fileName, bool quick);

protected:
    // Calls the send callback, if one is set, under the callback lock.
    void NotifySent(uint32_t word);

private:
    // Where a transfer stands, as the caller and the watchdog settle it between them.
    enum class TransferState { kIdle, kRunning, kCancelled };
    static constexpr uint32_t kKeepChannel = 0xFFFFFFFF;

    void WatchdogLoop();
    void CancelForTimeout();
    // Runs the board calls of one transfer under the watchdog and turns a cancel caused by the
    // time-out into the time-out error.
    template <typename BoardCalls>
    void RunTimed(uint32_t channel, BoardCalls&& calls);
    void BeginTransfer(uint32_t channel);
    bool EndTransfer();  // true when the watchdog cancelled the transfer

    void UsbRead(void* buffer, uint32_t bytes);
    void UsbWrite(const void* buffer, uint32_t bytes);
    void ChannelRead(void* buffer, uint32_t bytes, uint32_t channel);
    void ChannelWrite(const void* buffer, uint32_t bytes, uint32_t channel);
    void QlkRead(void* buffer, uint32_t bytes);
    void QlkWrite(const void* buffer, uint32_t bytes);

    SendCallback m_pfnCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    std::atomic<bool> m_bTimedOut{false};
    std::atomic<bool> m_bNoTimeout{true};
    std::atomic<uint32_t> m_nTimeoutMs{5000};
    ryn::platform::AutoResetEvent m_hStop;
    ryn::platform::AutoResetEvent m_hStart;
    ryn::platform::AutoResetEvent m_hDone;
    ryn::platform::AutoResetEvent m_hAck;
    std::atomic<uint32_t> m_nChannel{0};
    IRynBoard* const m_pBoard;
    IRynUsbBoard* const m_pUsbBoard;
    const char* const m_szRawFile = "RawData.tmp";
    ryn::platform::ReentrantLock m_csCallback;
    std::mutex m_transferMutex;
    TransferState m_transferState = TransferState::kIdle;
    ryn::platform::Thread m_hWatchdog;  // last: starts once everything above exists
};
