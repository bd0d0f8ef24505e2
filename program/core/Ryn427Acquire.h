// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn427 acquisition: the module plays a block of its memory (filled by the host with a test
// waveform, or by the MXB bus) back over the host comport, and the host stores it in a text file.
#pragma once

#include <cstdint>
#include <string>

#include "AcquisitionFiles.h"
#include "IFRyn427.h"

namespace zentrim {

// What the acquisition needs of the program around it: its log, the read and store flows, and
// the send notifications of the Ryn427 object (switched off around the memory write, whose
// two words per sample would flood the log).
class IRyn427Host : public IAcquisitionHost {
public:
    virtual void InstallCallback() = 0;
    virtual void RemoveCallback() = 0;

protected:
    ~IRyn427Host() = default;
};

inline constexpr uint32_t kRyn427FromHost = 0;
inline constexpr uint32_t kRyn427FromMxb = 1;
inline constexpr uint32_t kRyn427MaxBytes = 0x3FFFFFFF;
// The module counts its block in 32 bits of bytes, in whole 8-byte units.
inline constexpr uint32_t kRyn427MaxPlayback = 0xFFFFFFF8;
inline constexpr const char* kRyn427PlaybackLine =
    "ERROR: The RYN427 plays at most 4294967288 bytes (bytes to acquire and to avoid together)";
inline constexpr int32_t kRyn427Amplitude = 32767;

struct Ryn427Request {
    std::string saveFile = "data.txt";
    uint32_t hostLink = 0;
    uint32_t bytes = 1024;
    uint32_t bytesToAvoid = 0;
    uint32_t address = 0;
    float samplingFrequency = 500.0f;  // MHz
    float signalFrequency = 20.83f;    // MHz
    uint32_t signalSelection = 0;      // waveform type; one the generator does not know gives zeros
    uint32_t source = kRyn427FromHost;
};

// The module counts its block in 8-byte units and plays only whole units: the length that covers
// a read of `bytes`.
uint64_t Ryn427PlaybackLength(uint64_t bytes);

// Set-up, memory fill (from the host only) and start, after the same checks as the acquisition:
// the module then plays its block. Logs every failure; 0 on success, 1 on failure.
int Ryn427StartPlayback(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request);

// Set-up, memory fill (from the host only), start, read and store. Logs every step and failure;
// 0 on success, 1 on failure (the caller logs the action's closing line).
int Ryn427Acquire(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request);

}  // namespace zentrim
