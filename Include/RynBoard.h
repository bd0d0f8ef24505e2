// SPDX-License-Identifier: LGPL-2.1-or-later
// The carrier board objects that the carrier driver libraries hand out, as the module library
// calls them. Operations sit at fixed positions in the operation table; the positions this system
// does not use are reserved and must still be present in every implementation.
#pragma once

#include <cstdint>

#include "RynExc.h"

// Handle of an open block transfer on a PCI carrier; only the driver knows what it points to.
struct RynTransfer;

// Kinds of block transfer (first argument of OpenTransfer and Cancel).
inline constexpr uint32_t kRynTransferChannel = 2;
inline constexpr uint32_t kRynTransferQlk = 5;

// A board object on a PCI carrier. Every read, write and transfer blocks until done; a failure is a
// thrown RYNExc, and a cancel from another thread makes the blocked call throw.
class IRynBoard {
public:
    virtual void ResetModule() = 0;   // 0
    virtual void ResetCarrier() = 0;  // 1
    virtual void Reserved02() = 0;
    virtual void Reserved03() = 0;
    virtual void Reserved04() = 0;
    virtual void Reserved05() = 0;
    virtual void Reserved06() = 0;
    virtual void Reserved07() = 0;
    virtual void Reserved08() = 0;
    virtual void Reserved09() = 0;
    virtual void Reserved10() = 0;
    virtual void Reserved11() = 0;
    virtual void Reserved12() = 0;
    virtual void Reserved13() = 0;
    virtual void ComportRead(void* buffer, uint32_t bytes) = 0;         // 14
    virtual void ComportWrite(const void* buffer, uint32_t bytes) = 0;  // 15
    virtual void ComportCancel(uint32_t reserved) = 0;                  // 16
    virtual void Reserved17() = 0;
    virtual void Reserved18() = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual void Reserved21() = 0;
    virtual void Reserved22() = 0;
    virtual void Reserved23() = 0;
    virtual void Reserved24() = 0;
    virtual void Reserved25() = 0;
    virtual void Reserved26() = 0;
    virtual void Reserved27() = 0;
    virtual void Reserved28() = 0;
    // Returns a transfer buffer of the driver's own, or null when the caller's buffer is to be
    // used.
    virtual void* AllocateBuffer(uint32_t bytes, uint32_t reserved1, uint32_t reserved2,
                                 uint32_t* out) = 0;  // 29
    virtual void FreeBuffer(void* buffer) = 0;        // 30
    virtual void Reserved31() = 0;
    virtual RynTransfer* OpenTransfer(uint32_t kind, uint32_t channel, void* buffer,
                                      uint32_t bytes) = 0;  // 32
    virtual void Reserved33() = 0;
    virtual void TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes) = 0;  // 34
    virtual void Reserved35() = 0;
    virtual void TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes) = 0;  // 36
    virtual void CloseTransfer(RynTransfer* handle) = 0;                                   // 37
    virtual void Cancel(uint32_t kind, uint32_t channel) = 0;                              // 38

protected:
    // The driver library owns its board objects; callers never delete them.
    ~IRynBoard() = default;
};

// A board object on a USB carrier.
class IRynUsbBoard {
public:
    virtual void Reserved0() = 0;
    virtual void Reset() = 0;  // 1
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Read(void* buffer, uint32_t bytes) = 0;         // 5
    virtual void Write(const void* buffer, uint32_t bytes) = 0;  // 6
    virtual void Cancel() = 0;                                   // 7

protected:
    ~IRynUsbBoard() = default;
};

// Board information record filled by RynGetBoardInfo. The first field is the carrier type; the
// module library only ever compares it.
struct RynBoardInfo {
    uint32_t nType;
    uint32_t nIndex;
    uint32_t nSerial;
    uint32_t nFirmware;
    char szName[64];
};

inline constexpr uint32_t kRynCarrierPci = 1;
inline constexpr uint32_t kRynCarrierUsb = 8;
