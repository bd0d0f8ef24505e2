// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardOperations.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "RynErrorCodes.h"

namespace rynserver {

using namespace ryn::remote;

// Copies each field of a RYNExc record into the reply's error message, so the client gets the
// code, source line, file name, addition and text exactly as they were raised; RunOperation uses
// it for driver failures and CarrierService uses it for calls it refuses before they run.
void Fill(Error& error, const RYNExc& record) {
    error.set_code(record.nCode);
    error.set_line(record.nLine);
    error.set_file(record.szFile);
    error.set_addition(record.nAddition);
    error.set_text(record.szText);
}

namespace {

constexpr const char* kRynSourceFile = "BoardOperations.cpp";
constexpr uint32_t kErrDriverException = 0x000B0008;

// Buffers are kept for the next read or transfer only up to a size, so one huge read holds
// nothing afterwards.
constexpr size_t kKeptBufferBytes = 16 << 20;

// Always allocates at least one byte, so a zero-byte read or transfer still gets a non-null buffer
// and the pointers handed to the driver and kept in data are never null.
std::unique_ptr<uint8_t[]> Buffer(uint32_t bytes) {
    return std::unique_ptr<uint8_t[]>(new uint8_t[bytes == 0 ? 1 : bytes]);
}

// The session's spare buffer when it is large enough, else a new one.
std::unique_ptr<uint8_t[]> TakeBuffer(Session& session, uint32_t bytes, size_t& got) {
    std::lock_guard lock(session.mutex);
    // The spare is moved out, so two concurrent calls never share it; the second one gets a fresh
    // buffer. got receives the spare's whole size, not the request: an 8 MiB spare taken for a 1
    // KiB read reports 8 MiB, which GiveBack later uses to decide whether to keep it.
    if (session.spare && session.spareBytes >= bytes) {
        got = session.spareBytes;
        return std::move(session.spare);
    }
    got = bytes;
    return Buffer(bytes);
}

// The board of the session at the call's index; a board the session did not open is refused.
BoardRef BoardOf(Session& session, uint32_t index) {
    std::lock_guard lock(session.mutex);
    const auto found = session.boards.find(index);
    if (found == session.boards.end()) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    // Returns a copy of the BoardRef, so the caller can use it after the session's lock is
    // released.
    return found->second;
}

// A USB board's ref has pci null, so a PCI-only operation on a USB board raises the parameter
// error instead of dereferencing null; UsbBoard below does the same the other way round.
IRynBoard* PciBoard(const BoardRef& ref) {
    if (ref.pci == nullptr) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return ref.pci;
}

IRynUsbBoard* UsbBoard(const BoardRef& ref) {
    if (ref.usb == nullptr) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return ref.usb;
}

// The handle is the session's own one from OPEN_TRANSFER, not the driver's transfer handle; an
// unknown one raises the parameter error. The reference points into session.transfers.
ServerTransfer& TransferOf(Session& session, uint64_t handle) {
    std::lock_guard lock(session.mutex);
    const auto found = session.transfers.find(handle);
    if (found == session.transfers.end()) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
    return found->second;
}

// Keeps offset..offset+bytes inside the transfer's buffer. Testing offset first keeps the
// subtraction from wrapping: with a 4096-byte transfer, offset 4000 with 200 bytes fails because
// 200 > 96, and offset 5000 fails on the first test.
void CheckRange(const ServerTransfer& transfer, uint32_t offset, uint32_t bytes) {
    if (offset > transfer.bytes || bytes > transfer.bytes - offset) {
        RYN_RAISE(ryn::kErrDriverParameter);
    }
}

// One board operation on the driver beside the boards. written holds a write's bytes; a read's
// bytes are left in read. Board information and counts need no board of the session's own.
void Operate(Session& session, const Call& call, const std::string& written, ReadResult& read,
             Reply& reply) {
    // The first switch serves operations that need only the carrier; every other one goes through
    // BoardOf, so a session can act only on boards it opened itself.
    LocalCarrier& carrier = session.Carrier();
    const uint32_t index = call.index();
    // A write's payload must be exactly the byte count the call declares; otherwise the parameter
    // error is raised before anything reaches the driver.
    const auto checkWritten = [&] {
        if (written.size() != call.bytes()) {
            RYN_RAISE(ryn::kErrDriverParameter);
        }
    };
    switch (call.operation()) {
        case BOARD_COUNT:
            reply.set_result(carrier.BoardCount());
            return;
        case BOARD_INDEX:
            reply.set_result(carrier.BoardIndex(index));
            return;
        case BOARD_INFO: {
            // Zero-initialised, so when BoardInfo finds nothing the reply carries zeros with
            // result 0.
            RynBoardInfo info{};
            const bool found = carrier.BoardInfo(index, &info);
            reply.set_result(found ? 1 : 0);
            BoardInfo* out = reply.mutable_info();
            out->set_type(info.nType);
            out->set_index(info.nIndex);
            out->set_serial(info.nSerial);
            out->set_firmware(info.nFirmware);
            // strnlen stops at the array's end, so a name that fills the array with no terminating
            // zero is cut there and not read past it.
            out->set_name(std::string(info.szName, strnlen(info.szName, sizeof info.szName)));
            return;
        }
        default:
            break;
    }
    const BoardRef ref = BoardOf(session, index);
    switch (call.operation()) {
        // A USB board resets through its own Reset; any other board needs the PCI interface.
        case RESET_MODULE:
            if (ref.usb != nullptr) {
                ref.usb->Reset();
            } else {
                PciBoard(ref)->ResetModule();
            }
            return;
        case RESET_CARRIER:
            PciBoard(ref)->ResetCarrier();
            return;
        case COMPORT_CANCEL:
            PciBoard(ref)->ComportCancel(0);
            return;
        case USB_CANCEL:
            UsbBoard(ref)->Cancel();
            return;
        case CANCEL:
            PciBoard(ref)->Cancel(call.kind(), call.channel());
            return;
        case COMPORT_WRITE:
            checkWritten();
            PciBoard(ref)->ComportWrite(written.data(), call.bytes());
            return;
        case USB_WRITE:
            checkWritten();
            UsbBoard(ref)->Write(written.data(), call.bytes());
            return;
        case COMPORT_READ:
        case USB_READ:
            // The buffer may be a larger spare, so ownedBytes keeps its real size for GiveBack.
            // read.bytes is set only after the driver returns, so a raised error leaves it 0 and
            // the caller sends no data.
            read.owned = TakeBuffer(session, call.bytes(), read.ownedBytes);
            read.data = read.owned.get();
            if (call.operation() == COMPORT_READ) {
                PciBoard(ref)->ComportRead(read.owned.get(), call.bytes());
            } else {
                UsbBoard(ref)->Read(read.owned.get(), call.bytes());
            }
            read.bytes = call.bytes();
            return;
        case ALLOCATE_BUFFER: {
            uint32_t out = 0;
            // The driver's buffer is recorded under a new session handle; a null address records
            // nothing and sets no handle on the reply.
            void* address = PciBoard(ref)->AllocateBuffer(call.bytes(), 0, 0, &out);
            if (address != nullptr) {
                std::lock_guard lock(session.mutex);
                const uint64_t handle = session.nextHandle++;
                session.buffers[handle] = {index, address, call.bytes()};
                reply.set_handle(handle);
            }
            return;
        }
        case FREE_BUFFER: {
            // The entry is copied out under the lock, freed by the driver with the lock released,
            // and only then erased. An unknown handle raises before the driver is called.
            DriverBuffer buffer;
            {
                std::lock_guard lock(session.mutex);
                const auto found = session.buffers.find(call.handle());
                if (found == session.buffers.end()) {
                    RYN_RAISE(ryn::kErrDriverParameter);
                }
                buffer = found->second;
            }
            PciBoard(ref)->FreeBuffer(buffer.address);
            std::lock_guard lock(session.mutex);
            session.buffers.erase(call.handle());
            return;
        }
        case OPEN_TRANSFER: {
            ServerTransfer transfer;
            transfer.index = index;
            transfer.kind = call.kind();
            transfer.channel = call.channel();
            transfer.bytes = call.bytes();
            // A nonzero handle names a driver buffer from ALLOCATE_BUFFER that must hold at least
            // the requested bytes. Handle 0 means the server supplies the memory through
            // TakeBuffer. Either way transfer.data is the memory that TRANSFER_READ and
            // TRANSFER_WRITE address.
            if (call.handle() != 0) {
                std::lock_guard lock(session.mutex);
                const auto found = session.buffers.find(call.handle());
                if (found == session.buffers.end() || found->second.bytes < call.bytes()) {
                    RYN_RAISE(ryn::kErrDriverParameter);
                }
                transfer.data = static_cast<uint8_t*>(found->second.address);
            } else {
                transfer.owned = TakeBuffer(session, call.bytes(), transfer.ownedBytes);
                transfer.data = transfer.owned.get();
            }
            // If OpenTransfer raises, the transfer is never recorded, and its owned buffer is
            // freed along with it.
            transfer.handle = PciBoard(ref)->OpenTransfer(call.kind(), call.channel(),
                                                          transfer.data, call.bytes());
            std::lock_guard lock(session.mutex);
            // Buffers and transfers draw handles from one counter, so the two maps get distinct
            // handles.
            const uint64_t handle = session.nextHandle++;
            session.transfers[handle] = std::move(transfer);
            reply.set_handle(handle);
            return;
        }
        case CLOSE_TRANSFER: {
            ServerTransfer& transfer = TransferOf(session, call.handle());
            PciBoard(ref)->CloseTransfer(transfer.handle);
            // The owned buffer is moved out before the entry is erased, because erasing destroys
            // the ServerTransfer holding it; the buffer is then offered back as the spare. A
            // transfer on a driver buffer has no owned buffer, and GiveBack ignores the null.
            std::unique_ptr<uint8_t[]> buffer = std::move(transfer.owned);
            const size_t bytes = transfer.ownedBytes;
            {
                std::lock_guard lock(session.mutex);
                session.transfers.erase(call.handle());
            }
            GiveBack(session, std::move(buffer), bytes);
            return;
        }
        case TRANSFER_READ: {
            const ServerTransfer& transfer = TransferOf(session, call.handle());
            CheckRange(transfer, call.offset(), call.bytes());
            PciBoard(ref)->TransferRead(transfer.handle, call.offset(), call.bytes());
            // The reply points into the transfer's own buffer at the offset, so read.owned stays
            // empty and nothing is given back for this read.
            read.data = transfer.data + call.offset();
            read.bytes = call.bytes();
            return;
        }
        case TRANSFER_WRITE: {
            const ServerTransfer& transfer = TransferOf(session, call.handle());
            CheckRange(transfer, call.offset(), call.bytes());
            checkWritten();
            // The client's bytes are copied in first, so the span the driver is told about already
            // holds them.
            std::memcpy(transfer.data + call.offset(), written.data(), written.size());
            PciBoard(ref)->TransferWrite(transfer.handle, call.offset(), call.bytes());
            return;
        }
        default:
            // Operations not handled here, such as OPEN_BOARD and CLOSE_DRIVER, which
            // CarrierService handles itself, raise the parameter error.
            RYN_RAISE(ryn::kErrDriverParameter);
    }
}

}  // namespace

// Keeps the buffer as the session's single spare only if it is at most 16 MiB and at least as
// large as the recorded spare size. With a 1 MiB spare, a returned 4 KiB buffer is dropped and a 2
// MiB one replaces it. A null buffer changes nothing.
void GiveBack(Session& session, std::unique_ptr<uint8_t[]> buffer, size_t bytes) {
    std::lock_guard lock(session.mutex);
    if (buffer && bytes <= kKeptBufferBytes && bytes >= session.spareBytes) {
        session.spare = std::move(buffer);
        session.spareBytes = bytes;
    }
}

void CancelEverything(Session& session) {
    // Boards and the channels of their channel transfers are gathered under the lock, and the
    // cancels run after it is released, so no driver cancel runs while session.mutex is held.
    std::vector<std::pair<BoardRef, std::vector<uint32_t>>> boards;
    {
        std::lock_guard lock(session.mutex);
        for (const auto& [index, ref] : session.boards) {
            std::vector<uint32_t> channels;
            for (const auto& [id, transfer] : session.transfers) {
                if (transfer.index == index && transfer.kind == kRynTransferChannel) {
                    channels.push_back(transfer.channel);
                }
            }
            boards.emplace_back(ref, channels);
        }
    }
    // Swallows every exception, so one failing cancel does not stop the ones after it; at a
    // session's end no reply exists to carry an error.
    const auto attempt = [](auto&& cancel) {
        try {
            cancel();
        } catch (...) {
        }
    };
    for (const auto& board : boards) {
        const BoardRef& ref = board.first;
        if (ref.pci != nullptr) {
            attempt([&] { ref.pci->ComportCancel(0); });
            attempt([&] { ref.pci->Cancel(kRynTransferQlk, 0); });
            for (uint32_t channel : board.second) {
                attempt([&] { ref.pci->Cancel(kRynTransferChannel, channel); });
            }
        }
        if (ref.usb != nullptr) {
            attempt([&] { ref.usb->Cancel(); });
        }
    }
}

// The entry point CarrierService uses for board operations. A RYNExc is copied as it is; any other
// std::exception becomes a record with kErrDriverException, this file's name and the exception's
// message. Either way the error travels in the reply rather than leaving as an exception.
void RunOperation(Session& session, const Call& call, const std::string& written, ReadResult& read,
                  Reply& reply) {
    try {
        Operate(session, call, written, read, reply);
    } catch (RYNExc& error) {
        Fill(*reply.mutable_error(), error);
    } catch (const std::exception& error) {
        Fill(*reply.mutable_error(),
             MakeRynError(kErrDriverException, kRynSourceFile, __LINE__, error.what()));
    }
}

}  // namespace rynserver
