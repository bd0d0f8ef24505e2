// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureOverview.h"

#include <algorithm>
#include <cstring>

#include "CaptureUnits.h"

namespace zentrim {

namespace {

// Values are handed to the pyramids in runs of this many, so that its per-call work is spread
// thin; small enough to stay in the cache.
constexpr size_t kRun = 4096;

class OverviewSink final : public CaptureSink {
public:
    OverviewSink(std::unique_ptr<CaptureSink> inner, const CaptureShape& shape,
                 const std::vector<std::string>& files, ryn::analysis::SampleCoding coding,
                 CaptureWrittenReport report)
        : m_inner(std::move(inner)), m_shape(shape), m_walker(shape), m_report(std::move(report)) {
        m_written.sampleBits = shape.sampleBits;
        m_written.elementBytes = shape.elementBytes;
        m_written.coding = coding;
        for (size_t c = 0; c < shape.channels && c < files.size(); ++c) {
            m_written.channels.push_back({files[c], 0, nullptr, nullptr});
            m_pyramids.push_back(std::make_shared<ryn::analysis::MinMaxPyramid>());
            m_lines.push_back(std::make_shared<TextLineIndex>());
            m_runs.emplace_back();
            m_runs.back().reserve(kRun);
        }
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        m_inner->Take(offset, data, bytes);
        const uint32_t size = m_shape.elementBytes;
        m_walker.Walk(offset, data, bytes, [&](const uint8_t* unit) {
            for (size_t c = 0; c < m_runs.size(); ++c) {
                const uint32_t code = ElementCode(unit + c * size, size, m_shape.sampleBits);
                m_lines[c]->Add(code);
                m_runs[c].push_back(
                    ryn::analysis::SignedValue(code, m_shape.sampleBits, m_written.coding));
                if (m_runs[c].size() == kRun) {
                    Flush(c);
                }
            }
        });
    }

    int Finish(IAcquisitionHost& host) override {
        const int result = m_inner->Finish(host);
        if (result != 0 || !m_report) {
            return result;
        }
        for (size_t c = 0; c < m_runs.size(); ++c) {
            Flush(c);
            m_written.channels[c].values = m_pyramids[c]->Samples();
            m_written.channels[c].overview = m_pyramids[c];
            m_written.channels[c].lines = m_lines[c];
        }
        m_report(m_written);
        return result;
    }

private:
    void Flush(size_t channel) {
        m_pyramids[channel]->Append(m_runs[channel]);
        m_runs[channel].clear();
    }

    std::unique_ptr<CaptureSink> m_inner;
    CaptureShape m_shape;
    UnitWalker m_walker;
    CaptureWrittenReport m_report;
    CaptureWritten m_written;
    std::vector<std::shared_ptr<ryn::analysis::MinMaxPyramid>> m_pyramids;
    std::vector<std::shared_ptr<TextLineIndex>> m_lines;
    std::vector<std::vector<int32_t>> m_runs;
};

}  // namespace

uint32_t ElementCode(const uint8_t* element, uint32_t elementBytes, uint32_t sampleBits) {
    uint32_t code = 0;
    std::memcpy(&code, element, std::min<uint32_t>(elementBytes, sizeof code));
    return sampleBits >= 32 ? code : code & ((1u << sampleBits) - 1);
}

int32_t ElementValue(const uint8_t* element, uint32_t elementBytes, uint32_t sampleBits,
                     ryn::analysis::SampleCoding coding) {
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
