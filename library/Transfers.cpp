// SPDX-License-Identifier: LGPL-2.1-or-later
// The transfers of the module core: USB, comport, QLK and channel transfers, each timed by the
// object's watchdog, and the draining of the comport.
#include <cstring>
#include <exception>
#include <utility>

#include "RynErrorCodes.h"
#include "RynFPGA1.h"

namespace {
constexpr const char* kRynSourceFile = kRynCoreSource;
}  // namespace

void CRynFPGA::CancelInFlight() {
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

// Every error leaves a transfer as a plain record: the board's own, the time-out, or the
// closed-driver error when a close of the drivers cancelled it. A transfer that returned whole is
// never reported as failed, whatever the watchdog or a close did meanwhile.
template <typename BoardCalls>
void CRynFPGA::RunTimed(std::optional<uint32_t> channel, BoardCalls&& calls) {
    try {
        CBoardUse use(m_cGuard);
        if (channel) {
            m_nChannel = *channel;
        }
        m_cGuard.Arm(m_bNoTimeout ? CTransferGuard::kNoTimeout
                                  : std::chrono::milliseconds(m_nTimeoutMs.load()));
        std::exception_ptr failure;
        try {
            std::forward<BoardCalls>(calls)();
        } catch (...) {
            failure = std::current_exception();
        }
        const bool timedOut = m_cGuard.Disarm();
        if (!failure) {
            return;
        }
        if (timedOut) {
            RYN_RAISE(ryn::kErrTimeout);
        }
        if (m_cGuard.IsBoardClosed()) {
            RYN_RAISE(ryn::kErrDriverClosed);
        }
        std::rethrow_exception(failure);
    } catch (RYNExc& error) {
        throw RYNExc(error);
    }
}

void CRynFPGA::UsbRead(void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pUsbBoard == nullptr) {
        return;
    }
    RunTimed(std::nullopt, [&] { m_pUsbBoard->Read(buffer, bytes); });
}

void CRynFPGA::UsbWrite(const void* buffer, uint32_t bytes) {
    if (buffer == nullptr || bytes == 0 || m_pUsbBoard == nullptr) {
        return;
    }
    RunTimed(std::nullopt, [&] { m_pUsbBoard->Write(buffer, bytes); });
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

// A driver transfer buffer (or none) and an open transfer, released on every path. A close or
// free that fails is tried once more before it is given up, on the error path as on the success
// path: a transfer left open would refuse every later transfer on its link. Clean-up after a
// failure must not replace the error that is passing, so its own failures are dropped.
class BoardTransfer {
public:
    explicit BoardTransfer(IRynBoard* board) : m_pBoard(board) {}
    ~BoardTransfer() {
        while (m_pHandle != nullptr && m_nCloseTries < kTries) {
            try {
                Close();
            } catch (...) {
            }
        }
        while (m_pDriverBuffer != nullptr && m_nFreeTries < kTries) {
            try {
                Free();
            } catch (...) {
            }
        }
    }
    BoardTransfer(const BoardTransfer&) = delete;
    BoardTransfer& operator=(const BoardTransfer&) = delete;

    // The driver's buffer when it offers one, else the caller's.
    void* Allocate(uint32_t bytes, void* callerBuffer) {
        uint32_t out = 0;
        m_pDriverBuffer = m_pBoard->AllocateBuffer(bytes, 0, 0, &out);
        return m_pDriverBuffer != nullptr ? m_pDriverBuffer : callerBuffer;
    }
    void Open(uint32_t kind, uint32_t channel, void* buffer, uint32_t bytes) {
        m_pHandle = m_pBoard->OpenTransfer(kind, channel, buffer, bytes);
    }
    void Close() {
        ++m_nCloseTries;
        m_pBoard->CloseTransfer(m_pHandle);
        m_pHandle = nullptr;
    }
    void Free() {
        if (m_pDriverBuffer != nullptr) {
            ++m_nFreeTries;
            m_pBoard->FreeBuffer(m_pDriverBuffer);
            m_pDriverBuffer = nullptr;
        }
    }
    RynTransfer* Handle() const { return m_pHandle; }
    bool HasDriverBuffer() const { return m_pDriverBuffer != nullptr; }

private:
    static constexpr int kTries = 2;
    IRynBoard* m_pBoard;
    void* m_pDriverBuffer = nullptr;
    RynTransfer* m_pHandle = nullptr;
    int m_nCloseTries = 0;
    int m_nFreeTries = 0;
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
    RunTimed(std::nullopt, [&] {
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
    RunTimed(std::nullopt, [&] {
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
