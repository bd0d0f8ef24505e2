// SPDX-License-Identifier: LGPL-2.1-or-later
// The open algorithm that every exported open shares: start the drivers, then take the board with
// this index from RynDrv, else from RynDrvUsb.
#pragma once

#include <cstdint>

#include "Drivers.h"
#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"

// The board that an open with this index uses: exactly one of the two is set.
struct FoundBoard {
    IRynBoard* pci = nullptr;
    IRynUsbBoard* usb = nullptr;
};

FoundBoard FindBoard(uint32_t index);

// The library's own board query, which the Ryn479 open uses for the board's record.
extern "C" RYN_API int RynGetBoardInfo(uint32_t n, void* info);

template <typename Model, typename Interface>
Interface* OpenModule(uint32_t index) {
    const FoundBoard board = FindBoard(index);
    if (board.pci != nullptr) {
        return new Model(board.pci);
    }
    return new Model(board.usb);
}
