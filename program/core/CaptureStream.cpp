// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureStream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "AcquisitionFiles.h"
#include "BackgroundWrite.h"
#include "CaptureUnits.h"
#include "DecimalText.h"
#include "OutputFile.h"
#include "RynErrorCodes.h"
#include "SigmfMeta.h"

namespace zentrim {

namespace {

constexpr const char* kRynSourceFile = "CaptureStream.cpp";
// Text is gathered in blocks of this size before it goes to the file.
constexpr size_t kTextBlockBytes = 1 << 20;
// Room for the longest line and the comma that may follow it, and for the 8-byte store of a
// table line.
constexpr size_t kLineRoom = ryn::text::kMaxSampleBytes + 1;

// Text gathered in one block and handed to the file whole. The file takes a full block on a
// thread of its own while the next one is made in a second block.
class TextBlock {
public:
    explicit TextBlock(OutputFile& file)
        : m_text(kTextBlockBytes), m_writing(kTextBlockBytes), m_write(file) {}

    // Room for one more line.
    char* Reserve() {
        if (m_text.size() - m_used < kLineRoom) {
            HandOn();
        }
        return m_text.data() + m_used;
    }
    // How many more lines fit, at least one (the block is handed on first when none does).
    size_t LinesOfRoom() {
        Reserve();
        return (m_text.size() - m_used) / kLineRoom;
    }
    void Commit(char* end) { m_used = static_cast<size_t>(end - m_text.data()); }
    // Takes back the last bytes appended; they are still in the block.
    void Retract(size_t bytes) { m_used -= bytes; }
    void Append(const std::string& text) {
        for (const char c : text) {
            *Reserve() = c;
            ++m_used;
        }
    }
    // Everything appended is in the file (or its failure is) on return.
    void Flush() {
        HandOn();
        m_write.Wait();
    }

private:
    void HandOn() {
        if (m_used != 0) {
            m_write.Wait();
            m_text.swap(m_writing);
            m_write.Start(std::span(reinterpret_cast<const uint8_t*>(m_writing.data()), m_used));
        }
        m_used = 0;
    }

    std::vector<char> m_text;
    std::vector<char> m_writing;  // the block the file is taking
    size_t m_used = 0;
    BackgroundWrite m_write;  // last: waits for the block being written before the blocks go
};

// The lines of one channel's elements: samples of up to 16 bits (all but the Ryn427's) through the
// table of every line, which is many times faster than formatting each value; wider ones as the
// library formats them.
class ElementText {
public:
    explicit ElementText(const CaptureShape& shape)
        : m_size(shape.elementBytes),
          m_bits(shape.sampleBits),
          m_mask(shape.sampleBits >= 32 ? ~0u : (1u << shape.sampleBits) - 1) {
        if (m_size <= 2 && m_bits <= ryn::text::ShortLineTable::kMaxBits) {
            m_table.emplace(m_bits);
        }
    }

    // The lines of `count` elements that lie `stride` bytes apart, from `element` on; out has
    // room for `count` lines. Returns the end.
    char* Lines(char* out, const uint8_t* element, size_t stride, size_t count) const {
        if (m_table && m_size == 1) {
            for (size_t i = 0; i < count; ++i, element += stride) {
                const auto value = static_cast<int8_t>(element[0]);
                out = m_table->Write(out, static_cast<uint32_t>(int32_t{value}) & m_mask);
            }
        } else if (m_table) {
            for (size_t i = 0; i < count; ++i, element += stride) {
                int16_t value;
                std::memcpy(&value, element, sizeof value);
                out = m_table->Write(out, static_cast<uint32_t>(int32_t{value}) & m_mask);
            }
        } else {
            for (size_t i = 0; i < count; ++i, element += stride) {
                out = ryn::text::WriteSampleLine(out, element, m_size, m_bits);
            }
        }
        return out;
    }

private:
    size_t m_size;
    uint32_t m_bits;
    uint32_t m_mask;
    std::optional<ryn::text::ShortLineTable> m_table;
};

// What a failed store logs, with the library's record of a file that cannot be written.
void LogStoreFailure(IAcquisitionHost& host) {
    const RYNExc record = MakeRynError(ryn::kErrOpenFile, kRynSourceFile, __LINE__);
    host.KeepRecord(record);
    host.AddLog(std::string("ERROR: Cannot store data:\r\n") + record.szText);
}

// A file opened before the read; a failure to open is reported when the store is.
struct StreamFile {
    explicit StreamFile(const std::string& path) : opened(file.Open(path)) {}
    bool Commit() { return opened && file.Commit(); }

    OutputFile file;
    bool opened;
};

class TextSink final : public CaptureSink {
public:
    TextSink(const CaptureShape& shape, const std::vector<std::string>& files)
        : m_shape(shape), m_walker(shape), m_element(shape) {
        for (size_t c = 0; c < shape.channels && c < files.size(); ++c) {
            m_files.push_back(std::make_unique<StreamFile>(files[c]));
            m_texts.push_back(std::make_unique<TextBlock>(m_files.back()->file));
        }
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        const size_t size = m_shape.elementBytes;
        const size_t unit = m_shape.UnitBytes();
        // Each channel's lines of a run at a time, as many as its block has room for.
        m_walker.WalkRuns(offset, data, bytes, [&](const uint8_t* units, size_t count) {
            for (size_t c = 0; c < m_texts.size(); ++c) {
                TextBlock& text = *m_texts[c];
                for (size_t done = 0; done < count;) {
                    const size_t lines = std::min(count - done, text.LinesOfRoom());
                    text.Commit(m_element.Lines(text.Reserve(), units + done * unit + c * size,
                                                unit, lines));
                    done += lines;
                }
            }
            m_any = true;
        });
    }

    int Finish(IAcquisitionHost& host) override {
        bool failed = false;
        for (size_t c = 0; c < m_files.size(); ++c) {
            host.AddLog("\r\n* Store data to file ...");
            // The last value keeps no line end, as in the library's files.
            if (m_any) {
                m_texts[c]->Retract(ryn::text::kLineEndBytes);
            }
            m_texts[c]->Flush();
            if (m_files[c]->Commit()) {
                host.AddLog("Done.");
            } else {
                LogStoreFailure(host);
                failed = true;
            }
        }
        return failed ? 1 : 0;
    }

private:
    CaptureShape m_shape;
    UnitWalker m_walker;
    ElementText m_element;
    std::vector<std::unique_ptr<StreamFile>> m_files;
    std::vector<std::unique_ptr<TextBlock>> m_texts;
    bool m_any = false;
};

class CsvSink final : public CaptureSink {
public:
    CsvSink(const CaptureShape& shape, const std::string& file, const std::string& header)
        : m_shape(shape), m_walker(shape), m_element(shape), m_file(file), m_text(m_file.file) {
        m_text.Append(header + "\n");
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        const size_t size = m_shape.elementBytes;
        m_walker.Walk(offset, data, bytes, [&](const uint8_t* unit) {
            for (size_t c = 0; c < m_shape.channels; ++c) {
                // The value's line end becomes the column's separator or the row's end.
                char* end = m_element.Lines(m_text.Reserve(), unit + c * size, size, 1) -
                            ryn::text::kLineEndBytes;
                *end++ = c + 1 < m_shape.channels ? ',' : '\n';
                m_text.Commit(end);
            }
        });
    }

    int Finish(IAcquisitionHost& host) override {
        m_text.Flush();
        if (!m_file.Commit()) {
            LogStoreFailure(host);
            return 1;
        }
        return 0;
    }

private:
    CaptureShape m_shape;
    UnitWalker m_walker;
    ElementText m_element;
    StreamFile m_file;
    TextBlock m_text;
};

class RawSink final : public CaptureSink {
public:
    RawSink(uint64_t from, uint64_t bytes, const std::string& file)
        : m_from(from), m_to(from + bytes), m_file(file) {}

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        const uint64_t from = std::max(offset, m_from);
        const uint64_t to = std::min(offset + bytes, m_to);
        if (from < to && m_file.opened) {
            m_file.file.Write(std::span(data + (from - offset), static_cast<size_t>(to - from)));
        }
    }

    int Finish(IAcquisitionHost& host) override {
        if (!m_file.Commit()) {
            LogStoreFailure(host);
            return 1;
        }
        return 0;
    }

private:
    uint64_t m_from;
    uint64_t m_to;
    StreamFile m_file;
};

class SigmfSink final : public CaptureSink {
public:
    SigmfSink(const CaptureShape& shape, bool twosComplement, const std::string& dataFile,
              const std::string& metaFile, std::string metaText)
        : m_shape(shape),
          m_coding(twosComplement ? ryn::analysis::SampleCoding::kTwosComplement
                                  : ryn::analysis::SampleCoding::kOffsetBinary),
          m_walker(shape),
          m_data(dataFile),
          m_meta(metaFile),
          m_dataPath(dataFile),
          m_metaText(std::move(metaText)) {
        m_block.reserve(kTextBlockBytes);
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        const size_t unitBytes = m_shape.UnitBytes();
        m_walker.Walk(offset, data, bytes, [&](const uint8_t* unit) {
            const size_t at = m_block.size();
            m_block.insert(m_block.end(), unit, unit + unitBytes);
            for (size_t c = 0; c < m_shape.channels; ++c) {
                ryn::analysis::ToSigmfElement(m_block.data() + at + c * m_shape.elementBytes,
                                              m_shape.elementBytes, m_shape.sampleBits, m_coding);
            }
            if (m_block.size() + unitBytes > kTextBlockBytes) {
                Flush();
            }
        });
    }

    int Finish(IAcquisitionHost& host) override {
        Flush();
        if (m_meta.opened) {
            m_meta.file.Write(
                std::span(reinterpret_cast<const uint8_t*>(m_metaText.data()), m_metaText.size()));
        }
        // The recording is its two files: the metadata goes in place only after the data did, and
        // data whose metadata could not follow is taken away again rather than left unreadable.
        if (!m_data.Commit()) {
            LogStoreFailure(host);
            return 1;
        }
        if (!m_meta.Commit()) {
            std::remove(m_dataPath.c_str());
            LogStoreFailure(host);
            return 1;
        }
        return 0;
    }

private:
    void Flush() {
        if (!m_block.empty() && m_data.opened) {
            m_data.file.Write(std::span(m_block.data(), m_block.size()));
        }
        m_block.clear();
    }

    CaptureShape m_shape;
    ryn::analysis::SampleCoding m_coding;
    UnitWalker m_walker;
    StreamFile m_data;
    StreamFile m_meta;
    std::string m_dataPath;
    std::string m_metaText;
    std::vector<uint8_t> m_block;
};

class PyramidTee final : public CaptureSink {
public:
    PyramidTee(std::unique_ptr<CaptureSink> inner, const CaptureShape& shape,
               ryn::analysis::SampleCoding coding,
               std::vector<ryn::analysis::MinMaxPyramid>& pyramids)
        : m_inner(std::move(inner)),
          m_shape(shape),
          m_coding(coding),
          m_walker(shape),
          m_pyramids(pyramids),
          m_values(shape.channels) {
        m_pyramids.assign(shape.channels, {});
        for (std::vector<int32_t>& values : m_values) {
            values.reserve(kTeeBlock);
        }
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        m_inner->Take(offset, data, bytes);
        const uint32_t bits = std::min<uint32_t>(m_shape.sampleBits, 32);
        m_walker.Walk(offset, data, bytes, [&](const uint8_t* unit) {
            for (size_t c = 0; c < m_shape.channels; ++c) {
                uint32_t code = 0;
                for (size_t b = 0; b < m_shape.elementBytes && b < 4; ++b) {
                    code |= uint32_t{unit[c * m_shape.elementBytes + b]} << (8 * b);
                }
                m_values[c].push_back(ryn::analysis::SignedValue(code, bits, m_coding));
            }
            if (m_values[0].size() == kTeeBlock) {
                Flush();
            }
        });
    }

    int Finish(IAcquisitionHost& host) override {
        Flush();
        return m_inner->Finish(host);
    }

private:
    static constexpr size_t kTeeBlock = 4096;

    void Flush() {
        for (size_t c = 0; c < m_values.size(); ++c) {
            m_pyramids[c].Append(m_values[c]);
            m_values[c].clear();
        }
    }

    std::unique_ptr<CaptureSink> m_inner;
    CaptureShape m_shape;
    ryn::analysis::SampleCoding m_coding;
    UnitWalker m_walker;
    std::vector<ryn::analysis::MinMaxPyramid>& m_pyramids;
    std::vector<std::vector<int32_t>> m_values;
};

}  // namespace

std::unique_ptr<CaptureSink> MakePyramidTee(std::unique_ptr<CaptureSink> inner,
                                            const CaptureShape& shape,
                                            ryn::analysis::SampleCoding coding,
                                            std::vector<ryn::analysis::MinMaxPyramid>& pyramids) {
    return std::make_unique<PyramidTee>(std::move(inner), shape, coding, pyramids);
}

std::unique_ptr<CaptureSink> MakeTextSink(const CaptureShape& shape,
                                          const std::vector<std::string>& files) {
    return std::make_unique<TextSink>(shape, files);
}

std::unique_ptr<CaptureSink> MakeCsvSink(const CaptureShape& shape, const std::string& file,
                                         const std::string& header) {
    return std::make_unique<CsvSink>(shape, file, header);
}

std::unique_ptr<CaptureSink> MakeRawSink(uint64_t from, uint64_t bytes, const std::string& file) {
    return std::make_unique<RawSink>(from, bytes, file);
}

std::unique_ptr<CaptureSink> MakeSigmfSink(const CaptureShape& shape, bool twosComplement,
                                           const std::string& dataFile, const std::string& metaFile,
                                           std::string metaText) {
    return std::make_unique<SigmfSink>(shape, twosComplement, dataFile, metaFile,
                                       std::move(metaText));
}

int ReadAndStore(IAcquisitionHost& host, uint32_t link, uint32_t total, const CaptureShape& shape,
                 const std::vector<std::string>& files) {
    const std::unique_ptr<CaptureSink> sink = host.MakeSink(shape, files);
    const int read =
        host.ReadBlocks(total, link, [&sink](uint64_t offset, const uint8_t* data, size_t bytes) {
            sink->Take(offset, data, bytes);
        });
    if (read != 0) {
        // The sink goes without putting anything in place.
        return 1;
    }
    if (sink->Finish(host) != 0) {
        host.AddLog(kStoreFailedLine);
        return 1;
    }
    return 0;
}

}  // namespace zentrim
