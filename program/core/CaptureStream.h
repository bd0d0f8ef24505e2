// SPDX-License-Identifier: GPL-3.0-or-later
// A capture stored while it is read: the read comes in blocks, the kept samples of each channel
// are taken out of each block and written at once, and nothing of the capture is held in memory.
// The files are written beside their names and put in place only when the read and every write
// went through, so a capture that fails leaves the names as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MinMaxPyramid.h"
#include "SampleCoding.h"

namespace zentrim {

class IAcquisitionHost;

// Which bytes of a read are samples, and of which channel.
struct CaptureShape {
    uint32_t channels = 1;      // 1, or 2 interleaved element by element (channel A first)
    uint32_t elementBytes = 2;  // bytes of one sample element: 1, 2 or 4
    uint32_t sampleBits = 14;   // the width the values are masked to
    uint64_t skipBytes = 0;     // bytes read before the first kept element: whole units
    uint64_t elements = 0;      // elements kept of each channel

    uint64_t UnitBytes() const { return uint64_t{channels} * elementBytes; }
};

// Where a streamed capture goes.
class CaptureSink {
public:
    virtual ~CaptureSink() = default;
    // The next bytes of the read, in order, starting at `offset` of the read. A write that fails
    // is remembered; the read goes on, so that the module's stream is taken whole.
    virtual void Take(uint64_t offset, const uint8_t* data, size_t bytes) = 0;
    // After the whole read: puts the files in place. 0, or 1 with the reason logged.
    virtual int Finish(IAcquisitionHost& host) = 0;
};

// The page's text files, one per channel, with exactly the bytes the library's StoreDataToFile
// writes for the kept elements; Finish logs "* Store data to file ..." and its result per file,
// as the store flow does.
std::unique_ptr<CaptureSink> MakeTextSink(const CaptureShape& shape,
                                          const std::vector<std::string>& files);
// One csv file: `header`, then a line per element with one column per channel.
std::unique_ptr<CaptureSink> MakeCsvSink(const CaptureShape& shape, const std::string& file,
                                         const std::string& header);
// The bytes [from, from + bytes) of the read, exactly as received.
std::unique_ptr<CaptureSink> MakeRawSink(uint64_t from, uint64_t bytes, const std::string& file);

// A SigMF recording: the kept elements of every channel, interleaved as read, each masked
// (offset binary) or sign-extended (two's complement) from the sample width so that the
// recording's datatype reads it, in `dataFile`; `metaText` in `metaFile`. Both files are put in
// place only when both were written; Finish logs as the csv and raw sinks do.
std::unique_ptr<CaptureSink> MakeSigmfSink(const CaptureShape& shape, bool twosComplement,
                                           const std::string& dataFile, const std::string& metaFile,
                                           std::string metaText);

// Passes every byte on to `inner` and, on the way, appends the kept samples of each channel, as
// signed values after `coding`, to its pyramid (`pyramids` is resized to the channels): a view
// has the capture's pyramid when the files are written, without reading them again. The
// pyramids are filled on the thread that reads; read them after the read has ended.
std::unique_ptr<CaptureSink> MakePyramidTee(std::unique_ptr<CaptureSink> inner,
                                            const CaptureShape& shape,
                                            ryn::analysis::SampleCoding coding,
                                            std::vector<ryn::analysis::MinMaxPyramid>& pyramids);

// Reads `total` bytes over `link` and stores the shape's elements in the files (through the
// host's sink). 0 or 1; every failure is logged, the store's with "Failed to store data".
int ReadAndStore(IAcquisitionHost& host, uint32_t link, uint32_t total, const CaptureShape& shape,
                 const std::vector<std::string>& files);

}  // namespace zentrim
