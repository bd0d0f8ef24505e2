// SPDX-License-Identifier: GPL-3.0-or-later
// The operations that the main window runs for every page with its generic module object:
// configure the FPGA, read data, store data, and reset the carrier and module. Each reports its
// steps and failures as log lines and returns 0 on success, 1 on failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "IFRynFPGA.h"

namespace zentrim {

class ILogSink {
public:
    virtual void ClearLog() = 0;
    // Puts a line break and the text at the end of the log.
    virtual void AppendLog(const std::string& text) = 0;
    // The library's record of a failure, told just before its line is logged; a caller that
    // reports the record itself keeps it.
    virtual void KeepRecord(const RYNExc& record) { (void)record; }

protected:
    ~ILogSink() = default;
};

// How long a read may wait before it is cancelled: a fixed part plus a part per byte, so that
// every working capture ends well within it while a read that gets no bytes ends.
struct ReadTimeout {
    static constexpr uint32_t kDefaultBaseMs = 10000;
    static constexpr uint32_t kDefaultMsPerMiB = 1000;
    uint32_t baseMs = kDefaultBaseMs;
    uint32_t msPerMiB = kDefaultMsPerMiB;

    // Milliseconds for a read of the given size, at least 1 and at most the largest time-out.
    uint32_t For(uint32_t bytes) const;
    // The values "ReadTimeoutBase" and "ReadTimeoutPerMiB" (milliseconds) of the program's key,
    // where stored and non-zero; the defaults otherwise.
    static ReadTimeout FromSettings();
};

int ConfigureFpgaFlow(IFRynFPGA* fpga, ILogSink& log, const char* path, bool quick);
// Told the bytes read so far, after each block of a read.
using ReadProgress = std::function<void(uint32_t bytesDone)>;
// Asked before each block of a read: true ends the read there, as a cancel of its link would.
using ReadStopped = std::function<bool()>;
inline constexpr uint32_t kReadBlockBytes = 1u << 20;

// With progress, the read goes in blocks of kReadBlockBytes, each with the time-out of its size,
// so that a caller can show how far it is; the bytes are the same as from one read.
int ReadDataFlow(IFRynFPGA* fpga, ILogSink& log, void* buffer, uint32_t bytes, uint32_t link,
                 const ReadTimeout& timeout, const ReadProgress& progress = {},
                 const ReadStopped& stopped = {});
// Takes each block of a read as it comes: where it starts in the read, its bytes.
using ReadBlock = std::function<void(uint64_t offset, const uint8_t* data, size_t bytes)>;
// The read flow for a capture that is not kept whole: the same lines, the read in blocks of
// kReadBlockBytes through one buffer, each block handed on before the next is read. A read that
// ends early also logs how many bytes had come ("N of M bytes were read").
int ReadBlocksFlow(IFRynFPGA* fpga, ILogSink& log, uint32_t bytes, uint32_t link,
                   const ReadTimeout& timeout, const ReadBlock& block,
                   const ReadProgress& progress = {}, const ReadStopped& stopped = {});
int StoreDataFlow(IFRynFPGA* fpga, ILogSink& log, const char* file, const void* buffer,
                  uint32_t bytes, uint32_t bitsPerSample);
// Resets the carrier, then the module; "Done" only when both succeeded.
int ResetFlow(IFRynFPGA* fpga, ILogSink& log);

}  // namespace zentrim
