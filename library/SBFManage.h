// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading the configuration data out of an FPGA bitstream file: everything from the first 0xFF
// byte to the end, each byte bit-reversed as the module expects it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CSBFManage {
public:
    // Status values of the operations.
    static constexpr uint32_t kOk = 0;
    static constexpr uint32_t kStartNotFound = 1;  // FindStart only; Open turns it into kNoData
    static constexpr uint32_t kCannotOpen = 2;     // also: the file cannot be read
    static constexpr uint32_t kNoFile = 3;
    static constexpr uint32_t kNoData = 5;
    static constexpr uint32_t kBufferTooSmall = 7;
    static constexpr uint32_t kNoBuffer = 8;

    CSBFManage() = default;
    virtual ~CSBFManage();
    CSBFManage(const CSBFManage&) = delete;
    CSBFManage& operator=(const CSBFManage&) = delete;

    // Opens the bitstream (closing any opened before) and finds its configuration data.
    [[nodiscard]] uint32_t Open(const char* fileName);
    // Offset of the first 0xFF byte of the open file.
    [[nodiscard]] uint32_t FindStart(uint32_t* position);
    // Opens fileName and reads its configuration data, bit-reversed, into buffer. With a length
    // below the data size, stores the size in length and answers kBufferTooSmall; on success
    // length holds the number of bytes read.
    [[nodiscard]] uint32_t GetRawData(const char* fileName, uint8_t* buffer, uint32_t* length);

    // Number of configuration bytes of the open file.
    uint32_t DataSize() const { return m_nFileSize - m_nDataStart; }
    // Reads the next count configuration bytes of the open file, bit-reversed; the first read
    // after Open starts at the data start. kCannotOpen when the file ends early or fails.
    [[nodiscard]] uint32_t ReadData(uint8_t* buffer, uint32_t count);

private:
    void Close();

    std::FILE* m_hFile = nullptr;
    uint32_t m_nFileSize = 0;
    uint32_t m_nDataStart = 0;
};

// Reverses the bit order of every byte in place: bit 7 becomes bit 0, bit 0 becomes bit 7.
void ReverseBitOrder(uint8_t* data, size_t count);

// Writes the raw configuration file that the module loads into raw, a file opened for writing:
// start word 0xBCBCBCBC, the bitstream's configuration data bit-reversed, end word 0xBCBCBC00.
// Raises 0x000C0001 when it cannot be written (or raw is null) and 0x000C0002 when the bitstream
// is missing, unreadable or has no configuration data. The caller closes raw.
void ExtractRawDataFile(const char* bitFile, std::FILE* raw);
