// SPDX-License-Identifier: GPL-3.0-or-later
// A capture as the window's capture view holds it: what is known of it, each channel's min/max
// overview and a reader of its detail, and the files with the values each holds. Made either
// from what an acquisition has just written, whose overviews and line indexes were built while it
// was stored, so that its text files are read in place (mapped) and never held whole; or by
// opening stored files through the analysis code, whose overviews are built here once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CaptureOverview.h"
#include "MinMaxPyramid.h"
#include "StoredCapture.h"
#include "TimePlot.h"

namespace zentrim {

struct CaptureFileLine {
    std::string file;
    uint64_t values = 0;
};

struct CaptureChannel {
    std::shared_ptr<const ryn::analysis::MinMaxPyramid> overview;
    ryn::analysis::SampleReader read;  // the signed values of a range, from the files
};

struct CaptureDocument {
    ryn::analysis::CaptureInfo info;
    std::vector<CaptureChannel> channels;
    std::vector<CaptureFileLine> files;
    bool written = false;  // by an acquisition of this window, else opened

    uint32_t Channels() const { return static_cast<uint32_t>(channels.size()); }
    uint64_t Samples() const { return info.samples; }
    // The signed values [from, from + out.size()) of a channel.
    void ReadValues(uint32_t channel, uint64_t from, std::span<int32_t> out) const;
    // Every value of a channel, for the analysis; read again at each call.
    std::vector<int32_t> Values(uint32_t channel) const;
    // One channel as the time plot reads it.
    std::shared_ptr<const ITraceSource> Trace(uint32_t channel) const;
};

// Opens stored files (as ryn::analysis::StoredCapture::Open takes them); throws
// ryn::analysis::CaptureFileError.
CaptureDocument OpenCaptureDocument(const std::vector<std::string>& paths,
                                    const ryn::analysis::OpenOptions& options = {});
// A capture already opened (or made in memory), its overviews built.
CaptureDocument CaptureDocumentOf(ryn::analysis::StoredCapture capture);
// The capture an acquisition has just put in place, with the overviews and line indexes it built;
// throws CaptureFileError when a file cannot be mapped or has changed since.
CaptureDocument WrittenCaptureDocument(const CaptureWritten& written);
// The same capture read again with other options (another coding): the overviews are built anew.
CaptureDocument ReopenCaptureDocument(const CaptureDocument& document,
                                      const ryn::analysis::OpenOptions& options);

// The files that make one capture with the file a person chose: a page's channel file ("dataA.txt")
// brings its partner ("dataB.txt") when that exists, as the page wrote both.
std::vector<std::string> CaptureFilesOf(const std::string& chosen);

}  // namespace zentrim
