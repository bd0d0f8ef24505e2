// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn427: a memory module that moves a block of its memory to the host link or the MXB bus. The
// host programs the block's length and address, may fill the memory sample by sample, and starts
// the transfer. The object keeps no state of its own.
#include <array>
#include <cstdint>

#include "IFRyn427.h"
#include "OpenModule.h"
#include "RegisterWord.h"
#include "RynModel.h"

namespace {

constexpr uint32_t kPlaybackRegister = 4;
constexpr uint32_t kMemoryLowRegister = 0xB;
constexpr uint32_t kMemoryStoreRegister = 0xC;

// The length goes in units of 8 bytes (registers 7 and 8 hold bits 3 to 31 of the byte count);
// the address goes whole, low half first.
constexpr std::array<RegisterWord, 8> PlaybackSetupWords(uint32_t bytes, uint32_t address) {
    return {{
        {kPlaybackRegister, 0x0004},
        {0x7, (bytes >> 3) & 0xFFFF},
        {0x8, bytes >> 19},
        {0x5, address & 0xFFFF},
        {0x6, address >> 16},
        {0x9, 0x0001},
        {kPlaybackRegister, 0x0001},
        {kPlaybackRegister, 0x0000},
    }};
}

static_assert(PlaybackSetupWords(1024, 0)[1].data == 0x0080);
static_assert(PlaybackSetupWords(0x00100000, 0)[2].data == 0x0002);

constexpr RegisterWord kStartPlayback{kPlaybackRegister, 0x0002};

class CRyn427 final : public CRynModel<IFRyn427> {
public:
    explicit CRyn427(IRynBoard* board) : CRynModel(board) {}
    explicit CRyn427(IRynUsbBoard* board) : CRynModel(board) {}

    void SetupPlayback(uint32_t bytes, uint32_t address) override {
        WriteRegisterWords(*this, PlaybackSetupWords(bytes, address));
    }

    void StartPlayback() override { WriteRegister(kStartPlayback.Command()); }

    // The module stores the low half of each element; the high half is not sent, and a last
    // element of fewer than four bytes is left out.
    void WriteMemory(const uint32_t* samples, uint32_t bytes) override {
        if (samples == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            const RegisterWord words[] = {
                {kMemoryLowRegister, samples[i] & 0xFFFF},
                {kMemoryStoreRegister, 0x0000},
            };
            WriteRegisterWords(*this, words);
        }
    }
};

}  // namespace

extern "C" RYN_API IFRyn427* Ryn427Open(uint32_t index) {
    return OpenModule<CRyn427, IFRyn427>(index);
}
