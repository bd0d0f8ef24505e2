// SPDX-License-Identifier: LGPL-2.1-or-later
#include "SBFManage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"
#include "UniqueFile.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr uint8_t kConfigStartByte = 0xFF;
constexpr size_t kScanBlockBytes = 64 * 1024;
constexpr size_t kExtractBlockBytes = 1 << 20;
constexpr uint8_t kStartMarker[4] = {0xBC, 0xBC, 0xBC, 0xBC};
constexpr uint8_t kEndMarker[4] = {0x00, 0xBC, 0xBC, 0xBC};  // 0xBCBCBC00, little-endian

// 16 bytes as two 64-bit lanes. Written with vector types, the compiler emits vector code at
// any optimisation level, so the build users run is as fast as the one the figures come from.
using Block = uint64_t __attribute__((vector_size(16)));
constexpr size_t kBlockBytes = sizeof(Block);

// Swaps neighbouring bits, then bit pairs, then nibbles, inside every byte.
Block ReverseBitsInEachByte(Block block) {
    const Block ones = {~0ULL, ~0ULL};
    const Block m1 = ones & 0x5555555555555555ULL;
    const Block m2 = ones & 0x3333333333333333ULL;
    const Block m4 = ones & 0x0F0F0F0F0F0F0F0FULL;
    block = (block >> 1 & m1) | (block & m1) << 1;
    block = (block >> 2 & m2) | (block & m2) << 2;
    block = (block >> 4 & m4) | (block & m4) << 4;
    return block;
}

}  // namespace

// One reversal for every byte: whole blocks in place, the last partial one through a zero-padded
// copy.
void ReverseBitOrder(uint8_t* data, size_t count) {
    size_t i = 0;
    for (; i + kBlockBytes <= count; i += kBlockBytes) {
        Block block;
        std::memcpy(&block, data + i, kBlockBytes);
        block = ReverseBitsInEachByte(block);
        std::memcpy(data + i, &block, kBlockBytes);
    }
    if (i < count) {
        Block block{};
        std::memcpy(&block, data + i, count - i);
        block = ReverseBitsInEachByte(block);
        std::memcpy(data + i, &block, count - i);
    }
}

CSBFManage::~CSBFManage() {
    Close();
}

void CSBFManage::Close() {
    if (m_hFile != nullptr) {
        std::fclose(m_hFile);
        m_hFile = nullptr;
    }
    m_nFileSize = 0;
    m_nDataStart = 0;
}

uint32_t CSBFManage::Open(const char* fileName) {
    Close();
    if (fileName == nullptr) {
        return kCannotOpen;
    }
    UniqueFile file(std::fopen(fileName, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return kCannotOpen;
    }
    // Sizes are 32-bit throughout the configuration path; a larger file cannot be sent anyway.
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX) {
        return kCannotOpen;
    }
    m_hFile = file.release();
    m_nFileSize = static_cast<uint32_t>(size);
    const uint32_t found = FindStart(&m_nDataStart);
    if (found == kStartNotFound) {
        return kNoData;
    }
    if (found != kOk) {
        return found;
    }
    return std::fseek(m_hFile, static_cast<long>(m_nDataStart), SEEK_SET) == 0 ? kOk : kCannotOpen;
}

uint32_t CSBFManage::FindStart(uint32_t* position) {
    if (m_hFile == nullptr) {
        return kNoFile;
    }
    if (std::fseek(m_hFile, 0, SEEK_SET) != 0) {
        return kCannotOpen;
    }
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(kScanBlockBytes);
    uint64_t offset = 0;
    for (;;) {
        const size_t got = std::fread(block.get(), 1, kScanBlockBytes, m_hFile);
        if (const void* hit = std::memchr(block.get(), kConfigStartByte, got)) {
            const auto inBlock = static_cast<const uint8_t*>(hit) - block.get();
            if (position != nullptr) {
                *position = static_cast<uint32_t>(offset + static_cast<uint64_t>(inBlock));
            }
            return kOk;
        }
        offset += got;
        if (got < kScanBlockBytes) {
            // A directory, or a file that failed part way, has no data we can trust.
            return std::ferror(m_hFile) != 0 ? kCannotOpen : kStartNotFound;
        }
    }
}

uint32_t CSBFManage::ReadData(uint8_t* buffer, uint32_t count) {
    if (m_hFile == nullptr) {
        return kNoFile;
    }
    if (buffer == nullptr) {
        return kNoBuffer;
    }
    // A file that shrank since its size was taken must not pass as whole configuration data.
    if (std::fread(buffer, 1, count, m_hFile) != count) {
        return kCannotOpen;
    }
    ReverseBitOrder(buffer, count);
    return kOk;
}

uint32_t CSBFManage::GetRawData(const char* fileName, uint8_t* buffer, uint32_t* length) {
    const uint32_t opened = Open(fileName);
    if (opened != kOk) {
        return opened;
    }
    if (length == nullptr) {
        return kNoBuffer;
    }
    const uint32_t count = DataSize();
    if (*length < count) {
        *length = count;
        return kBufferTooSmall;
    }
    const uint32_t read = ReadData(buffer, count);
    if (read == kOk) {
        *length = count;
    }
    return read;
}

void ExtractRawDataFile(const char* bitFile, std::FILE* raw) {
    if (raw == nullptr) {
        RYN_RAISE(ryn::kErrRawFile);
    }
    CSBFManage bitstream;
    if (bitstream.Open(bitFile) != CSBFManage::kOk) {
        RYN_RAISE(ryn::kErrRawData);
    }
    // Block by block rather than all at once: a bitstream of tens of megabytes then needs no
    // buffer of its size, and the reversal runs on data that is still in the cache.
    uint32_t remaining = bitstream.DataSize();
    const auto block =
        std::make_unique_for_overwrite<uint8_t[]>(std::min<size_t>(remaining, kExtractBlockBytes));
    // A raw file cut short would load a broken configuration, so a failed write is an error.
    bool written = std::fwrite(kStartMarker, 1, sizeof kStartMarker, raw) == sizeof kStartMarker;
    while (remaining != 0) {
        const auto count = static_cast<uint32_t>(std::min<size_t>(remaining, kExtractBlockBytes));
        if (bitstream.ReadData(block.get(), count) != CSBFManage::kOk) {
            RYN_RAISE(ryn::kErrRawData);
        }
        written = written && std::fwrite(block.get(), 1, count, raw) == count;
        remaining -= count;
    }
    written = written && std::fwrite(kEndMarker, 1, sizeof kEndMarker, raw) == sizeof kEndMarker;
    // Whatever is still buffered must reach the file before the file is read back and sent.
    if (std::fflush(raw) != 0 || std::ferror(raw) != 0 || !written) {
        RYN_RAISE(ryn::kErrRawFile);
    }
}
