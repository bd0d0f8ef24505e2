// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn427Acquire.h"

#include <cmath>
#include <new>
#include <vector>

namespace zentrim {

namespace {

constexpr uint64_t kLargestPlayback = kRyn427MaxPlayback;

// Rejects NaN, the infinities, zero and negative values.
bool UsableFrequency(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// Fills the module memory with the waveform. The notifications are switched on again and the
// buffer is freed however the write ends.
int FillMemory(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request, uint32_t total) {
    // The buffer is rounded up to whole 32-bit words, and the count is computed in 64 bits so that
    // a total near 2^32 does not wrap. For example, a total of 1025 bytes gives 257 words. A
    // bad_alloc returns 1 with no log line.
    std::vector<uint32_t> samples;
    try {
        // Every byte of the count has its place, and a selection the generator does not know
        // leaves zeros rather than whatever the memory held.
        samples.assign((uint64_t{total} + 3) / 4, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // The waveform is generated before the callback is removed, so a throw here reaches
    // SetUpPlayback's catch with the notifications untouched.
    module->GenerateWaveform(request.signalSelection, kRyn427Amplitude, request.samplingFrequency,
                             request.signalFrequency, reinterpret_cast<int32_t*>(samples.data()),
                             total);
    // The destructor reinstalls the callback whether WriteMemory returns or throws. The guard
    // exists before RemoveCallback runs, so a throw from RemoveCallback is covered as well.
    struct Reinstall {
        IRyn427Host& host;
        ~Reinstall() { host.InstallCallback(); }
    } reinstall{host};
    host.RemoveCallback();
    module->WriteMemory(samples.data(), total);
    return 0;
}

// The set-up must precede the fill and the start. With any source other than the host, the memory
// is not written and only the set-up and start are sent. Module errors are kept by the host and
// logged.
int SetUpPlayback(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request,
                  uint32_t total) {
    if (module == nullptr) {
        return 1;
    }
    try {
        // Ryn427StartPlayback has already checked that the rounded length is at most 0xFFFFFFF8,
        // so the cast to 32 bits loses nothing.
        module->SetupPlayback(static_cast<uint32_t>(Ryn427PlaybackLength(total)), request.address);
        if (request.source == kRyn427FromHost && FillMemory(module, host, request, total) != 0) {
            return 1;
        }
        module->StartPlayback();
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    return 0;
}

// The played block as 32-bit samples, after the avoided bytes rounded down to whole words.
int ReadAndStoreBlock(IRyn427Host& host, const Ryn427Request& request, uint32_t total) {
    CaptureShape shape;
    shape.channels = 1;
    shape.elementBytes = 4;
    shape.sampleBits = 32;
    // Both counts round down to whole words: 6 avoided bytes skip 4, and 1023 requested bytes read
    // 255 words.
    shape.skipBytes = request.bytesToAvoid / 4 * 4;
    shape.elements = request.bytes / 4;
    return ReadAndStore(host, request.hostLink, total, shape, {request.saveFile});
}

}  // namespace

// Rounds up to a multiple of 8: 0 gives 0, 1 gives 8, 8 gives 8 and 1025 gives 1032. In 64 bits, a
// length just under 2^32 rounds past 32 bits instead of wrapping to a small value.
uint64_t Ryn427PlaybackLength(uint64_t bytes) {
    return (bytes + 7) / 8 * 8;
}

int Ryn427StartPlayback(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request) {
    // The sum is computed in 64 bits because two 32-bit counts can add up past 2^32.
    const uint64_t total = uint64_t{request.bytes} + request.bytesToAvoid;
    if (request.bytes == 0) {
        host.AddLog(kNoBytesLine);
        return 1;
    }
    // A total of 0xFFFFFFF9 rounds to 0x100000000, which is above the limit. After this check the
    // total fits in 32 bits, so the cast at the end is exact.
    if (Ryn427PlaybackLength(total) > kLargestPlayback) {
        host.AddLog(kRyn427PlaybackLine);
        return 1;
    }
    // An unknown source returns 1 without a log line.
    if (request.source != kRyn427FromHost && request.source != kRyn427FromMxb) {
        return 1;
    }
    if (request.source == kRyn427FromHost && (!UsableFrequency(request.samplingFrequency) ||
                                              !UsableFrequency(request.signalFrequency))) {
        host.AddLog("ERROR: The sampling and signal frequencies must be positive");
        return 1;
    }
    return SetUpPlayback(module, host, request, static_cast<uint32_t>(total));
}

// The steps run in order: the capture check, the playback, then the read. The counts.total from
// the check is what the read uses, and the read is skipped when either earlier step returns 1.
int Ryn427Acquire(IFRyn427* module, IRyn427Host& host, const Ryn427Request& request) {
    CaptureCounts counts;
    if (CheckCaptureBeforeArming(host, request.hostLink, request.bytes, request.bytesToAvoid,
                                 request.saveFile, &counts) != 0 ||
        Ryn427StartPlayback(module, host, request) != 0) {
        return 1;
    }
    return ReadAndStoreBlock(host, request, counts.total);
}

}  // namespace zentrim
