// Module object: construction, watchdog, transfers and register access.
#include "RynFPGA1.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "RynErrorCodes.h"

namespace {
constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr uint32_t kRegisterTimeoutMs = 1000;
// How often a timed-out board call is cancelled again until it has returned.
constexpr uint32_t kRecancelMs = 10;
constexpr uint32_t kWriteCommand = 0x10000000;
constexpr uint32_t kReadCommand = 0x20000000;
}  // namespace

using ryn::platform::AutoResetEvent;
using ryn::platform::kWaitForever;
using ryn::platform::ReentrantGuard;
using ryn::platform::WaitResult;

CRynFPGA::CRynFPGA(IRynBoard* board)
    : m_pBoard(board),
      m_pUsbBoard(nullptr),
      m_hWatchdog("RynWatchdog", [this] { WatchdogLoop(); }) {}

CRynFPGA::CRynFPGA(IRynUsbBoard* board)
    : m_pBoard(nullptr),
      m_pUsbBoard(board),
      m_hWatchdog("RynWatchdog", [this] { WatchdogLoop(); }) {}

CRynFPGA::~CRynFPGA() {
    {
        ReentrantGuard lock(m_csCallback);
        m_pfnCallback = nullptr;
        m_pCallbackContext = nullptr;
    }
    std::remove(m_szRawFile);
    m_hStop.Set();
    m_hWatchdog.Join();
}

// ---------------------------------------------------------------------------------------------
// Settings

void CRynFPGA::SetCallback(SendCallback fn, void* context) {
    ReentrantGuard lock(m_csCallback);
    m_pfnCallback = fn;
    m_pCallbackContext = context;
}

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
    ReentrantGuard lock(m_csCallback);
    if (m_pfnCallback != nullptr) {
        m_pfnCallback(word, m_pCallbackContext);
    }
}

void CRynFPGA::SetTimeout(uint32_t milliseconds) {
    if (milliseconds == 0) {
        m_bNoTimeout = true;
        m_nTimeoutMs = 5000;
    } else {
        m_bNoTimeout = false;
        m_nTimeoutMs = milliseconds;
    }
}

uint32_t CRynFPGA::GetTimeout() {
    return m_bNoTimeout ? 0 : m_nTimeoutMs.load();
}

// ---------------------------------------------------------------------------------------------
// Resets

void CRynFPGA::ResetModule() {
    if (m_pUsbBoard != nullptr) {
        m_pUsbBoard->Reset();
    } else if (m_pBoard != nullptr) {
        m_pBoard->ResetModule();
    }
}

void CRynFPGA::ResetCarrier() {
    if (m_pUsbBoard == nullptr && m_pBoard != nullptr) {
        m_pBoard->ResetCarrier();
    }
}

// ---------------------------------------------------------------------------------------------
// Watchdog
//
// Every transfer hands the watchdog one start and one done signal and collects exactly one
// acknowledgement. Whether the board call returned or the time-out came first is decided once,
// under m_transferMutex:
//  - the board call returned first: the caller marks the transfer returned and signals done; the
//    watchdog, even if its wait ran out a moment later, takes that done and acknowledges;
//  - the time-out came first: the watchdog marks the transfer cancelled and cancels the board
//    call, again and again until the caller's done arrives (a cancel that comes before the board
//    call has started waiting finds nothing to cancel), then acknowledges. So no cancel of this
//    transfer can reach a later one. Only a board call that failed is reported as timed out: one
//    that returned whole had its data.
// Neither side waits for a signal the other does not send, and none is left over for the next
// transfer.

void CRynFPGA::WatchdogLoop() {
    for (;;) {
        const WaitResult woken = AutoResetEvent::WaitEither(m_hStop, m_hStart);
        if (woken == WaitResult::kFirst) {
            return;
        }
        if (woken != WaitResult::kSecond) {
            continue;
        }
        m_bTimedOut = false;
        const uint32_t limit = m_bNoTimeout ? kWaitForever : m_nTimeoutMs.load();
        if (!m_hDone.Wait(limit)) {
            bool cancel = false;
            {
                std::lock_guard lock(m_transferMutex);
                if (m_transferState == TransferState::kRunning) {
                    m_transferState = TransferState::kCancelled;
                    m_bTimedOut = true;
                    cancel = true;
                }
            }
            if (cancel) {
                do {
                    CancelForTimeout();
                } while (!m_hDone.Wait(kRecancelMs));
            } else {
                m_hDone.Wait();  // returned just in time: its done signal is on the way
            }
        }
        m_hAck.Set();
    }
}

void CRynFPGA::CancelForTimeout() {
    // A cancel that fails has nobody to report to; the next one is still tried.
    const auto attempt = [](auto&& cancel) {
        try {
            cancel();
        } catch (...) {
        }
    };
    if (m_pUsbBoard != nullptr) {
        attempt([&] { m_pUsbBoard->Cancel(); });
    }
    if (m_pBoard != nullptr) {
        const uint32_t channel = m_nChannel;
        if (channel != 0) {
            attempt([&] { m_pBoard->Cancel(kRynTransferChannel, channel); });
        } else {
            attempt([&] { m_pBoard->ComportCancel(0); });
        }
        attempt([&] { m_pBoard->Cancel(kRynTransferQlk, 0); });
    }
}

void CRynFPGA::BeginTransfer(uint32_t channel) {
    if (channel != kKeepChannel) {
        m_nChannel = channel;
    }
    {
        std::lock_guard lock(m_transferMutex);
        m_transferState = TransferState::kRunning;
    }
    m_hStart.Set();
}

bool CRynFPGA::EndTransfer() {
    bool cancelled;
    {
        std::lock_guard lock(m_transferMutex);
        cancelled = m_transferState == TransferState::kCancelled;
        m_transferState = TransferState::kIdle;
    }
    m_hDone.Set();
    m_hAck.Wait();
    return cancelled;
}

template <typename BoardCalls>
void CRynFPGA::RunTimed(uint32_t channel, BoardCalls&& calls) {
    BeginTransfer(channel);
    std::exception_ptr failure;
    try {
        std::forward<BoardCalls>(calls)();
    } catch (...) {
        failure = std::current_exception();
    }
    const bool cancelled = EndTransfer();
    if (!failure) {
        return;
    }
    if (cancelled && m_bTimedOut) {
        RYN_RAISE(ryn::kErrTimeout);
    }
    try {
        std::rethrow_exception(failure);
    } catch (RYNExc& error) {
        throw RYNExc(error);
    }
}

// ---------------------------------------------------------------------------------------------
// Transfers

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

void CRynFPGA::CancelData(uint32_t link) {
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
    if (m_pUsbBoard != nullptr) {
        m_pUsbBoard->Cancel();
    } else if (m_pBoard != nullptr && mode == kRynModeChannel) {
        m_pBoard->Cancel(kRynTransferChannel, channel);
    }
}

void CRynFPGA::UsbRead(void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pUsbBoard == nullptr) {
        return;
    }
    RunTimed(kKeepChannel, [&] { m_pUsbBoard->Read(buffer, bytes); });
}

void CRynFPGA::UsbWrite(const void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pUsbBoard == nullptr) {
        return;
    }
    RunTimed(kKeepChannel, [&] { m_pUsbBoard->Write(buffer, bytes); });
}

void CRynFPGA::ReadComport(void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(0, [&] { m_pBoard->ComportRead(buffer, bytes); });
}

void CRynFPGA::WriteComport(const void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(0, [&] { m_pBoard->ComportWrite(buffer, bytes); });
}

namespace {

// A driver transfer buffer (or none) and an open transfer, released on every path. Clean-up
// after a failure must not replace the error that is passing, so its own failures are dropped.
class BoardTransfer {
public:
    explicit BoardTransfer(IRynBoard* board) : m_board(board) {}
    ~BoardTransfer() {
        if (m_handle != nullptr) {
            try {
                m_board->CloseTransfer(m_handle);
            } catch (...) {
            }
        }
        if (m_driverBuffer != nullptr) {
            try {
                m_board->FreeBuffer(m_driverBuffer);
            } catch (...) {
            }
        }
    }
    BoardTransfer(const BoardTransfer&) = delete;
    BoardTransfer& operator=(const BoardTransfer&) = delete;

    // The driver's buffer when it offers one, else the caller's.
    void* Allocate(uint32_t bytes, void* callerBuffer) {
        uint32_t out = 0;
        m_driverBuffer = m_board->AllocateBuffer(bytes, 0, 0, &out);
        return m_driverBuffer != nullptr ? m_driverBuffer : callerBuffer;
    }
    void Open(uint32_t kind, uint32_t channel, void* buffer, uint32_t bytes) {
        m_handle = m_board->OpenTransfer(kind, channel, buffer, bytes);
    }
    // A close or free that fails is tried once more by the clean-up.
    void Close() {
        m_board->CloseTransfer(m_handle);
        m_handle = nullptr;
    }
    void Free() {
        if (m_driverBuffer != nullptr) {
            m_board->FreeBuffer(m_driverBuffer);
            m_driverBuffer = nullptr;
        }
    }
    RynTransfer* Handle() const { return m_handle; }
    bool HasDriverBuffer() const { return m_driverBuffer != nullptr; }

private:
    IRynBoard* m_board;
    void* m_driverBuffer = nullptr;
    RynTransfer* m_handle = nullptr;
};

}  // namespace

void CRynFPGA::ChannelRead(void* buffer, uint32_t bytes, uint32_t channel) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(channel, [&] {
        BoardTransfer transfer(m_pBoard);
        transfer.Open(kRynTransferChannel, channel, buffer, bytes);
        m_pBoard->TransferRead(transfer.Handle(), 0, bytes);
        transfer.Close();
    });
}

void CRynFPGA::ChannelWrite(const void* buffer, uint32_t bytes, uint32_t channel) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(channel, [&] {
        BoardTransfer transfer(m_pBoard);
        void* data = transfer.Allocate(bytes, const_cast<void*>(buffer));
        if (transfer.HasDriverBuffer()) {
            std::memcpy(data, buffer, bytes);
        }
        transfer.Open(kRynTransferChannel, channel, data, bytes);
        m_pBoard->TransferWrite(transfer.Handle(), 0, bytes);
        transfer.Close();
        transfer.Free();
    });
}

void CRynFPGA::QlkRead(void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(kKeepChannel, [&] {
        BoardTransfer transfer(m_pBoard);
        void* data = transfer.Allocate(bytes, buffer);
        transfer.Open(kRynTransferQlk, 0, data, bytes);
        m_pBoard->TransferRead(transfer.Handle(), 0, bytes);
        transfer.Close();
        if (transfer.HasDriverBuffer()) {
            std::memcpy(buffer, data, bytes);
        }
        transfer.Free();
    });
}

void CRynFPGA::QlkWrite(const void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pBoard == nullptr) {
        return;
    }
    RunTimed(kKeepChannel, [&] {
        BoardTransfer transfer(m_pBoard);
        void* data = transfer.Allocate(bytes, const_cast<void*>(buffer));
        if (transfer.HasDriverBuffer()) {
            std::memcpy(data, buffer, bytes);
        }
        transfer.Open(kRynTransferQlk, 0, data, bytes);
        m_pBoard->TransferWrite(transfer.Handle(), 0, bytes);
        transfer.Close();
        transfer.Free();
    });
}

void CRynFPGA::DrainComport() {
    if (m_pBoard == nullptr) {
        return;
    }
    const uint32_t old = GetTimeout();
    try {
        for (;;) {
            SetTimeout(1);
            uint32_t scratch = 0;
            ReadComport(&scratch, sizeof scratch);
            SetTimeout(old);
        }
    } catch (RYNExc&) {
        SetTimeout(old);
    }
}

// ---------------------------------------------------------------------------------------------
// Registers

namespace {

// Sets the register time-out for one access and puts the caller's back on every path.
class RegisterTimeout {
public:
    explicit RegisterTimeout(IFRynFPGA& object) : m_object(object), m_old(object.GetTimeout()) {
        m_object.SetTimeout(kRegisterTimeoutMs);
    }
    ~RegisterTimeout() { m_object.SetTimeout(m_old); }
    RegisterTimeout(const RegisterTimeout&) = delete;
    RegisterTimeout& operator=(const RegisterTimeout&) = delete;

private:
    IFRynFPGA& m_object;
    uint32_t m_old;
};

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
    const uint32_t command = word | kWriteCommand;
    uint8_t bytes[4];
    StoreLittleEndian(command, bytes);
    {
        RegisterTimeout timeout(*this);
        WriteData(bytes, sizeof bytes, kRynLinkComport);
    }
    NotifySent(command);
}

uint16_t CRynFPGA::ReadRegister(uint32_t word) {
    const uint32_t command = word | kReadCommand;
    uint8_t bytes[4];
    StoreLittleEndian(command, bytes);
    uint8_t answer[4] = {0, 0, 0, 0};
    {
        RegisterTimeout timeout(*this);
        WriteData(bytes, sizeof bytes, kRynLinkComport);
        NotifySent(command);
        ReadData(answer, sizeof answer, kRynLinkComport);
    }
    return static_cast<uint16_t>(LoadLittleEndian(answer) & 0xFFFF);
}
