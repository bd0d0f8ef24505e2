// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureDocument.h"

#include <algorithm>
#include <filesystem>

namespace zentrim {

namespace {

constexpr size_t kReadRun = 1 << 16;

class CaptureTrace final : public ITraceSource {
public:
    CaptureTrace(std::shared_ptr<const ryn::analysis::StoredCapture> capture, uint32_t channel,
                 std::shared_ptr<const ryn::analysis::MinMaxPyramid> overview)
        : m_capture(std::move(capture)), m_channel(channel), m_overview(std::move(overview)) {}

    uint64_t Count() const override { return m_overview->Samples(); }

    std::vector<ryn::analysis::MinMax> Envelope(uint64_t from, uint64_t to,
                                                size_t buckets) const override {
        return m_overview->Envelope(from, to, buckets, Reader());
    }

    void Values(uint64_t from, uint64_t to, std::vector<double>& out) const override {
        to = std::min(to, Count());
        if (from >= to) {
            return;
        }
        std::vector<int32_t> values(static_cast<size_t>(to - from));
        m_capture->ReadValues(m_channel, from, values);
        out.insert(out.end(), values.begin(), values.end());
    }

private:
    ryn::analysis::SampleReader Reader() const {
        return [this](uint64_t from, std::span<int32_t> out) {
            m_capture->ReadValues(m_channel, from, out);
        };
    }

    std::shared_ptr<const ryn::analysis::StoredCapture> m_capture;
    uint32_t m_channel;
    std::shared_ptr<const ryn::analysis::MinMaxPyramid> m_overview;
};

CaptureDocument Opened(ryn::analysis::StoredCapture stored) {
    CaptureDocument document;
    auto capture = std::make_shared<const ryn::analysis::StoredCapture>(std::move(stored));
    for (uint32_t c = 0; c < capture->Channels(); ++c) {
        document.overviews.push_back(BuildOverview(*capture, c));
    }
    const ryn::analysis::CaptureInfo& info = capture->Info();
    for (size_t i = 0; i < info.dataFiles.size(); ++i) {
        document.files.push_back(
            {info.dataFiles[i], i < info.fileValues.size() ? info.fileValues[i] : 0});
    }
    document.capture = std::move(capture);
    return document;
}

}  // namespace

std::shared_ptr<const ITraceSource> CaptureDocument::Trace(uint32_t channel) const {
    return std::make_shared<CaptureTrace>(capture, channel, overviews.at(channel));
}

std::shared_ptr<const ryn::analysis::MinMaxPyramid> BuildOverview(
    const ryn::analysis::StoredCapture& capture, uint32_t channel) {
    auto overview = std::make_shared<ryn::analysis::MinMaxPyramid>();
    std::vector<int32_t> run(kReadRun);
    for (uint64_t at = 0; at < capture.Samples(); at += kReadRun) {
        const auto size = static_cast<size_t>(std::min<uint64_t>(kReadRun, capture.Samples() - at));
        const std::span<int32_t> part(run.data(), size);
        capture.ReadValues(channel, at, part);
        overview->Append(part);
    }
    return overview;
}

CaptureDocument OpenCaptureDocument(const std::vector<std::string>& paths,
                                    const ryn::analysis::OpenOptions& options) {
    return Opened(ryn::analysis::StoredCapture::Open(paths, options));
}

CaptureDocument WrittenCaptureDocument(const CaptureWritten& written) {
    std::vector<std::string> paths;
    for (const WrittenChannel& channel : written.channels) {
        paths.push_back(channel.file);
    }
    ryn::analysis::OpenOptions options;
    options.coding = written.coding;
    options.sampleBits = written.sampleBits;
    CaptureDocument document;
    document.capture = std::make_shared<const ryn::analysis::StoredCapture>(
        ryn::analysis::StoredCapture::Open(paths, options));
    for (const WrittenChannel& channel : written.channels) {
        document.overviews.push_back(channel.overview);
        document.files.push_back({channel.file, channel.values});
    }
    document.written = true;
    return document;
}

CaptureDocument ReopenCaptureDocument(const CaptureDocument& document,
                                      const ryn::analysis::OpenOptions& options) {
    CaptureDocument reopened = OpenCaptureDocument(document.capture->Info().dataFiles, options);
    reopened.written = document.written;
    return reopened;
}

std::vector<std::string> CaptureFilesOf(const std::string& chosen) {
    namespace fs = std::filesystem;
    const fs::path path(chosen);
    const std::string stem = path.stem().string();
    if (path.extension() != ".txt" || stem.empty() || (stem.back() != 'A' && stem.back() != 'B')) {
        return {chosen};
    }
    const std::string base = stem.substr(0, stem.size() - 1);
    const fs::path a = path.parent_path() / (base + "A.txt");
    const fs::path b = path.parent_path() / (base + "B.txt");
    std::error_code error;
    if (fs::is_regular_file(a, error) && fs::is_regular_file(b, error)) {
        return {a.string(), b.string()};
    }
    return {chosen};
}

}  // namespace zentrim
