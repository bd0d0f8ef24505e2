// SPDX-License-Identifier: GPL-3.0-or-later
// A page's capture flow run into memory: the kept samples of each channel go straight from the
// read's blocks into buffers that numpy then owns, with no copy of the whole capture between; or
// the kept bytes as raw words; with the page's files besides when asked.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CaptureStream.h"
#include "ContextHost.h"

namespace rynpy {

namespace py = pybind11;

// Memory of one array, handed to numpy whole once filled.
class ArrayBuffer {
public:
    ArrayBuffer() = default;
    // Made on the worker, without the GIL: the type is named ("int16"), not yet a numpy type.
    ArrayBuffer(const char* type, size_t itemBytes, size_t elements);
    uint8_t* Data() { return m_data.get(); }
    // Gives the memory to a numpy array (GIL held); the buffer is empty afterwards.
    py::array Release();

private:
    struct Free {
        void operator()(uint8_t* memory) const;
    };
    const char* m_type = "uint8";
    size_t m_elements = 0;
    std::unique_ptr<uint8_t, Free> m_data;
};

// The array of elementBytes-wide samples: uint8, int16 (masked to the sample width as the files
// show them) or int32.
ArrayBuffer SampleBuffer(uint32_t elementBytes, size_t elements);

enum class CaptureInto {
    kChannels,          // one array per channel that the page stores
    kChannelsAndFiles,  // the same, and the page's files
    kRaw,               // the kept bytes as uint32 words, as `ryn capture --format raw` writes them
};

// The flows' services over the action's context, with the capture going where asked. Buffers
// are made on the worker as the flow tells the shape; the arrays are taken with the GIL held
// once the operation has ended.
class CaptureHost final : public zentrim::ContextHost {
public:
    CaptureHost(CaptureInto into, uint32_t bytes, uint32_t avoid)
        : m_into(into), m_bytes(bytes), m_avoid(avoid) {}
    std::unique_ptr<zentrim::CaptureSink> MakeSink(const zentrim::CaptureShape& shape,
                                                   const std::vector<std::string>& files) override;

    // The arrays of the capture: a tuple of one array per channel, or the raw words.
    py::object Arrays();
    const std::vector<std::string>& Files() const { return m_files; }

private:
    CaptureInto m_into;
    uint32_t m_bytes;
    uint32_t m_avoid;
    std::vector<ArrayBuffer> m_buffers;
    std::vector<std::string> m_files;
};

}  // namespace rynpy
