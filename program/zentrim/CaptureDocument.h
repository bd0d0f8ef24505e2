// SPDX-License-Identifier: GPL-3.0-or-later
// A capture as the window's capture view holds it: the stored capture (its detail read back from
// the files), each channel's min/max overview, and the files with the values each holds. Made
// either from what an acquisition has just written, whose overviews were built while it was
// stored, or by opening files, whose overviews are built here once.
#pragma once

#include <cstdint>
#include <memory>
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

struct CaptureDocument {
    std::shared_ptr<const ryn::analysis::StoredCapture> capture;
    std::vector<std::shared_ptr<const ryn::analysis::MinMaxPyramid>> overviews;
    std::vector<CaptureFileLine> files;
    bool written = false;  // by an acquisition of this window, else opened

    // One channel as the time plot reads it.
    std::shared_ptr<const ITraceSource> Trace(uint32_t channel) const;
};

// Opens stored files (as ryn::analysis::StoredCapture::Open takes them); throws
// ryn::analysis::CaptureFileError.
CaptureDocument OpenCaptureDocument(const std::vector<std::string>& paths,
                                    const ryn::analysis::OpenOptions& options = {});
// The capture an acquisition has just put in place, with the overviews it built.
CaptureDocument WrittenCaptureDocument(const CaptureWritten& written);
// The same capture read again with other options (another coding): the overviews are built anew.
CaptureDocument ReopenCaptureDocument(const CaptureDocument& document,
                                      const ryn::analysis::OpenOptions& options);

// The files that make one capture with the file a person chose: a page's channel file ("dataA.txt")
// brings its partner ("dataB.txt") when that exists, as the page wrote both.
std::vector<std::string> CaptureFilesOf(const std::string& chosen);

// The overview of one channel of an opened capture, built by reading it in runs.
std::shared_ptr<const ryn::analysis::MinMaxPyramid> BuildOverview(
    const ryn::analysis::StoredCapture& capture, uint32_t channel);

}  // namespace zentrim
