// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading a configuration into the module's FPGA: from a bitstream (extracted into the raw form
// first), from a file already in raw form, or the quick restart that sends only the end word.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "MappedFile.h"
#include "RynErrorCodes.h"
#include "RynFPGA1.h"
#include "SBFManage.h"
#include "TemporaryFile.h"
#include "Thread.h"
#include "UniqueFile.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr const char* kBitstreamMark = ".bit";             // case-sensitive, anywhere in the name
constexpr uint8_t kEndWord[4] = {0x00, 0xBC, 0xBC, 0xBC};  // 0xBCBCBC00, little-endian
constexpr uint32_t kSettleMs = 100;
constexpr const char* kRawFilePrefix = "RawData-";
constexpr const char* kRawFileSuffix = ".tmp";

bool IsBitstreamName(const char* fileName) {
    return fileName != nullptr && std::strstr(fileName, kBitstreamMark) != nullptr;
}

}  // namespace

// Its files and buffers are released on the way out, so an error passes on as a plain record.
void CRynFPGA::ConfigureFPGA(const char* fileName, bool quick) {
    try {
        if (IsBitstreamName(fileName) && !quick) {
            // A file of this configuration's own, new and private, removed on the way out: two
            // configurations at once never read each other's data, and no file of the user's is
            // overwritten or removed.
            const ryn::platform::TemporaryFile raw(kRawFilePrefix, kRawFileSuffix);
            if (!raw.IsOpen()) {
                RYN_RAISE(ryn::kErrRawFile);
            }
            ExtractRawData(fileName, raw.Stream());
            LoadRawFile(raw.Path().c_str(), false);
        } else {
            LoadRawFile(fileName, quick);
        }
    } catch (RYNExc& error) {
        throw RYNExc(error);
    }
    ryn::platform::SleepMs(kSettleMs);
}

void CRynFPGA::ExtractRawData(const char* bitFile, std::FILE* raw) {
    ExtractRawDataFile(bitFile, raw);
}

namespace {

// A file that is not a regular one (a device, a pipe) is read through the C library into a
// buffer; its size is whatever seeking to its end gives.
void SendReadFile(IFRynFPGA& module, const char* fileName) {
    UniqueFile file(std::fopen(fileName, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        RYN_RAISE(ryn::kErrRawFile);
    }
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX) {
        RYN_RAISE(ryn::kErrRawFile);
    }
    const auto bytes = static_cast<uint32_t>(size);
    const auto data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    // A short read would send a configuration cut short: treat it as an unreadable file.
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fread(data.get(), 1, bytes, file.get()) != bytes) {
        RYN_RAISE(ryn::kErrRawFile);
    }
    module.WriteData(data.get(), bytes, kRynLinkComport);
}

}  // namespace

// Sends with WriteData through the interface, so a model that overrides it is obeyed here too.
void CRynFPGA::LoadRawFile(const char* fileName, bool quick) {
    ResetModule();
    if (quick) {
        WriteData(kEndWord, sizeof kEndWord, kRynLinkComport);
        return;
    }
    // A regular file is sent straight from the system's file cache: a buffer of its own would cost
    // a fresh page for every 4 KiB of a configuration of hundreds of megabytes.
    // One transfer carries the whole file, and a transfer's size is 32-bit.
    const ryn::platform::MappedFile file(fileName, UINT32_MAX);
    switch (file.GetStatus()) {
        case ryn::platform::MappedFile::Status::kNotRegular:
            SendReadFile(*this, fileName);
            return;
        case ryn::platform::MappedFile::Status::kTooLarge:
        case ryn::platform::MappedFile::Status::kFailed:
            RYN_RAISE(ryn::kErrRawFile);
        case ryn::platform::MappedFile::Status::kMapped:
            break;
    }
    WriteData(file.Data(), static_cast<uint32_t>(file.Size()), kRynLinkComport);
}
