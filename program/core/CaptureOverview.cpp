// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureOverview.h"

#include <algorithm>
#include <array>
#include <span>

#include "CaptureUnits.h"

namespace zentrim {

namespace {

// Values are handed to the pyramids in runs of this many, so that its per-call work is spread
// thin; small enough to stay in the cache.
constexpr size_t kRun = 4096;

// Passes every block on to the text sink first, then decodes the same elements into per-channel
// codes gathered kRun at a time for the line index and the pyramid.
class OverviewSink final : public CaptureSink {
public:
    OverviewSink(std::unique_ptr<CaptureSink> inner, const CaptureShape& shape,
                 const std::vector<std::string>& files, ryn::analysis::SampleCoding coding,
                 CaptureWrittenReport report)
        : m_inner(std::move(inner)), m_shape(shape), m_walker(shape), m_report(std::move(report)) {
        m_written.sampleBits = shape.sampleBits;
        m_written.elementBytes = shape.elementBytes;
        m_written.coding = coding;
        // Only channels that have a file name get a pyramid and a line index; further channels of
        // the shape are not tracked.
        for (size_t c = 0; c < shape.channels && c < files.size(); ++c) {
            m_written.channels.push_back({files[c], 0, nullptr, nullptr});
            m_pyramids.push_back(std::make_shared<ryn::analysis::MinMaxPyramid>());
            m_lines.push_back(std::make_shared<TextLineIndex>());
        }
        // One run buffer per tracked channel, which sets how many channels Take decodes.
        m_codes.resize(m_pyramids.size());
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        m_inner->Take(offset, data, bytes);
        const uint32_t size = m_shape.elementBytes;
        const uint32_t bits = m_shape.sampleBits;
        // Only the codes are taken out per unit; the indexes and pyramids take them in runs.
        m_walker.Walk(offset, data, bytes, [&](const uint8_t* unit) {
            for (size_t c = 0; c < m_codes.size(); ++c) {
                m_codes[c][m_filled] = ElementCode(unit + c * size, size, bits);
            }
            // A full run is flushed at once, so m_filled never goes past kRun.
            if (++m_filled == kRun) {
                Flush();
            }
        });
    }

    int Finish(IAcquisitionHost& host) override {
        const int result = m_inner->Finish(host);
        // After a failed write, or with no report to give, nothing is flushed or reported, so a
        // view never gets files that were not put in place.
        if (result != 0 || !m_report) {
            return result;
        }
        // The last, partial run is flushed before the counts are read.
        Flush();
        for (size_t c = 0; c < m_pyramids.size(); ++c) {
            // A file's value count is the number of samples its pyramid took.
            m_written.channels[c].values = m_pyramids[c]->Samples();
            m_written.channels[c].overview = m_pyramids[c];
            m_written.channels[c].lines = m_lines[c];
        }
        m_report(m_written);
        return result;
    }

private:
    void Flush() {
        const uint32_t bits = m_shape.sampleBits;
        const ryn::analysis::SampleCoding coding = m_written.coding;
        for (size_t c = 0; c < m_codes.size(); ++c) {
            // The line index takes the raw codes, as the text shows them; the pyramid takes signed
            // values.
            m_lines[c]->AddRun(std::span(m_codes[c].data(), m_filled));
            for (size_t i = 0; i < m_filled; ++i) {
                // m_values serves every channel in turn, as each channel's run is converted and
                // appended before the next begins.
                m_values[i] = ryn::analysis::SignedValue(m_codes[c][i], bits, coding);
            }
            m_pyramids[c]->Append(std::span(m_values.data(), m_filled));
        }
        // Reset once after all channels, since they share one fill count.
        m_filled = 0;
    }

    std::unique_ptr<CaptureSink> m_inner;
    CaptureShape m_shape;
    UnitWalker m_walker;
    CaptureWrittenReport m_report;
    CaptureWritten m_written;
    std::vector<std::shared_ptr<ryn::analysis::MinMaxPyramid>> m_pyramids;
    std::vector<std::shared_ptr<TextLineIndex>> m_lines;
    std::vector<std::array<uint32_t, kRun>> m_codes;  // the run of each channel
    std::array<int32_t, kRun> m_values{};
    size_t m_filled = 0;
};

}  // namespace

int32_t ElementValue(const uint8_t* element, uint32_t elementBytes, uint32_t sampleBits,
                     ryn::analysis::SampleCoding coding) {
    // The width is capped at 32 for the signed conversion, as ElementCode keeps at most 32 bits.
    return ryn::analysis::SignedValue(ElementCode(element, elementBytes, sampleBits),
                                      std::min<uint32_t>(sampleBits, 32), coding);
}

std::unique_ptr<CaptureSink> MakeOverviewSink(std::unique_ptr<CaptureSink> inner,
                                              const CaptureShape& shape,
                                              const std::vector<std::string>& files,
                                              ryn::analysis::SampleCoding coding,
                                              CaptureWrittenReport report) {
    return std::make_unique<OverviewSink>(std::move(inner), shape, files, coding,
                                          std::move(report));
}

}  // namespace zentrim
