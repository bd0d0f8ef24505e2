// SPDX-License-Identifier: LGPL-2.1-or-later
// The interface of one opened module, shared by the library and its callers. The order of the
// operations is the contract between the two: do not reorder, insert or remove.
#pragma once

#include <cstdint>

#include "RynExc.h"

using SendCallback = void (*)(uint32_t word, void* context);

// Link values of ReadData/WriteData/CancelData.
inline constexpr uint32_t kRynLinkComport = 0;
inline constexpr uint32_t kRynLinkQlk = 1;
// Mode value of the channel operations.
inline constexpr uint32_t kRynModeChannel = 0;

// Every failure is a thrown RYNExc; nothing returns an error code. On a USB carrier every transfer
// and cancel goes over the USB link, whatever link, mode or channel says. Once a close (of this or
// any other object) has closed the carrier drivers, every operation that needs the board raises
// 0x000C0008; the others still serve.
struct IFRynFPGA {
    // Never calls the board.
    virtual ~IFRynFPGA() = default;
    // Resets the module and sends the file over link 0 in one transfer (a name containing ".bit"
    // is extracted first, into a new file of its own in $TMPDIR, else /tmp, which is removed
    // afterwards; quick sends only the end word), then waits 100 ms. A file that cannot be read,
    // or no temporary file, raises 0x000C0001, a bitstream without data 0x000C0002.
    virtual void ConfigureFPGA(const char* fileName, bool quick) = 0;
    // Fills bytes from high-speed channel `channel` (mode 0; other modes do nothing). A null
    // buffer or no bytes does nothing; a time-out raises 0x000C000A.
    virtual void ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) = 0;
    // Fills bytes from link 0 (comport) or 1 (QLK); other links, a null buffer or no bytes do
    // nothing; a time-out raises 0x000C000A.
    virtual void ReadData(void* buffer, uint32_t bytes, uint32_t link) = 0;
    // Sends bytes over high-speed channel `channel` (mode 0; other modes do nothing). A null
    // buffer or no bytes does nothing; a time-out raises 0x000C000A.
    virtual void WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode,
                              uint32_t channel) = 0;
    // Sends bytes over link 0 (comport) or 1 (QLK); other links, a null buffer or no bytes do
    // nothing; a time-out raises 0x000C000A.
    virtual void WriteData(const void* buffer, uint32_t bytes, uint32_t link) = 0;
    // Ends a channel transfer blocked on another thread (mode 0; other modes do nothing); that
    // transfer raises the driver's cancel error, and an error of the cancel itself passes on.
    virtual void CancelChannel(uint32_t mode, uint32_t channel) = 0;
    // Ends a transfer on link 0 or 1 blocked on another thread; other links do nothing. As
    // CancelChannel otherwise.
    virtual void CancelData(uint32_t link) = 0;
    // Sends word | 0x10000000 over link 0 with a 1000 ms time-out (the caller's time-out is put
    // back), then reports it to the send callback; a failed send reports nothing.
    virtual void WriteRegister(uint32_t word) = 0;
    // Writes the samples as decimal text lines. A null buffer raises 0x000C0003, a file that
    // cannot be opened or written 0x000C0004 (the file is left as it was), a width of 0 or above
    // 64 bits 0x000C0005.
    virtual void StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                                 uint32_t bitsPerSample, const uint16_t* options) = 0;
    // A null fn stops the reports. Safe to call from within the callback.
    virtual void SetCallback(SendCallback fn, void* context) = 0;
    // Either pointer may be null.
    virtual void GetCallback(SendCallback* fn, void** context) = 0;
    // Resets the module (a USB board's reset); board errors pass on.
    virtual void ResetModule() = 0;
    // Resets a PCI carrier; on a USB carrier it does nothing.
    virtual void ResetCarrier() = 0;
    // Fills bytes / 4 samples of a test signal (type 0-4; other types do nothing). A null
    // buffer or no bytes raises 0x000C0003; a zero rate or frequency zeroes the buffer.
    virtual void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate,
                                  float signalFreq, int32_t* buffer, uint32_t bytes) = 0;
    // Time-out of the next transfers in milliseconds; 0 means none (a transfer waits until it
    // completes or is cancelled). Never raises.
    virtual void SetTimeout(uint32_t milliseconds) = 0;
    // 0 when transfers wait without limit (the setting of a new object).
    virtual uint32_t GetTimeout() = 0;
};

// Exports of the module library: the pointer types for a caller that binds it by name at run time,
// and the prototypes for one that links it.
extern "C" {
using PFN_RynFPGAOpen = IFRynFPGA* (*)(uint32_t index);
using PFN_RynFPGAClose = void (*)(IFRynFPGA* object);
// Starts the carrier drivers when they are not running and opens the board with this index
// (RynDrv's boards first, then RynDrvUsb's).
RYN_API IFRynFPGA* RynFPGAOpen(uint32_t index);
// Closes the carrier drivers, then destroys the object (null: only the drivers).
RYN_API void RynFPGAClose(IFRynFPGA* object);

// Board queries of the started drivers; before any open they answer as for no boards.
RYN_API int RynGetBoardCount();
RYN_API int RynGetBoardIndex(uint32_t n);
RYN_API int RynGetBoardInfo(uint32_t n, void* info);
RYN_API int RynUsbGetBoardInfo(uint32_t n, void* info);
RYN_API intptr_t RynGetError(uint32_t code);
RYN_API intptr_t RynUsbGetError(uint32_t code);
}
