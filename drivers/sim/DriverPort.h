// SPDX-License-Identifier: LGPL-2.1-or-later
// What the simulated driver libraries reach of the simulated world: the open and close of a
// driver, the board information, the driver's notification callbacks, and the operations of one
// board. The board objects of RynDrv and RynDrvUsb are thin front ends over a DriverBoard.
#pragma once

#include <cstdint>

#include "RynBoard.h"
#include "RynDrvApi.h"
#include "RynSim.h"

namespace rynsim {

// Counts the open, applies the configuration file named by RYNSIM_CONFIG (a file that cannot be
// read or parsed is reported on standard error and fails the open) and returns the open result.
RYNSIM_API int OpenDriver(Carrier carrier, const char* driverName);
RYNSIM_API void CloseDriver(Carrier carrier);
// Fills the board information record; false when there is no such board.
RYNSIM_API bool GetBoardInfo(Carrier carrier, uint32_t index, RynBoardInfo* info);
// The driver's callbacks for RaiseRefresh and RaiseHWStatus (RynSim.h says when they are called);
// a null fn clears. Waits while the old callback runs on another thread.
RYNSIM_API void SetRefreshCallback(Carrier carrier, RynRefreshCallback fn, void* context);
RYNSIM_API void SetHWStatusCallback(Carrier carrier, RynHWStatusCallback fn, void* context);

class RYNSIM_API DriverBoard {
public:
    DriverBoard(Carrier carrier, uint32_t index) : m_carrier(carrier), m_index(index) {}

    void ResetModule();
    void ResetCarrier();
    void Read(Link link, void* buffer, uint32_t bytes, Operation operation);
    void Write(Link link, const void* buffer, uint32_t bytes, Operation operation);
    void CancelLink(Link link, Operation operation);
    void* AllocateBuffer(uint32_t bytes, uint32_t* out);
    void FreeBuffer(void* buffer);
    RynTransfer* OpenTransfer(uint32_t kind, uint32_t channel, void* buffer, uint32_t bytes);
    void TransferRead(RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void TransferWrite(RynTransfer* handle, uint32_t offset, uint32_t bytes);
    void CloseTransfer(RynTransfer* handle);
    void Cancel(uint32_t kind, uint32_t channel);

private:
    Carrier m_carrier;
    uint32_t m_index;
};

}  // namespace rynsim
