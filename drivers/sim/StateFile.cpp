#include "StateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace rynsim::detail {

namespace {

constexpr const char* kHeader = "rynsim state 1";

void Hex(std::ostream& out, uint64_t value) {
    out << "0x" << std::hex << value << std::dec;
}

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

template <typename T>
T Bounded(std::istringstream& words, const char* what, uint64_t high) {
    const uint64_t value = Number(words, what);
    if (value > high) {
        throw std::runtime_error(std::string(what) + " out of range: " + std::to_string(value));
    }
    return static_cast<T>(value);
}

}  // namespace

void WriteStates(std::ostream& out, const std::vector<BoardState>& boards) {
    out << kHeader << "\n";
    for (const BoardState& board : boards) {
        const Module::SavedState& s = board.state;
        const Configuration& c = s.configuration;
        out << "board " << (board.carrier == Carrier::kPci ? "pci" : "usb") << " " << board.index
            << "\n";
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
        for (const auto& [word, value] : s.memory) {
            out << "memory ";
            Hex(out, word);
            out << " ";
            Hex(out, value);
            out << "\n";
        }
        out << "block " << s.writeWord << " " << s.lowHalf << " " << s.blockAddress << " "
            << s.blockBytes << "\n";
        for (uint32_t word : s.commandWords) {
            out << "word ";
            Hex(out, word);
            out << "\n";
        }
    }
}

std::vector<BoardState> ReadStates(std::istream& in) {
    std::vector<BoardState> boards;
    std::string line;
    uint32_t number = 0;
    try {
        ++number;
        if (!std::getline(in, line) || line != kHeader) {
            throw std::runtime_error(std::string("expected \"") + kHeader + "\"");
        }
        while (std::getline(in, line)) {
            ++number;
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) {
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
            Module::SavedState& s = boards.back().state;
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
            } else if (key == "memory") {
                const auto word = Bounded<uint32_t>(words, "memory address", 0xFFFFFFFF);
                s.memory[word] = Bounded<uint32_t>(words, "memory word", 0xFFFFFFFF);
            } else if (key == "block") {
                s.writeWord = Bounded<uint32_t>(words, "write pointer", 0xFFFFFFFF);
                s.lowHalf = Bounded<uint16_t>(words, "low half", 0xFFFF);
                s.blockAddress = Bounded<uint32_t>(words, "block address", 0xFFFFFFFF);
                s.blockBytes = Number(words, "block bytes");
            } else if (key == "word") {
                s.commandWords.push_back(Bounded<uint32_t>(words, "command word", 0xFFFFFFFF));
            } else {
                throw std::runtime_error("unknown entry \"" + key + "\"");
            }
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::to_string(number) + ": " + error.what());
    }
    return boards;
}

StateLock::StateLock(const std::string& statePath) {
    const std::string lockPath = statePath + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        std::fprintf(stderr, "RynSim: cannot open the lock %s: %s\n", lockPath.c_str(),
                     std::strerror(errno));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    std::fprintf(stderr,
                 "RynSim: the simulated module is in use by another program (%s); waiting\n",
                 lockPath.c_str());
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StateLock::~StateLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // closing releases the lock
    }
}

}  // namespace rynsim::detail
