// SPDX-License-Identifier: LGPL-2.1-or-later
#include "StateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Checksum.h"

namespace rynsim::detail {

namespace {

// The first line of every state file; ReadStates refuses any other first line, and one that starts
// with "rynsim state " but differs is reported as another simulator's file.
constexpr const char* kHeader = "rynsim state 2";
// The last line of the state file; ReadStates treats a file without it as cut short and refuses
// any entry after it, though blank lines after it are skipped.
constexpr const char* kEndLine = "end";

// The binary files: an 8-byte kind and the count, the body, then the end mark and the body's
// CRC-32 (all numbers little-endian).
constexpr char kMemoryKind[8] = {'R', 'Y', 'N', 'S', 'I', 'M', 'M', '1'};
// CheckFrames compares the first 8 bytes with the kind the caller expects, so a memory file given
// as a words file is refused, and the reverse.
constexpr char kWordsKind[8] = {'R', 'Y', 'N', 'S', 'I', 'M', 'W', '1'};
// Begins the end frame right after the body; if it is not found at the offset the size implies,
// the file is reported as cut short.
constexpr char kEndMark[8] = {'R', 'Y', 'N', 'S', 'I', 'M', 'E', 'N'};
// A frame is an 8-byte mark and a 64-bit number: the count at the start, the CRC-32 widened to 64
// bits at the end. A file is therefore 16 + body + 16 bytes.
constexpr uint64_t kFrameBytes = 16;  // header, and likewise the end
// A page record is the page index as a uint32, a uint32 that must be 0, then the page; 3 pages
// take 3 * (8 + kPageBytes) bytes of body.
constexpr uint64_t kPageRecordBytes = 8 + ModuleMemory::kPageBytes;
// Words are copied out of the deque, whose storage is not one contiguous run, in blocks of this
// many (64 KiB of uint32).
constexpr size_t kWordBlock = 16384;

// The binary files hold the host's words as they are, which are little-endian like the files.
static_assert(std::endian::native == std::endian::little);

// Gives the "<path>: reason" form that every side-file function promises in the header.
std::runtime_error Failure(const std::string& path, const std::string& reason) {
    return std::runtime_error(path + ": " + reason);
}

// Reads errno, so it must be built right after the failing call, before anything else can change
// errno.
std::runtime_error SystemFailure(const std::string& path, const char* what) {
    return Failure(path, std::string(what) + ": " + std::strerror(errno));
}

// A file being written beside the one it replaces; removed unless Finish() put it in place.
class Replacement {
public:
    // Opens "<path>.new" with O_TRUNC, so a temporary left by an earlier run is overwritten; mode
    // 0666 is reduced by the umask, and Finish later copies the replaced file's mode.
    explicit Replacement(std::string path) : m_path(std::move(path)), m_temporary(m_path + ".new") {
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            throw SystemFailure(m_temporary, "cannot be written");
        }
    }
    // If Finish did not complete, the temporary is unlinked, so a throw while writing leaves the
    // old file as it was and no ".new" behind.
    ~Replacement() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_done) {
            ::unlink(m_temporary.c_str());
        }
    }
    // Copying would let two objects close the same descriptor and unlink the same temporary.
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Loops because write may take fewer bytes than asked; EINTR is retried, while an error or a
    // write of 0 bytes throws.
    void Write(const void* data, size_t bytes) {
        const auto* at = static_cast<const uint8_t*>(data);
        while (bytes != 0) {
            const ssize_t written = ::write(m_fd, at, bytes);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw SystemFailure(m_temporary, "cannot be written");
            }
            at += written;
            bytes -= static_cast<size_t>(written);
        }
    }

    // Synced before the rename, so that the name never points at a file that is not all there;
    // with the mode of the file it replaces.
    void Finish() {
        // When the old file exists, its permission bits including setuid, setgid and sticky are
        // copied; when stat fails, as when there is no old file, the temporary keeps its creation
        // mode.
        struct stat old {};
        if (::stat(m_path.c_str(), &old) == 0 && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
            throw SystemFailure(m_temporary, "cannot take the mode of the file it replaces");
        }
        if (::fsync(m_fd) != 0) {
            throw SystemFailure(m_temporary, "cannot be written");
        }
        // m_fd is cleared before close, so the destructor never closes it a second time even when
        // close fails; close can report a write error that was deferred.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            throw SystemFailure(m_temporary, "cannot be written");
        }
        // The temporary sits in the same directory, so the rename replaces the old name in one
        // step; m_done is set only after it, so a failed rename still unlinks the temporary.
        if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            throw SystemFailure(m_path, "cannot be replaced");
        }
        m_done = true;
    }

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    bool m_done = false;
};

// A read-only descriptor read with pread at absolute offsets, so reads never depend on the file
// position or on their order.
class BinaryIn {
public:
    explicit BinaryIn(std::string path) : m_path(std::move(path)) {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            throw SystemFailure(m_path, "cannot be read");
        }
    }
    // The constructor throws when open fails, so m_fd is always valid here.
    ~BinaryIn() { ::close(m_fd); }
    BinaryIn(const BinaryIn&) = delete;
    BinaryIn& operator=(const BinaryIn&) = delete;

    // Uses fstat on the open descriptor, so the size describes the same file the reads see.
    uint64_t Size() const {
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            throw SystemFailure(m_path, "cannot be read");
        }
        return static_cast<uint64_t>(info.st_size);
    }
    // Loops over short reads; a read of 0 bytes means the file ended before the asked range and is
    // reported as cut short.
    void ReadAt(uint64_t offset, void* out, size_t bytes) const {
        auto* at = static_cast<uint8_t*>(out);
        while (bytes != 0) {
            const ssize_t got = ::pread(m_fd, at, bytes, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw SystemFailure(m_path, "cannot be read");
            }
            if (got == 0) {
                throw Failure(m_path, "ends early: the file is cut short");
            }
            at += got;
            offset += static_cast<uint64_t>(got);
            bytes -= static_cast<size_t>(got);
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// The value is written as host bytes, which the static_assert makes little-endian.
void WriteFrame(Replacement& out, const char (&kind)[8], uint64_t value) {
    out.Write(kind, sizeof kind);
    out.Write(&value, sizeof value);
}

// Checks the header and the end of a binary side file against what the state file names, and
// its size against the body it must have.
void CheckFrames(const BinaryIn& in, const std::string& path, const char (&kind)[8],
                 const SideFile& named, uint64_t bodyBytes) {
    // The size is checked first so that every later ReadAt at a computed offset lies inside the
    // file; with 2 pages the file must be 16 + 2 * kPageRecordBytes + 16 bytes.
    const uint64_t size = in.Size();
    const uint64_t expected = kFrameBytes + bodyBytes + kFrameBytes;
    if (size != expected) {
        throw Failure(path, "holds " + std::to_string(size) + " bytes where the state file names " +
                                std::to_string(expected) +
                                (size < expected ? ": the file is cut short" : ""));
    }
    char header[8];
    uint64_t count = 0;
    in.ReadAt(0, header, sizeof header);
    in.ReadAt(8, &count, sizeof count);
    // A different kind or a count other than the one the state file names means this is some other
    // file.
    if (std::memcmp(header, kind, sizeof header) != 0 || count != named.count) {
        throw Failure(path, "is not the file the state file names");
    }
    char mark[8];
    uint32_t checksum = 0;
    in.ReadAt(kFrameBytes + bodyBytes, mark, sizeof mark);
    // Only the low 4 bytes of the 8-byte end field are read, which on little-endian hold the
    // CRC-32; the upper 4 written as 0 are not checked.
    in.ReadAt(kFrameBytes + bodyBytes + 8, &checksum, sizeof checksum);
    if (std::memcmp(mark, kEndMark, sizeof mark) != 0) {
        throw Failure(path, "has no end mark: the file is cut short");
    }
    // Compares the stored CRC with the named one only; the body itself is hashed again by
    // ReadMemoryFile and ReadWordsFile, not by CheckMemoryFile.
    if (checksum != named.checksum) {
        throw Failure(path, "is not the file the state file names");
    }
}

// Switches back to decimal afterwards so later numbers on the same stream print in decimal.
void Hex(std::ostream& out, uint64_t value) {
    out << "0x" << std::hex << value << std::dec;
}

// Base 0 accepts decimal, "0x" hex and leading-0 octal, so Hex output reads back. A leading '-' is
// refused because strtoull would wrap "-1" to the largest value; trailing characters and ERANGE
// overflow are refused too.
uint64_t Number(std::istringstream& words, const char* what) {
    std::string word;
    if (!(words >> word)) {
        throw std::runtime_error(std::string("missing ") + what);
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    if (word[0] == '-' || *end != '\0' || errno != 0) {
        throw std::runtime_error(std::string(what) + " is not a number: \"" + word + "\"");
    }
    return value;
}

// The bound is checked before the narrowing cast, so the cast never truncates; a bool uses high 1
// and accepts only 0 and 1.
template <typename T>
T Bounded(std::istringstream& words, const char* what, uint64_t high) {
    const uint64_t value = Number(words, what);
    if (value > high) {
        throw std::runtime_error(std::string(what) + " out of range: " + std::to_string(value));
    }
    return static_cast<T>(value);
}

// The count is not bounded here; the memory entry bounds it afterwards, and the words count is
// bounded only by the words file's size when read.
SideFile ReadSideFile(std::istringstream& words, const char* what) {
    SideFile side;
    side.count = Number(words, what);
    side.checksum = Bounded<uint32_t>(words, "checksum", 0xFFFFFFFF);
    return side;
}

}  // namespace

// One block per board: only registers that are not 0 are written, and the memory and words lines
// only when their count is not 0, since count 0 means no side file.
std::string StatesText(const std::vector<BoardState>& boards) {
    std::ostringstream out;
    out << kHeader << "\n";
    for (const BoardState& board : boards) {
        const Module::SavedState& s = board.state;
        const Configuration& c = s.configuration;
        // Any carrier other than kPci is written as "usb".
        out << "board " << (board.carrier == Carrier::kPci ? "pci" : "usb") << " " << board.index
            << "\n";
        // The bool fields print as 0 or 1, which Bounded<bool> reads back.
        out << "configuration " << c.configured << " " << c.received << " " << c.loads << " "
            << c.rejected << " " << c.quick << " " << c.startWord << " " << c.byteCount << " ";
        Hex(out, c.checksum);
        out << "\n";
        for (size_t address = 0; address < s.registers.size(); ++address) {
            if (s.registers[address] != 0) {
                out << "register ";
                Hex(out, address);
                out << " ";
                Hex(out, s.registers[address]);
                out << "\n";
            }
        }
        out << "adc";
        for (uint16_t word : s.ryn479Adc) {
            out << " ";
            Hex(out, word);
        }
        out << "\n";
        out << "block " << s.writeWord << " " << s.lowHalf << " " << s.blockAddress << " "
            << s.blockBytes << "\n";
        if (board.memory.count != 0) {
            out << "memory " << board.memory.count << " ";
            Hex(out, board.memory.checksum);
            out << "\n";
        }
        if (board.words.count != 0) {
            out << "words " << board.words.count << " ";
            Hex(out, board.words.checksum);
            out << "\n";
        }
    }
    out << kEndLine << "\n";
    return out.str();
}

// number counts the lines read, so any error can name the line it came from; blank lines are
// skipped.
std::vector<BoardState> ReadStates(std::istream& in) {
    std::vector<BoardState> boards;
    std::string line;
    uint32_t number = 0;
    bool ended = false;
    try {
        ++number;
        if (!std::getline(in, line) || line != kHeader) {
            if (line.starts_with("rynsim state ")) {
                throw std::runtime_error("\"" + line +
                                         "\" is another simulator's state file: remove it to "
                                         "start with a fresh module");
            }
            throw std::runtime_error(std::string("expected \"") + kHeader + "\"");
        }
        while (std::getline(in, line)) {
            ++number;
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) {
                continue;
            }
            // After the end line only blank lines may follow.
            if (ended) {
                throw std::runtime_error("\"" + key + "\" after the end line");
            }
            if (key == kEndLine) {
                ended = true;
                continue;
            }
            if (key == "board") {
                std::string carrier;
                words >> carrier;
                if (carrier != "pci" && carrier != "usb") {
                    throw std::runtime_error("unknown carrier \"" + carrier + "\"");
                }
                BoardState board;
                board.carrier = carrier == "pci" ? Carrier::kPci : Carrier::kUsb;
                board.index = Bounded<uint32_t>(words, "board index", kMaxBoards - 1);
                boards.push_back(board);
                continue;
            }
            if (boards.empty()) {
                throw std::runtime_error("\"" + key + "\" before any board");
            }
            // Every entry other than "board" sets fields of the most recent board; a key given
            // twice keeps its later values.
            BoardState& board = boards.back();
            Module::SavedState& s = board.state;
            if (key == "configuration") {
                Configuration& c = s.configuration;
                c.configured = Bounded<bool>(words, "configured", 1);
                c.received = Bounded<bool>(words, "received", 1);
                c.loads = Bounded<uint32_t>(words, "loads", 0xFFFFFFFF);
                c.rejected = Bounded<uint32_t>(words, "rejected", 0xFFFFFFFF);
                c.quick = Bounded<bool>(words, "quick", 1);
                c.startWord = Bounded<bool>(words, "start word", 1);
                c.byteCount = Bounded<uint32_t>(words, "byte count", 0xFFFFFFFF);
                c.checksum = Bounded<uint32_t>(words, "checksum", 0xFFFFFFFF);
            } else if (key == "register") {
                const auto address = Bounded<size_t>(words, "register address", 0xFFF);
                s.registers[address] = Bounded<uint16_t>(words, "register value", 0xFFFF);
            } else if (key == "adc") {
                for (uint16_t& word : s.ryn479Adc) {
                    word = Bounded<uint16_t>(words, "ADC register", 0xFFFF);
                }
            } else if (key == "block") {
                s.writeWord = Bounded<uint32_t>(words, "write pointer", 0xFFFFFFFF);
                s.lowHalf = Bounded<uint16_t>(words, "low half", 0xFFFF);
                s.blockAddress = Bounded<uint32_t>(words, "block address", 0xFFFFFFFF);
                // Unlike the other block fields, the byte count takes any 64-bit value.
                s.blockBytes = Number(words, "block bytes");
            } else if (key == "memory") {
                // At most every page of the 2^32 words.
                board.memory = ReadSideFile(words, "memory pages");
                // Reported with the same "out of range" wording that Bounded uses.
                if (board.memory.count > (uint64_t{1} << (32 - ModuleMemory::kPageBits))) {
                    throw std::runtime_error("memory pages out of range: " +
                                             std::to_string(board.memory.count));
                }
            } else if (key == "words") {
                board.words = ReadSideFile(words, "command words");
            } else {
                throw std::runtime_error("unknown entry \"" + key + "\"");
            }
        }
        // Counted one past the last line, the place where the end line was expected.
        if (!ended) {
            ++number;
            throw std::runtime_error("no \"end\" line: the file is cut short");
        }
    } catch (const std::runtime_error& error) {
        // Every runtime_error from inside, including those of Number and Bounded, gets the line
        // number in front, as "12: missing loads".
        throw std::runtime_error(std::to_string(number) + ": " + error.what());
    }
    return boards;
}

// For "state", kUsb, 1, "words" this gives "state.usb1.words".
std::string SideFilePath(const std::string& statePath, Carrier carrier, uint32_t index,
                         const char* kind) {
    return statePath + (carrier == Carrier::kPci ? ".pci" : ".usb") + std::to_string(index) + "." +
           kind;
}

// File order is the order Pages() yields; ReadMemoryFile accepts only strictly increasing page
// indexes, so that order must be ascending for the file to read back.
SideFile WriteMemoryFile(const std::string& path, const ModuleMemory& memory) {
    Replacement out(path);
    SideFile written;
    written.count = memory.Pages().size();
    WriteFrame(out, kMemoryKind, written.count);
    for (const auto& [index, page] : memory.Pages()) {
        const uint32_t record[2] = {index, 0};
        out.Write(record, sizeof record);
        out.Write(page.get(), ModuleMemory::kPageBytes);
        // The CRC is chained over each record and page in file order, starting from 0, just as
        // ReadMemoryFile recomputes it.
        written.checksum = Crc32(record, sizeof record, written.checksum);
        written.checksum = Crc32(page.get(), ModuleMemory::kPageBytes, written.checksum);
    }
    out.Write(kEndMark, sizeof kEndMark);
    // Widened to 64 bits to fill the end frame; its upper half is 0.
    const uint64_t checksum = written.checksum;
    out.Write(&checksum, sizeof checksum);
    // Finish runs only after the whole body and end frame are written, so a failure partway leaves
    // the previous file in place.
    out.Finish();
    return written;
}

// Reads only the size and the two frames; the pages and their CRC are not read.
void CheckMemoryFile(const std::string& path, const SideFile& named) {
    const BinaryIn in(path);
    CheckFrames(in, path, kMemoryKind, named, named.count * kPageRecordBytes);
}

ModuleMemory ReadMemoryFile(const std::string& path, const SideFile& named) {
    const BinaryIn in(path);
    CheckFrames(in, path, kMemoryKind, named, named.count * kPageRecordBytes);
    ModuleMemory memory;
    uint32_t checksum = 0;
    // Starts at -1 so index 0 is accepted first; int64_t holds every uint32 index without a sign
    // problem.
    int64_t previous = -1;
    for (uint64_t p = 0; p < named.count; ++p) {
        const uint64_t at = kFrameBytes + p * kPageRecordBytes;
        uint32_t record[2];
        in.ReadAt(at, record, sizeof record);
        // The page is left uninitialised; ReadAt fills all of it or throws.
        ModuleMemory::Page page =
            std::make_unique_for_overwrite<uint32_t[]>(ModuleMemory::kPageWords);
        in.ReadAt(at + sizeof record, page.get(), ModuleMemory::kPageBytes);
        checksum = Crc32(record, sizeof record, checksum);
        checksum = Crc32(page.get(), ModuleMemory::kPageBytes, checksum);
        // Indexes must rise strictly, so duplicates are refused, must fit in the 32-bit word space
        // once shifted by kPageBits, and the pad word must be 0.
        if (static_cast<int64_t>(record[0]) <= previous ||
            record[0] > (UINT32_MAX >> ModuleMemory::kPageBits) || record[1] != 0) {
            throw Failure(path, "page " + std::to_string(p) + " is damaged");
        }
        previous = record[0];
        memory.AddPage(record[0], std::move(page));
    }
    // The body CRC is compared only after every page has been read and added.
    if (checksum != named.checksum) {
        throw Failure(path, "is damaged (its CRC-32 does not match)");
    }
    return memory;
}

// Computes the SideFile that WriteWordsFile would write for these words, without writing; an empty
// deque gives count 0 and checksum 0.
SideFile WordsFileOf(const std::deque<uint32_t>& words) {
    SideFile side;
    side.count = words.size();
    // A 64 KiB array on the stack.
    uint32_t block[kWordBlock];
    for (size_t at = 0; at < words.size(); at += kWordBlock) {
        const size_t n = std::min(kWordBlock, words.size() - at);
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(at), n, block);
        side.checksum = Crc32(block, n * 4, side.checksum);
    }
    return side;
}

void WriteWordsFile(const std::string& path, const std::deque<uint32_t>& words) {
    Replacement out(path);
    WriteFrame(out, kWordsKind, words.size());
    uint32_t checksum = 0;
    std::vector<uint32_t> block(kWordBlock);
    for (size_t at = 0; at < words.size(); at += kWordBlock) {
        const size_t n = std::min(kWordBlock, words.size() - at);
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
        out.Write(block.data(), n * 4);
        checksum = Crc32(block.data(), n * 4, checksum);
    }
    out.Write(kEndMark, sizeof kEndMark);
    const uint64_t end = checksum;
    out.Write(&end, sizeof end);
    out.Finish();
}

std::vector<uint32_t> ReadWordsFile(const std::string& path, const SideFile& named) {
    const BinaryIn in(path);
    // Checked before CheckFrames so that named.count * 4 cannot overflow: a count of at most size
    // / 4 keeps the product within the file size.
    if (named.count > in.Size() / 4) {
        throw Failure(path, "holds fewer words than the state file names: the file is cut short");
    }
    CheckFrames(in, path, kWordsKind, named, named.count * 4);
    std::vector<uint32_t> words(named.count);
    // All words come in one read; with count 0 nothing is read.
    in.ReadAt(kFrameBytes, words.data(), words.size() * 4);
    // The CRC is computed again over the body that was read and compared with the one the state
    // file names.
    if (Crc32(words.data(), words.size() * 4) != named.checksum) {
        throw Failure(path, "is damaged (its CRC-32 does not match)");
    }
    return words;
}

// Writes the text through a Replacement, so the old file stays until the new one is complete and
// synced.
void WriteTextFile(const std::string& path, const std::string& text) {
    Replacement out(path);
    out.Write(text.data(), text.size());
    out.Finish();
}

// The directory is the path up to and including its last '/', or "." without one: "/a/b" gives
// "/a/", "/state" gives "/".
void SyncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw SystemFailure(directory, "cannot be synced");
    }
    // close's result is ignored; only fsync decides success.
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) {
        throw SystemFailure(directory, "cannot be synced");
    }
}

// The lock file is created with mode 0600 and is left in place. A non-blocking try comes first, so
// the message is printed only when another program holds the lock.
StateLock::StateLock(const std::string& statePath) {
    const std::string lockPath = statePath + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_failure = lockPath + ": " + std::strerror(errno);
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    std::fprintf(stderr,
                 "RynSim: the simulated module is in use by another program (%s); waiting\n",
                 lockPath.c_str());
    // A blocking wait interrupted by a signal is retried; any other error gives up, leaving Held()
    // false and the reason in Failure().
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            m_failure = lockPath + ": " + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

// Destructor: the lock lasts exactly as long as this object; an object that never opened the file
// has nothing to close.
StateLock::~StateLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // closing releases the lock
    }
}

}  // namespace rynsim::detail
