// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleFlows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ProgramKeys.h"
#include "RegEdit.h"
#include "RynErrorCodes.h"

namespace zentrim {

uint32_t ReadTimeout::For(uint32_t bytes) const {
    constexpr uint64_t kLargest = 0xFFFFFFFFu;
    const uint64_t perBytes = (static_cast<uint64_t>(bytes) * msPerMiB + (1u << 20) - 1) >> 20;
    const uint64_t total = std::min<uint64_t>(kLargest, uint64_t{baseMs} + perBytes);
    return static_cast<uint32_t>(std::max<uint64_t>(1, total));
}

ReadTimeout ReadTimeout::FromSettings() {
    ReadTimeout timeout;
    CRegEdit reg(kProgramKeyParent, kProgramKeyName);
    uint32_t value = 0;
    if (reg.GetDWORD(kReadTimeoutBaseValue, &value) == kRegOk && value != 0) {
        timeout.baseMs = value;
    }
    if (reg.GetDWORD(kReadTimeoutPerMiBValue, &value) == kRegOk && value != 0) {
        timeout.msPerMiB = value;
    }
    return timeout;
}

int ConfigureFpgaFlow(IFRynFPGA* fpga, ILogSink& log, const char* path, bool quick) {
    if (fpga == nullptr) {
        return 1;
    }
    log.ClearLog();
    log.AppendLog("\r\n* Configuring FPGA ...");
    try {
        fpga->ConfigureFPGA(path, quick);
    } catch (const RYNExc& error) {
        log.KeepRecord(error);
        log.AppendLog(std::string("ERROR: FPGA configuration failed:\r\n") + error.szText);
        // The file and, where the system has one, its reason.
        std::FILE* file = std::fopen(path != nullptr ? path : "", "rb");
        const int reason = errno;
        if (path == nullptr || *path == '\0') {
            log.AppendLog("No file was given");
        } else if (file != nullptr) {
            std::fclose(file);
            log.AppendLog(std::string("File: ") + path);
        } else {
            log.AppendLog(std::string("File: ") + path + ": " + std::strerror(reason));
        }
        return 1;
    }
    log.AppendLog("FPGA configured successfully");
    return 0;
}

namespace {

void LogReadHeading(ILogSink& log, uint32_t link) {
    if (link == kRynLinkComport) {
        log.AppendLog("\r\n* Read data from the host comport ...");
    } else if (link == kRynLinkQlk) {
        log.AppendLog("\r\n* Read data from QLK ...");
    }
}

// Reads `bytes` in blocks of at most `blockBytes`, each into where(done) with the time-out of its
// size, telling each block to taken(at, block); the object's own time-out is put back on every
// path. *done tells how far it came.
template <typename Where, typename Taken>
void ReadInBlocks(IFRynFPGA* fpga, uint32_t bytes, uint32_t blockBytes, uint32_t link,
                  const ReadTimeout& timeout, const ReadStopped& stopped, uint32_t* done,
                  Where&& where, Taken&& taken) {
    // A read that gets no bytes would otherwise wait for ever.
    const uint32_t previous = fpga->GetTimeout();
    try {
        do {
            // Stop between blocks too: a block whose bytes are there never waits, so a cancel of
            // the link would find nobody to end.
            if (stopped && stopped()) {
                throw MakeRynError(
                    link == kRynLinkQlk ? ryn::kErrHscCancelled : ryn::kErrComportReadCancelled,
                    "ModuleFlows.cpp", __LINE__);
            }
            const uint32_t block = std::min(bytes - *done, blockBytes);
            uint8_t* at = where(*done);
            fpga->SetTimeout(timeout.For(block));
            fpga->ReadData(at, block, link);
            *done += block;
            taken(at, block);
        } while (*done < bytes);
    } catch (const RYNExc&) {
        fpga->SetTimeout(previous);
        throw;
    }
    fpga->SetTimeout(previous);
}

// A read that timed out without a single byte most often asks a module whose FPGA was never
// configured.
void LogNothingCame(ILogSink& log, const RYNExc& error, uint32_t done) {
    if (error.nCode == ryn::kErrTimeout && done == 0) {
        log.AppendLog("No byte came: the module may not be configured");
    }
}

}  // namespace

int ReadDataFlow(IFRynFPGA* fpga, ILogSink& log, void* buffer, uint32_t bytes, uint32_t link,
                 const ReadTimeout& timeout, const ReadProgress& progress,
                 const ReadStopped& stopped) {
    if (fpga == nullptr) {
        return 1;
    }
    LogReadHeading(log, link);
    // One read of the whole, or blocks with the progress told after each.
    uint32_t done = 0;
    try {
        ReadInBlocks(
            fpga, bytes, progress ? kReadBlockBytes : bytes, link, timeout, stopped, &done,
            [buffer](uint32_t at) { return static_cast<uint8_t*>(buffer) + at; },
            [&](const uint8_t*, uint32_t) {
                if (progress) {
                    progress(done);
                }
            });
    } catch (const RYNExc& error) {
        log.KeepRecord(error);
        log.AppendLog(std::string("ERROR: Cannot read data:\r\n") + error.szText);
        LogNothingCame(log, error, done);
        return 1;
    }
    log.AppendLog("Done.");
    return 0;
}

int ReadBlocksFlow(IFRynFPGA* fpga, ILogSink& log, uint32_t bytes, uint32_t link,
                   const ReadTimeout& timeout, const ReadBlock& block, const ReadProgress& progress,
                   const ReadStopped& stopped) {
    if (fpga == nullptr) {
        return 1;
    }
    LogReadHeading(log, link);
    // One block's buffer, filled by each read before it is handed on: never zeroed.
    const uint32_t blockBytes = std::max<uint32_t>(std::min(bytes, kReadBlockBytes), 1);
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(blockBytes);
    uint32_t done = 0;
    try {
        ReadInBlocks(
            fpga, bytes, blockBytes, link, timeout, stopped, &done,
            [&buffer](uint32_t) { return buffer.get(); },
            [&](const uint8_t* data, uint32_t size) {
                block(done - size, data, size);
                if (progress) {
                    progress(done);
                }
            });
    } catch (const RYNExc& error) {
        log.KeepRecord(error);
        log.AppendLog(std::string("ERROR: Cannot read data:\r\n") + error.szText);
        LogNothingCame(log, error, done);
        log.AppendLog(std::to_string(done) + " of " + std::to_string(bytes) + " bytes were read");
        return 1;
    }
    log.AppendLog("Done.");
    return 0;
}

int StoreDataFlow(IFRynFPGA* fpga, ILogSink& log, const char* file, const void* buffer,
                  uint32_t bytes, uint32_t bitsPerSample) {
    if (fpga == nullptr) {
        return 1;
    }
    log.AppendLog("\r\n* Store data to file ...");
    try {
        fpga->StoreDataToFile(file, buffer, bytes, bitsPerSample, nullptr);
    } catch (const RYNExc& error) {
        log.KeepRecord(error);
        log.AppendLog(std::string("ERROR: Cannot store data:\r\n") + error.szText);
        return 1;
    }
    log.AppendLog("Done.");
    return 0;
}

int ResetFlow(IFRynFPGA* fpga, ILogSink& log) {
    if (fpga == nullptr) {
        return 1;
    }
    log.ClearLog();
    log.AppendLog("\r\nResetting TIM and carrier board ...");
    try {
        fpga->ResetCarrier();
        fpga->ResetModule();
    } catch (const RYNExc& error) {
        log.KeepRecord(error);
        log.AppendLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    log.AppendLog("Done");
    return 0;
}

}  // namespace zentrim
