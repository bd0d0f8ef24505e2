// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureArrays.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rynpy {

namespace {

// A large capture goes into memory of 2 MiB pages where the system offers them, faulted in at
// once: the first touch of fresh 4 KiB pages, one fault each, would otherwise cost more than the
// read itself.
constexpr size_t kHugePageBytes = size_t{2} << 20;

uint8_t* Allocate(size_t bytes) {
    if (bytes < kHugePageBytes) {
        return static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes, 1)));
    }
    const size_t whole = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* memory = std::aligned_alloc(kHugePageBytes, whole);
    if (memory != nullptr) {
        // Only advice: without huge pages, or on a system that does not prefault, the memory
        // works as any other.
        ::madvise(memory, whole, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        ::madvise(memory, whole, MADV_POPULATE_WRITE);
#endif
    }
    return static_cast<uint8_t*>(memory);
}

// The kept units of a read into one buffer per channel. A unit holds one element of each
// channel; one that a block boundary cuts is put together byte by byte.
class ChannelSink final : public zentrim::CaptureSink {
public:
    ChannelSink(const zentrim::CaptureShape& shape, std::vector<ArrayBuffer>& buffers)
        : m_shape(shape),
          m_unit(shape.UnitBytes()),
          m_begin(shape.skipBytes),
          m_end(shape.skipBytes + shape.elements * shape.UnitBytes()) {
        for (ArrayBuffer& buffer : buffers) {
            m_channels.push_back(buffer.Data());
        }
        // A 14-bit sample in a 16-bit element keeps its low bits, as the files write it.
        m_mask16 = shape.sampleBits < 16 ? static_cast<uint16_t>((1u << shape.sampleBits) - 1)
                                         : uint16_t{0xFFFF};
    }

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        uint64_t at = std::max(offset, m_begin);
        const uint64_t to = std::min(offset + bytes, m_end);
        while (at < to && (at - m_begin) % m_unit != 0) {
            PutByte(at, data[at - offset]);
            ++at;
        }
        const uint64_t units = (to > at ? to - at : 0) / m_unit;
        PutUnits((at - m_begin) / m_unit, data + (at - offset), units);
        at += units * m_unit;
        for (; at < to; ++at) {
            PutByte(at, data[at - offset]);
        }
    }

    int Finish(zentrim::IAcquisitionHost&) override {
        // A unit put together byte by byte is masked here, once it is whole.
        if (m_shape.elementBytes == 2 && m_mask16 != 0xFFFF) {
            for (const uint64_t element : m_pieced) {
                for (uint8_t* channel : m_channels) {
                    auto* value = reinterpret_cast<int16_t*>(channel) + element;
                    *value = static_cast<int16_t>(static_cast<uint16_t>(*value) & m_mask16);
                }
            }
        }
        return 0;
    }

private:
    void PutByte(uint64_t at, uint8_t byte) {
        const uint64_t inRead = at - m_begin;
        const uint64_t unit = inRead / m_unit;
        const uint64_t inUnit = inRead % m_unit;
        const uint64_t channel = inUnit / m_shape.elementBytes;
        m_channels[channel][unit * m_shape.elementBytes + inUnit % m_shape.elementBytes] = byte;
        if (inUnit == 0) {
            m_pieced.push_back(unit);
        }
    }

    void PutUnits(uint64_t first, const uint8_t* from, uint64_t units) {
        const size_t channels = m_channels.size();
        if (m_shape.elementBytes == 2) {
            for (size_t c = 0; c < channels; ++c) {
                auto* out = reinterpret_cast<uint16_t*>(m_channels[c]) + first;
                for (uint64_t u = 0; u < units; ++u) {
                    uint16_t value;
                    std::memcpy(&value, from + u * m_unit + c * 2, 2);
                    out[u] = value & m_mask16;
                }
            }
            return;
        }
        const size_t size = m_shape.elementBytes;
        if (channels == 1) {
            std::memcpy(m_channels[0] + first * size, from, units * size);
            return;
        }
        for (size_t c = 0; c < channels; ++c) {
            uint8_t* out = m_channels[c] + first * size;
            for (uint64_t u = 0; u < units; ++u) {
                std::memcpy(out + u * size, from + u * m_unit + c * size, size);
            }
        }
    }

    zentrim::CaptureShape m_shape;
    uint64_t m_unit;
    uint64_t m_begin;
    uint64_t m_end;
    std::vector<uint8_t*> m_channels;
    std::vector<uint64_t> m_pieced;
    uint16_t m_mask16;
};

// The bytes [from, from + bytes) of the read, exactly as received.
class RawSink final : public zentrim::CaptureSink {
public:
    RawSink(uint64_t from, uint64_t bytes, uint8_t* out)
        : m_from(from), m_to(from + bytes), m_out(out) {}

    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        const uint64_t from = std::max(offset, m_from);
        const uint64_t to = std::min(offset + bytes, m_to);
        if (from < to) {
            std::memcpy(m_out + (from - m_from), data + (from - offset), to - from);
        }
    }
    int Finish(zentrim::IAcquisitionHost&) override { return 0; }

private:
    uint64_t m_from;
    uint64_t m_to;
    uint8_t* m_out;
};

// Both sinks get every block; the files are put in place only when the arrays are whole too.
class BothSinks final : public zentrim::CaptureSink {
public:
    BothSinks(std::unique_ptr<zentrim::CaptureSink> first,
              std::unique_ptr<zentrim::CaptureSink> second)
        : m_first(std::move(first)), m_second(std::move(second)) {}
    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        m_first->Take(offset, data, bytes);
        m_second->Take(offset, data, bytes);
    }
    int Finish(zentrim::IAcquisitionHost& host) override {
        const int second = m_second->Finish(host);
        return second != 0 ? second : m_first->Finish(host);
    }

private:
    std::unique_ptr<zentrim::CaptureSink> m_first;
    std::unique_ptr<zentrim::CaptureSink> m_second;
};

}  // namespace

ArrayBuffer::ArrayBuffer(const char* type, size_t itemBytes, size_t elements)
    : m_type(type), m_elements(elements), m_data(Allocate(elements * itemBytes)) {
    if (m_data == nullptr) {
        throw std::bad_alloc();
    }
}

void ArrayBuffer::Free::operator()(uint8_t* memory) const {
    std::free(memory);
}

py::array ArrayBuffer::Release() {
    uint8_t* data = m_data.release();
    const py::capsule owner(data, [](void* memory) { std::free(memory); });
    return py::array(py::dtype(m_type), {m_elements}, {}, data, owner);
}

ArrayBuffer SampleBuffer(uint32_t elementBytes, size_t elements) {
    switch (elementBytes) {
        case 1:
            return {"uint8", 1, elements};
        case 2:
            return {"int16", 2, elements};
        default:
            return {"int32", 4, elements};
    }
}

std::unique_ptr<zentrim::CaptureSink> CaptureHost::MakeSink(const zentrim::CaptureShape& shape,
                                                            const std::vector<std::string>& files) {
    m_buffers.clear();
    if (m_into == CaptureInto::kRaw) {
        // Whole words: a trailing part word is filled with zeros.
        const size_t words = (size_t{m_bytes} + 3) / 4;
        m_buffers.emplace_back("uint32", 4, words);
        if (words != 0) {
            std::memset(m_buffers.back().Data() + (words - 1) * 4, 0, 4);
        }
        return std::make_unique<RawSink>(m_avoid, m_bytes, m_buffers.back().Data());
    }
    for (uint32_t c = 0; c < shape.channels; ++c) {
        m_buffers.push_back(SampleBuffer(shape.elementBytes, shape.elements));
    }
    auto channels = std::make_unique<ChannelSink>(shape, m_buffers);
    if (m_into == CaptureInto::kChannelsAndFiles) {
        m_files = files;
        return std::make_unique<BothSinks>(zentrim::MakeTextSink(shape, files),
                                           std::move(channels));
    }
    return channels;
}

py::object CaptureHost::Arrays() {
    if (m_into == CaptureInto::kRaw) {
        return m_buffers.empty() ? py::object(py::array(py::dtype("uint32"), {size_t{0}}, {}))
                                 : py::object(m_buffers[0].Release());
    }
    py::tuple arrays(m_buffers.size());
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        arrays[i] = m_buffers[i].Release();
    }
    return arrays;
}

}  // namespace rynpy
