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
#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"
#include "UniqueFile.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndBytes = sizeof kLineEnd - 1;
constexpr size_t kBlockBytes = 1 << 20;
// Longest sample line: 20 digits (2^64 - 1) and the line end; also room for the 8-byte store of
// the short lines.
constexpr size_t kMaxSampleBytes = kLineEndBytes + 20;

constexpr std::array<char, 200> MakeDigitPairs() {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

constexpr std::array<uint64_t, 20> MakePowersOfTen() {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}

constexpr std::array<uint64_t, 20> kPowersOfTen = MakePowersOfTen();

// Number of decimal digits without a branch per digit: log10 estimated from the bit width
// (1233 / 4096 is just above log10(2)), then corrected by one comparison.
unsigned DecimalDigits(uint64_t value) {
    const uint64_t odd = value | 1;  // the same digit count; keeps 0 at one digit
    const auto estimate = static_cast<unsigned>(std::bit_width(odd) * 1233) >> 12;
    return estimate + 1 - (odd < kPowersOfTen[estimate] ? 1 : 0);
}

// Values wider than 16 bits: std::to_chars is as fast as a hand-rolled writer here (see
// bench/README.md). out has room for the longest value.
template <typename Integer>
char* WriteDecimal(char* out, Integer value) {
    return std::to_chars(out, out + kMaxSampleBytes, value).ptr;
}

// The common case of samples up to 16 bits, below 100000: all five digits and the line end are
// put together in one 64-bit word, the leading zeros shifted out, and the word stored at once.
// Writes up to 8 bytes at out; returns the end of the line.
char* WriteShortLine(char* out, uint32_t value) {
    // Characters are placed from the low byte up; the byte swap below makes that memory order on
    // any machine.
    const auto pair = [](uint32_t twoDigits) {
        return uint64_t{static_cast<uint8_t>(kDigitPairs[2 * twoDigits])} |
               uint64_t{static_cast<uint8_t>(kDigitPairs[2 * twoDigits + 1])} << 8;
    };
    const uint32_t high = value / 100;
    uint64_t text = uint64_t{static_cast<uint8_t>('0' + high / 100)} | pair(high % 100) << 8 |
                    pair(value % 100) << 24;
    const unsigned digits = DecimalDigits(value);
    text >>= 8 * (5 - digits);
    text |= uint64_t{0x0A0D} << (8 * digits);  // "\r\n" in memory order
    if constexpr (std::endian::native == std::endian::big) {
        text = __builtin_bswap64(text);
    }
    std::memcpy(out, &text, sizeof text);
    return out + digits + kLineEndBytes;
}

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

char* EndLine(char* out) {
    std::memcpy(out, kLineEnd, kLineEndBytes);
    return out + kLineEndBytes;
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
