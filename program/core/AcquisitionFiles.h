// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one capture from the module and storing it in one or two text files: the operations
// that every acquiring page shares, over what the page (or the command-line program) offers for
// reading, storing and logging.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CaptureStream.h"
#include "ModuleFlows.h"

namespace zentrim {

// The read, store and log services an acquisition runs on. The read and store report their own
// steps and failures; both return 0 on success and 1 on failure.
class IAcquisitionHost {
public:
    virtual int ReadData(void* buffer, uint32_t bytes, uint32_t link) = 0;
    virtual int StoreData(const char* file, const void* buffer, uint32_t bytes,
                          uint32_t bitsPerSample) = 0;
    virtual void AddLog(const std::string& text) = 0;
    // As ILogSink::KeepRecord.
    virtual void KeepRecord(const RYNExc& record) { (void)record; }
    // A read whose blocks are handed on as they come, nothing kept (ReadBlocksFlow). This one
    // reads the whole first, for hosts that have no block read.
    virtual int ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block);
    // Where a streamed capture goes: by default the page's text files.
    virtual std::unique_ptr<CaptureSink> MakeSink(const CaptureShape& shape,
                                                  const std::vector<std::string>& files) {
        return MakeTextSink(shape, files);
    }

protected:
    ~IAcquisitionHost() = default;
};

// The services over the main window's flows, for callers without a page.
class FlowAcquisitionHost final : public IAcquisitionHost {
public:
    FlowAcquisitionHost(IFRynFPGA* fpga, ILogSink& log, ReadTimeout timeout = {})
        : m_fpga(fpga), m_log(log), m_timeout(timeout) {}
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override;
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override;
    int ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) override;
    void AddLog(const std::string& text) override { m_log.AppendLog(text); }
    void KeepRecord(const RYNExc& record) override { m_log.KeepRecord(record); }

private:
    IFRynFPGA* m_fpga;
    ILogSink& m_log;
    ReadTimeout m_timeout;
};

inline constexpr const char* kStoreFailedLine = "Failed to store data";
inline constexpr const char* kNoBytesLine = "ERROR: No bytes to acquire";
inline constexpr const char* kTooManyBytesLine =
    "ERROR: Bytes to acquire and bytes to avoid exceed 4294967295 together";

// "ERROR: Unknown host link 7".
std::string UnknownLinkLine(uint32_t link);

struct ChannelFiles {
    std::string a;
    std::string b;
};

// The letter goes in front of the first "." of the file's own name (after the last "\" or "/"),
// or at its end when it has none, so that a folder with a dot in its name stays the same:
// "C:\my.dir\data.txt" gives "C:\my.dir\dataA.txt" and "C:\my.dir\dataB.txt".
ChannelFiles ChannelFileNames(const std::string& fileName);

// The checks every acquisition makes before it reads: a known link, at least one byte to keep,
// and a total that a 32-bit count holds. On success *total is bytes + bytesToAvoid; on failure
// the reason is logged and nothing is read. Returns 0 or 1.
int CheckAcquisition(IAcquisitionHost& host, uint32_t link, uint32_t bytes, uint32_t bytesToAvoid,
                     uint32_t* total);

// A byte count as a page's field gives it: what was typed, so a negative count or one that no
// 32-bit read takes reaches the capture, which refuses it with its own line.
using FieldCount = int64_t;

// The counts of a capture that passed the checks before arming, as the read takes them.
struct CaptureCounts {
    uint32_t bytes = 0;
    uint32_t bytesToAvoid = 0;
    uint32_t total = 0;  // bytes + bytesToAvoid
};

// Every check a page's capture makes before anything is armed: counts that are negative or that
// no 32-bit read takes, a known link, bytes to keep, a total that a 32-bit count holds, and a
// folder that the save file can be written in, so that a capture is never read only to be lost.
// The reason is logged; 0 or 1, and *counts set on 0.
int CheckCaptureBeforeArming(IAcquisitionHost& host, uint32_t link, FieldCount bytes,
                             FieldCount bytesToAvoid, const std::string& saveFile,
                             CaptureCounts* counts);

// Reads bytes + bytesToAvoid bytes and stores the `bytes` bytes after the avoided ones, rounded
// down to whole elements of `elementBytes` (the unit the module sends), as samples of
// `sampleBits`. Returns 0 or 1.
int StoreOneFile(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                 uint32_t bytesToAvoid, uint32_t elementBytes, uint32_t sampleBits);

// Stores `count` bytes of each channel in its file; a failure of either is logged once. Returns
// 0 or 1.
int StoreChannelFiles(IAcquisitionHost& host, const char* fileA, const void* channelA,
                      const char* fileB, const void* channelB, uint32_t count, uint32_t sampleBits);

// One stream of 14-bit samples in 16-bit elements: reads bytes + bytesToAvoid bytes and stores
// `bytes` bytes after the avoided bytes rounded down to whole 32-bit words. Returns 0 or 1.
int StoreOneFile16(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                   uint32_t bytesToAvoid);

// Channels A (bits 0-15) and B (bits 16-31) interleaved in 32-bit words, stored as 14-bit
// samples in two files, bytes / 2 bytes each (never more than the received whole words give).
int StoreTwoFiles16(IAcquisitionHost& host, const char* fileA, const char* fileB, uint32_t link,
                    uint32_t bytes, uint32_t bytesToAvoid);

}  // namespace zentrim
