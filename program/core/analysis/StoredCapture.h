// SPDX-License-Identifier: GPL-3.0-or-later
// A capture as stored on disk, opened into channels of integer codes with what is known about it.
// Every kind of file a capture is kept in opens here:
//   - the pages' text files: one decimal code per line (CR LF or LF), one file per channel, an
//     optional date line "DD/MM/YYYY at hh:mm:ss" after an empty line first;
//   - ryn's csv: a header line, then one row per sample with one column per channel;
//   - raw bytes, described by the FILE.json metadata beside them (FILE + ".json");
//   - SigMF recordings (NAME.sigmf-meta and NAME.sigmf-data).
// Text is parsed with std::from_chars into memory; raw and SigMF data are memory-mapped and read
// in place, so a capture of any size opens at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "SampleCoding.h"

namespace ryn::analysis {

// A file that cannot be opened or is not what it should be. what() names the file and, for text,
// the line: "capA.txt: line 12: not a number: \"12x\"".
class CaptureFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CaptureOpener;

enum class CaptureKind { kText, kCsv, kRaw, kSigmf };

// "text", "csv", "raw" or "sigmf".
const char* KindName(CaptureKind kind);

struct CaptureInfo {
    CaptureKind kind = CaptureKind::kText;
    std::vector<std::string> dataFiles;     // the files the samples came from, in channel order
    std::string metadataFile;               // FILE.json or NAME.sigmf-meta; empty when none
    std::string model;                      // "Ryn412"; empty when unknown
    std::vector<std::string> channelNames;  // "A", "B"
    uint32_t sampleBits = 0;                // width of one code, 1 to 32
    SampleCoding coding = SampleCoding::kOffsetBinary;
    std::optional<double> sampleRateHz;  // the sampling clock, when the file or an option says
    uint64_t samples = 0;                // samples of each channel
    // Values each data file holds (a two-channel text capture: one count per file; csv: rows
    // times columns; raw and SigMF: samples times channels).
    std::vector<uint64_t> fileValues;
};

// What the caller knows better than the files. An option given overrides what a file says.
struct OpenOptions {
    std::optional<SampleCoding> coding;  // default: the metadata's, else offset binary
    std::optional<uint32_t> sampleBits;  // default: the metadata's, else the width the largest
                                         // code of a text file needs (at least 8 bits)
    std::optional<double> sampleRateHz;  // default: the metadata's, else unknown
};

class StoredCapture {
public:
    // Opens the capture that `paths` name: one text file per channel (one or two), or one csv,
    // raw, FILE.json or SigMF file (either of the pair). A raw file needs its FILE.json beside
    // it; a FILE.json opens the files it lists. Throws CaptureFileError.
    static StoredCapture Open(const std::vector<std::string>& paths,
                              const OpenOptions& options = {});
    // A capture made in memory: one vector of codes per channel, all of the same length (the
    // info's samples and fileValues are set from them). For tests and for callers that hold
    // samples already.
    static StoredCapture FromCodes(CaptureInfo info, std::vector<std::vector<uint32_t>> channels);

    StoredCapture(StoredCapture&&) noexcept;
    StoredCapture& operator=(StoredCapture&&) noexcept;
    ~StoredCapture();

    const CaptureInfo& Info() const { return m_info; }
    uint32_t Channels() const { return static_cast<uint32_t>(m_info.channelNames.size()); }
    uint64_t Samples() const { return m_info.samples; }

    // The codes [from, from + out.size()) of a channel, masked to the sample width. The range
    // must lie inside the capture (std::out_of_range otherwise).
    void ReadCodes(uint32_t channel, uint64_t from, std::span<uint32_t> out) const;
    // The same samples as signed values after the capture's coding.
    void ReadValues(uint32_t channel, uint64_t from, std::span<int32_t> out) const;
    // Every value of a channel.
    std::vector<int32_t> Values(uint32_t channel) const;

    class Storage;  // where the codes are: parsed text in memory, or a mapped file

private:
    friend class CaptureOpener;
    StoredCapture(CaptureInfo info, std::unique_ptr<Storage> storage);

    CaptureInfo m_info;
    std::unique_ptr<Storage> m_storage;
};

}  // namespace ryn::analysis
