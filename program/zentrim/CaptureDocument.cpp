// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureDocument.h"

#include <algorithm>
#include <filesystem>

#include "CapturePyramid.h"

namespace zentrim {

namespace {

// Serves one channel as a trace: the count and the min/max envelopes come from the channel's
// overview, and single values come through its reader.
class CaptureTrace final : public ITraceSource {
public:
    explicit CaptureTrace(CaptureChannel channel) : m_channel(std::move(channel)) {}

    uint64_t Count() const override { return m_channel.overview->Samples(); }

    std::vector<ryn::analysis::MinMax> Envelope(uint64_t from, uint64_t to,
                                                size_t buckets) const override {
        // The channel's reader is passed to the overview along with the range and the bucket
        // count.
        return m_channel.overview->Envelope(from, to, buckets, m_channel.read);
    }

    void Values(uint64_t from, uint64_t to, std::vector<double>& out) const override {
        // The range is cut to the sample count: from 10 to 20 with 15 samples reads 5 values, and
        // an empty or inverted range appends nothing.
        to = std::min(to, Count());
        if (from >= to) {
            return;
        }
        std::vector<int32_t> values(static_cast<size_t>(to - from));
        m_channel.read(from, values);
        // The values are appended as doubles after whatever out already holds.
        out.insert(out.end(), values.begin(), values.end());
    }

private:
    CaptureChannel m_channel;
};

}  // namespace

void CaptureDocument::ReadValues(uint32_t channel, uint64_t from, std::span<int32_t> out) const {
    // at() throws std::out_of_range for a channel past the last one.
    channels.at(channel).read(from, out);
}

std::vector<int32_t> CaptureDocument::Values(uint32_t channel) const {
    // The whole channel is read, Samples() values from sample 0.
    std::vector<int32_t> values(static_cast<size_t>(Samples()));
    ReadValues(channel, 0, values);
    return values;
}

std::shared_ptr<const ITraceSource> CaptureDocument::Trace(uint32_t channel) const {
    // The trace holds its own copy of the channel, with the overview and the reader that it
    // shares, so it can outlive the document.
    return std::make_shared<CaptureTrace>(channels.at(channel));
}

CaptureDocument CaptureDocumentOf(ryn::analysis::StoredCapture stored) {
    CaptureDocument document;
    // The capture is held by a shared pointer that each channel's reader captures, so it lives as
    // long as any reader does.
    auto capture = std::make_shared<const ryn::analysis::StoredCapture>(std::move(stored));
    document.info = capture->Info();
    for (uint32_t c = 0; c < capture->Channels(); ++c) {
        ryn::analysis::SampleReader read = [capture, c](uint64_t from, std::span<int32_t> out) {
            capture->ReadValues(c, from, out);
        };
        // Each channel's min/max pyramid is built here, once, when the document is made.
        document.channels.push_back({std::make_shared<const ryn::analysis::MinMaxPyramid>(
                                         ryn::analysis::BuildPyramid(*capture, c)),
                                     std::move(read)});
    }
    const ryn::analysis::CaptureInfo& info = document.info;
    for (size_t i = 0; i < info.dataFiles.size(); ++i) {
        // A data file with no matching fileValues entry counts 0 values.
        document.files.push_back(
            {info.dataFiles[i], i < info.fileValues.size() ? info.fileValues[i] : 0});
    }
    return document;
}

CaptureDocument OpenCaptureDocument(const std::vector<std::string>& paths,
                                    const ryn::analysis::OpenOptions& options) {
    return CaptureDocumentOf(ryn::analysis::StoredCapture::Open(paths, options));
}

// This builds a document over text files that have just been written, through one
// MappedTextChannel each, reusing each channel's overview instead of building a new one.
CaptureDocument WrittenCaptureDocument(const CaptureWritten& written) {
    CaptureDocument document;
    ryn::analysis::CaptureInfo& info = document.info;
    info.kind = ryn::analysis::CaptureKind::kText;
    info.sampleBits = written.sampleBits;
    info.coding = written.coding;
    for (size_t c = 0; c < written.channels.size(); ++c) {
        const WrittenChannel& channel = written.channels[c];
        auto text = std::make_shared<const MappedTextChannel>(channel.file, channel.lines,
                                                              written.sampleBits, written.coding);
        document.channels.push_back(
            {channel.overview,
             [text](uint64_t from, std::span<int32_t> out) { text->Read(from, out); }});
        document.files.push_back({channel.file, channel.values});
        info.dataFiles.push_back(channel.file);
        info.fileValues.push_back(channel.values);
        // Each channel is named by one letter from its place: 'A', then 'B', and so on.
        info.channelNames.emplace_back(1, static_cast<char>('A' + c));
        // The first channel sets the count and later ones can only lower it, so channels of 1000
        // and 998 values give 998 samples.
        info.samples = c == 0 ? channel.values : std::min(info.samples, channel.values);
    }
    document.written = true;
    return document;
}

CaptureDocument ReopenCaptureDocument(const CaptureDocument& document,
                                      const ryn::analysis::OpenOptions& options) {
    // The same data files are opened again with the new options, and the written flag is carried
    // over from the old document.
    CaptureDocument reopened = OpenCaptureDocument(document.info.dataFiles, options);
    reopened.written = document.written;
    return reopened;
}

std::vector<std::string> CaptureFilesOf(const std::string& chosen) {
    namespace fs = std::filesystem;
    const fs::path path(chosen);
    const std::string stem = path.stem().string();
    // Only a .txt file whose stem ends in 'A' or 'B' can be one of a pair; any other choice is
    // opened alone.
    if (path.extension() != ".txt" || stem.empty() || (stem.back() != 'A' && stem.back() != 'B')) {
        return {chosen};
    }
    const std::string base = stem.substr(0, stem.size() - 1);
    const fs::path a = path.parent_path() / (base + "A.txt");
    const fs::path b = path.parent_path() / (base + "B.txt");
    std::error_code error;
    // With the error_code overloads, a file that cannot be checked counts as missing and nothing
    // throws; choosing runB.txt when runA.txt and runB.txt both exist returns both, A first.
    if (fs::is_regular_file(a, error) && fs::is_regular_file(b, error)) {
        return {a.string(), b.string()};
    }
    return {chosen};
}

}  // namespace zentrim
