// SPDX-License-Identifier: GPL-3.0-or-later
// The state file that keeps the modules' state between programs, written and read back through
// rynsim::SaveStateFile and rynsim::LoadStateFile: what it keeps, and the files it refuses (cut
// short, damaged, not the ones it names) without applying anything of them.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DriverFixture.h"
#include "ScratchDir.h"

namespace ryntest {
namespace {

using rynsim::Carrier;

// Reads in binary mode so that the bytes compared, cut and flipped below are exactly the bytes on
// disk.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates first, so a shortened copy replaces the whole file and leaves nothing of the longer
// one behind it.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own scratch directory. m_path is the base name of the state file, and the
// side files are named by appending ".pci0.memory", ".pci0.words" and ".usb0.words" to it.
class StateFileTest : public DriverTest {
protected:
    // Two boards with something of everything: a configuration, registers, Ryn479 ADC words,
    // Ryn427 memory in two blocks far apart, command words.
    void MakeState() {
        // A USB board must exist for its command word to be recorded and saved to ".usb0.words".
        rynsim::SetBoardCount(Carrier::kUsb, 1);
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kAny);
        IRynBoard* pci = OpenPci();
        IRynUsbBoard* usb = OpenUsb();
        const std::vector<uint8_t> stream = {0xBC, 0xBC, 0xBC, 0xBC, 1,   2,
                                             3,    0x00, 0xBC, 0xBC, 0xBC};
        // The module is reset before the stream goes through the comport, so LastConfiguration
        // holds a configuration, which EverythingSavedComesBack asserts.
        pci->ResetModule();
        pci->ComportWrite(stream.data(), static_cast<uint32_t>(stream.size()));
        WriteRegisters(pci, {{0x80B, 2}, {0x80C, 0x1234}, {0x20, 0x55}, {0x7FF, 0xFFFF}});
        // Registers 5 and 6 take the low and high halves of the block address. Each pair of writes
        // to 0xB and 0xC then stores one word with 0xB as its low half, for example 0x0A0B0100 for
        // i = 0. Only three words are written per block, so the fourth word read back stays 0.
        for (const uint32_t address : {0x00000100u, 0xFFFF0000u}) {
            WriteRegisters(pci, {{7, 1},
                                 {8, 0},
                                 {5, static_cast<uint16_t>(address & 0xFFFF)},
                                 {6, static_cast<uint16_t>(address >> 16)},
                                 {4, 1}});
            for (uint16_t i = 0; i < 3; ++i) {
                WriteRegisters(pci, {{0xB, static_cast<uint16_t>(0x100 + i)}, {0xC, 0x0A0B}});
            }
        }
        // Uses the same layout as the Ryn586 sequence's register writes, address 0x30 and value
        // 0x42, which Take reads back as usbRegister.
        const uint32_t word = 0x10300042;
        usb->Write(&word, sizeof word);
    }

    struct Snapshot {
        rynsim::Configuration configuration;
        std::vector<uint16_t> registers;
        std::vector<uint32_t> memory;
        std::vector<uint32_t> words;
        uint16_t usbRegister = 0;
        std::vector<uint32_t> usbWords;
    };
    // Reads four words from each block, one more than MakeState wrote, so an unwritten word that
    // comes back nonzero also shows up as a difference.
    static Snapshot Take() {
        Snapshot s;
        s.configuration = rynsim::LastConfiguration(Carrier::kPci, 0);
        for (uint32_t address : {0x20u, 0x7FFu, 0x80Cu}) {
            s.registers.push_back(rynsim::Register(Carrier::kPci, 0, address));
        }
        s.memory = rynsim::MemoryWords(Carrier::kPci, 0, 0x100, 4);
        const auto top = rynsim::MemoryWords(Carrier::kPci, 0, 0xFFFF0000, 4);
        s.memory.insert(s.memory.end(), top.begin(), top.end());
        s.words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
        s.usbRegister = rynsim::Register(Carrier::kUsb, 0, 0x30);
        s.usbWords = rynsim::ReceivedCommandWords(Carrier::kUsb, 0);
        return s;
    }
    static void ExpectEqual(const Snapshot& a, const Snapshot& b) {
        EXPECT_EQ(a.configuration.configured, b.configuration.configured);
        EXPECT_EQ(a.configuration.loads, b.configuration.loads);
        EXPECT_EQ(a.configuration.byteCount, b.configuration.byteCount);
        EXPECT_EQ(a.configuration.checksum, b.configuration.checksum);
        EXPECT_EQ(a.registers, b.registers);
        EXPECT_EQ(a.memory, b.memory);
        EXPECT_EQ(a.words, b.words);
        EXPECT_EQ(a.usbRegister, b.usbRegister);
        EXPECT_EQ(a.usbWords, b.usbWords);
    }
    // A world in which nothing of the saved state is: loading a refused file must leave it so.
    static void ExpectFresh() {
        // Checks only values that MakeState changes, so that a refused load that applied even part
        // of a file would fail here.
        EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 0u);
        EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x20), 0);
        EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0x100, 1), std::vector<uint32_t>{0});
        EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
    }

    // m_dir is declared before m_path, and members are initialized in declaration order, so the
    // directory exists when File names the path.
    ScratchDir m_dir{"rynstate"};
    std::string m_path = m_dir.File("state");
};

TEST_F(StateFileTest, EverythingSavedComesBack) {
    MakeState();
    const Snapshot before = Take();
    ASSERT_EQ(before.memory, (std::vector<uint32_t>{0x0A0B0100, 0x0A0B0101, 0x0A0B0102, 0,
                                                    0x0A0B0100, 0x0A0B0101, 0x0A0B0102, 0}));
    ASSERT_TRUE(before.configuration.configured);
    ASSERT_TRUE(rynsim::SaveStateFile(m_path).ok);
    const std::string text = ReadAll(m_path);
    EXPECT_TRUE(text.starts_with("rynsim state 2\n")) << text;
    EXPECT_TRUE(text.ends_with("\nend\n")) << text;
    EXPECT_TRUE(std::filesystem::exists(m_path + ".pci0.memory"));
    EXPECT_TRUE(std::filesystem::exists(m_path + ".pci0.words"));
    EXPECT_TRUE(std::filesystem::exists(m_path + ".usb0.words"));
    // Board usb0 received a command word but no memory, so only its words file is written.
    EXPECT_FALSE(std::filesystem::exists(m_path + ".usb0.memory")) << "no memory, no file";

    // Clears the simulated modules, so that everything Take sees afterwards must have come from
    // the file.
    rynsim::ResetWorld();
    ExpectFresh();
    const rynsim::ConfigResult loaded = rynsim::LoadStateFile(m_path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ExpectEqual(Take(), before);
}

// Cut anywhere, the state file is refused as a whole, with its line; nothing of it is applied.
TEST_F(StateFileTest, AStateFileCutShortIsRefused) {
    MakeState();
    ASSERT_TRUE(rynsim::SaveStateFile(m_path).ok);
    const std::string whole = ReadAll(m_path);
    const size_t register20 = whole.find("register 0x20 0x55\n");
    ASSERT_NE(register20, std::string::npos);
    // Every line end, and "register 0x20 0x55" cut to "register 0x20 0".
    std::vector<size_t> cuts = {register20 + std::string("register 0x20 0").size()};
    // Collects the offset after each line end except the last one, because cutting there would
    // keep the whole file.
    for (size_t at = whole.find('\n'); at + 1 < whole.size(); at = whole.find('\n', at + 1)) {
        cuts.push_back(at + 1);
    }
    cuts.push_back(whole.size() - 1);  // "end" without its line end is whole
    for (const size_t cut : cuts) {
        WriteAll(m_path, whole.substr(0, cut));
        rynsim::ResetWorld();
        const rynsim::ConfigResult loaded = rynsim::LoadStateFile(m_path);
        // Dropping only the final line end still leaves the "end" line, so the file is accepted.
        if (cut == whole.size() - 1) {
            EXPECT_TRUE(loaded.ok) << loaded.error;
            continue;
        }
        ASSERT_FALSE(loaded.ok) << "cut at " << cut;
        EXPECT_TRUE(loaded.error.starts_with(m_path + ":")) << loaded.error;
        // For the cut inside the register line, only the refusal and the path prefix are checked,
        // not the wording of the reason.
        if (cut != register20 + 15) {
            EXPECT_NE(loaded.error.find("no \"end\" line: the file is cut short"),
                      std::string::npos)
                << loaded.error;
        }
        ExpectFresh();
    }

    // A file of the earlier form, which had no end line, is refused as such.
    WriteAll(m_path, "rynsim state 1\nboard pci 0\nregister 0x20 0x55\n");
    rynsim::ResetWorld();
    const rynsim::ConfigResult old = rynsim::LoadStateFile(m_path);
    // The reported error is the path, the line number and the reason.
    EXPECT_EQ(old.error, m_path +
                             ":1: \"rynsim state 1\" is another simulator's state file: "
                             "remove it to start with a fresh module");
    ExpectFresh();
}

// The memory and command words files: cut short, damaged, or another save's, each is refused.
TEST_F(StateFileTest, SideFilesThatAreNotTheOnesNamedAreRefused) {
    MakeState();
    ASSERT_TRUE(rynsim::SaveStateFile(m_path).ok);
    const std::string memory = ReadAll(m_path + ".pci0.memory");
    const std::string words = ReadAll(m_path + ".pci0.words");
    std::string flipped = memory;
    // Flips the low bit of the middle byte. The length stays the same, so only a content check can
    // notice the change.
    flipped[flipped.size() / 2] ^= 1;
    std::string otherWords = words;
    otherWords[16] ^= 1;
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"memory cut short", ".pci0.memory", memory.substr(0, memory.size() - 5), "cut short"},
        {"memory without its end", ".pci0.memory",
         memory.substr(0, memory.size() - 16) + std::string(16, 'x'), "cut short"},
        {"memory with a flipped bit", ".pci0.memory", flipped, "damaged"},
        {"memory missing", ".pci0.memory", "", "cannot be read"},
        {"words cut short", ".pci0.words", words.substr(0, 20), "cut short"},
        {"words damaged", ".pci0.words", otherWords, "damaged"},
    };
    for (const auto& c : cases) {
        if (c.bytes.empty()) {
            std::filesystem::remove(m_path + c.file);
        } else {
            WriteAll(m_path + c.file, c.bytes);
        }
        rynsim::ResetWorld();
        const rynsim::ConfigResult loaded = rynsim::LoadStateFile(m_path);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_NE(loaded.error.find(m_path + c.file + ": "), std::string::npos) << loaded.error;
        EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << c.name << ": " << loaded.error;
        ExpectFresh();
        // Both side files are restored after each case, so every case alters exactly one file.
        WriteAll(m_path + ".pci0.memory", memory);
        WriteAll(m_path + ".pci0.words", words);
    }
    rynsim::ResetWorld();
    EXPECT_TRUE(rynsim::LoadStateFile(m_path).ok) << "the files put back are whole again";
}

// A file that is replaced keeps the mode it had; the temporary file beside it does not stay.
TEST_F(StateFileTest, ReplacedFilesKeepTheirMode) {
    MakeState();
    ASSERT_TRUE(rynsim::SaveStateFile(m_path).ok);
    const std::string memory = m_path + ".pci0.memory";
    // Sets modes unlikely to match what a newly created file would get, so a mode that was kept is
    // not a coincidence.
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(memory.c_str(), 0604), 0);
    WriteRegister(m_drivers.rynOpenBoard(0), 0x21, 3);
    ASSERT_TRUE(rynsim::SaveStateFile(m_path).ok);
    struct stat info {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(memory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    // The value is written in hex without padding, as "0x3".
    EXPECT_NE(ReadAll(m_path).find("register 0x21 0x3\n"), std::string::npos);
    // The replacement is written to a file named with ".new" beside the state file. After a
    // successful save that temporary file must be gone.
    EXPECT_FALSE(std::filesystem::exists(m_path + ".new"));
}

}  // namespace
}  // namespace ryntest
