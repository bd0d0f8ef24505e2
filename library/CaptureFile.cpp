// SPDX-License-Identifier: LGPL-2.1-or-later
#include "CaptureFile.h"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "DecimalText.h"
#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"
#include "UniqueFile.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr size_t kBlockBytes = 1 << 20;
using ryn::text::EndLine;
using ryn::text::kLineEnd;
using ryn::text::kLineEndBytes;
using ryn::text::kMaxSampleBytes;
using ryn::text::WriteDecimal;
using ryn::text::WriteShortLine;

// Gathers text in one large block and hands it to the file whole; remembers a failed write.
class BlockWriter {
public:
    explicit BlockWriter(std::FILE* file)
        : m_pFile(file), m_pBlock(std::make_unique_for_overwrite<char[]>(kBlockBytes)) {}

    // Room for one more sample's text.
    char* Reserve() {
        if (kBlockBytes - m_nUsed < kMaxSampleBytes) {
            Flush();
        }
        return m_pBlock.get() + m_nUsed;
    }
    void Commit(char* end) { m_nUsed = static_cast<size_t>(end - m_pBlock.get()); }
    // Takes back the last bytes appended; they are still in the block.
    void Retract(size_t length) { m_nUsed -= length; }
    void Append(const char* text, size_t length) {
        if (kBlockBytes - m_nUsed < length) {
            Flush();
        }
        std::memcpy(m_pBlock.get() + m_nUsed, text, length);
        m_nUsed += length;
    }
    void Flush() {
        if (m_nUsed != 0 && std::fwrite(m_pBlock.get(), 1, m_nUsed, m_pFile) != m_nUsed) {
            m_bFailed = true;
        }
        m_nUsed = 0;
    }
    bool Failed() const { return m_bFailed; }

private:
    std::FILE* m_pFile;
    std::unique_ptr<char[]> m_pBlock;
    size_t m_nUsed = 0;
    bool m_bFailed = false;
};

// The line that dates an acquisition: an empty line, then DD/MM/YYYY at hh:mm:ss.
void WriteTimestamp(BlockWriter& writer) {
    const std::tm local = ryn::platform::LocalTimeNow();
    char line[64];
    const int length = std::snprintf(line, sizeof line, "\r\n%02d/%02d/%04d at %02d:%02d:%02d\r\n",
                                     local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                                     local.tm_hour, local.tm_min, local.tm_sec);
    writer.Append(line, static_cast<size_t>(length));
}

// Every element of the buffer through toLine, which writes its value and a line end and returns
// the end. The last value keeps no line end.
template <typename Element, typename ToLine>
void WriteSamples(BlockWriter& writer, const uint8_t* data, size_t count, ToLine toLine) {
    for (size_t i = 0; i < count; ++i) {
        Element element;
        std::memcpy(&element, data + i * sizeof(Element), sizeof element);
        writer.Commit(toLine(writer.Reserve(), element));
    }
    if (count != 0) {
        writer.Retract(kLineEndBytes);
    }
}

// Values are the element widened with its sign to 32 bits and masked to the width, so below 32
// bits they run from 0 to 2^bits - 1 and 32 bits print signed. Elements of 33 to 64 bits are
// masked to the width and printed unsigned.
void WriteAllSamples(BlockWriter& writer, const uint8_t* data, uint32_t bytes, uint32_t bits) {
    if (bits <= 8) {
        const uint32_t mask = (1u << bits) - 1;
        WriteSamples<int8_t>(writer, data, bytes, [mask](char* out, int8_t element) {
            return WriteShortLine(out, static_cast<uint32_t>(int32_t{element}) & mask);
        });
    } else if (bits <= 16) {
        const uint32_t mask = (1u << bits) - 1;
        WriteSamples<int16_t>(writer, data, bytes / 2, [mask](char* out, int16_t element) {
            return WriteShortLine(out, static_cast<uint32_t>(int32_t{element}) & mask);
        });
    } else if (bits < 32) {
        const uint32_t mask = (1u << bits) - 1;
        WriteSamples<uint32_t>(writer, data, bytes / 4, [mask](char* out, uint32_t element) {
            return EndLine(WriteDecimal(out, element & mask));
        });
    } else if (bits == 32) {
        WriteSamples<int32_t>(writer, data, bytes / 4, [](char* out, int32_t element) {
            return EndLine(WriteDecimal(out, element));
        });
    } else {
        const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        WriteSamples<uint64_t>(writer, data, bytes / 8, [mask](char* out, uint64_t element) {
            return EndLine(WriteDecimal(out, element & mask));
        });
    }
}

// Where the text goes until it is complete, so that a failed store leaves the file as it was: a
// new or replaced file is written beside its name and renamed over it at the end; an appended file
// is cut back to its old length. A target that is not a regular file (a device) is written
// straight, as there is nothing to rename over.
class CaptureTarget {
public:
    CaptureTarget(const char* fileName, bool append) : m_sName(fileName) {
        struct stat existing {};
        const bool exists = ::stat(fileName, &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            return;
        }
        if (append || (exists && !S_ISREG(existing.st_mode))) {
            m_hFile.reset(std::fopen(fileName, append ? "ab" : "wb"));
            if (m_hFile && append && std::fseek(m_hFile.get(), 0, SEEK_END) == 0) {
                m_nOldLength = std::ftell(m_hFile.get());
            }
            return;
        }
        static std::atomic<uint32_t> s_nCounter{0};
        m_sTemp = m_sName + "." + std::to_string(::getpid()) + "-" +
                  std::to_string(s_nCounter.fetch_add(1)) + ".tmp";
        const int fd = ::open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_sTemp.clear();
            return;
        }
        if (exists) {
            (void)::fchmod(fd, existing.st_mode & 07777);  // a replaced file keeps its mode
        }
        m_hFile.reset(::fdopen(fd, "wb"));
        if (!m_hFile) {
            ::close(fd);
            std::remove(m_sTemp.c_str());
            m_sTemp.clear();
        }
    }
    ~CaptureTarget() {
        if (m_bCommitted) {
            return;
        }
        m_hFile.reset();
        if (!m_sTemp.empty()) {
            std::remove(m_sTemp.c_str());
        } else if (m_nOldLength >= 0) {
            (void)::truncate(m_sName.c_str(), m_nOldLength);
        }
    }
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    std::FILE* Stream() const { return m_hFile.get(); }

    // Puts the text in place; false (the file left as it was) when any of it did not get there.
    [[nodiscard]] bool Commit(bool writeFailed) {
        if (!CloseChecked(m_hFile) || writeFailed) {
            return false;
        }
        if (!m_sTemp.empty() && std::rename(m_sTemp.c_str(), m_sName.c_str()) != 0) {
            return false;
        }
        m_bCommitted = true;
        return true;
    }

private:
    std::string m_sName;
    std::string m_sTemp;  // the file beside the name, when there is one
    UniqueFile m_hFile;
    long m_nOldLength = -1;  // an appended file's length before the store
    bool m_bCommitted = false;
};

}  // namespace

namespace ryn {

void StoreSamplesToFile(const char* fileName, const void* data, uint32_t bytes,
                        uint32_t bitsPerSample, const uint16_t* options) {
    if (data == nullptr) {
        RYN_RAISE(kErrBuffer);
    }
    const bool append = options != nullptr && (*options & 0x00FF) != 0;
    const bool timestamp = options != nullptr && (*options & 0xFF00) != 0;
    if (fileName == nullptr) {
        RYN_RAISE(kErrOpenFile);
    }
    // Binary mode: the CR LF line ends are written as such, so the file reads the same everywhere.
    CaptureTarget target(fileName, append);
    if (target.Stream() == nullptr) {
        RYN_RAISE(kErrOpenFile);
    }
    BlockWriter writer(target.Stream());
    if (timestamp) {
        WriteTimestamp(writer);
    }
    if (append) {
        writer.Append(kLineEnd, kLineEndBytes);
    }
    // The header lines stay in the file even when the width turns out to be wrong.
    if (bitsPerSample == 0 || bitsPerSample > 64) {
        writer.Flush();
        if (!target.Commit(writer.Failed())) {
            RYN_RAISE(kErrOpenFile);
        }
        RYN_RAISE(kErrBitCount);
    }
    WriteAllSamples(writer, static_cast<const uint8_t*>(data), bytes, bitsPerSample);
    writer.Flush();
    // A file that did not take every byte must not pass as stored.
    if (!target.Commit(writer.Failed())) {
        RYN_RAISE(kErrOpenFile);
    }
}

}  // namespace ryn
