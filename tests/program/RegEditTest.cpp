// SPDX-License-Identifier: GPL-3.0-or-later
// The settings accessor: its result codes over every kind of stored value, read-only stores,
// saving that never loses data (two writers at once, a file that cannot be parsed).
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "FileReplacements.h"
#include "RegEdit.h"
#include "RegistryBatch.h"
#include "RegistryDocument.h"
#include "StoreFixture.h"

namespace {

// Accessors name a key by a parent path plus a subkey. For example, kPackage with "RYN7712" names
// the same key as kPackageKey.
constexpr const char* kPackage = "SOFTWARE\\Vantrel";
const std::string kPackageKey = "SOFTWARE\\Vantrel\\RYN7712";

// A store in export form holding one value of each stored kind under kPackageKey. The read cases
// below name these values.
const char* const kStoredKinds = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Vantrel\RYN7712]
"InstallDir"=hex(2):2f,6f,70,74,00
"Text"="abc"
"TextWithZero"=hex(1):61,62,00,63,00
"TextWithoutZero"=hex(1):61,62
"Empty"=""
"Number"=dword:0000002a
"NumberAsText"="42"
"ShortNumber"=hex(4):2a,00
"LongNumber"=hex(4):01,02,03,04,05
"Binary"=hex:01,02
)";

// code is the expected result of the read. text and number are checked only when the read
// succeeds.
struct ReadCase {
    const char* name;
    bool asString;
    uint32_t code;
    std::optional<std::string> text;  // what a successful string read gives
    uint32_t number = 0;              // what a successful number read gives
};

class RegEditTest : public StoreFixture {};

TEST_F(RegEditTest, ReadCodesOfEveryStoredKind) {
    WriteStore(kStoredKinds);
    // Only a plain string reads as text, and a read ends at the first terminator, so TextWithZero
    // and TextWithoutZero give the same text. A number reads only from a dword of exactly four
    // bytes. A shorter dword is the wrong type, a longer one fails the read, and a missing name
    // fails both kinds of read.
    const ReadCase cases[] = {
        {"InstallDir", true, kRegWrongType, {}},  // an expandable string is not used
        {"Text", true, kRegOk, "abc"},
        {"TextWithZero", true, kRegOk, "ab"},
        {"TextWithoutZero", true, kRegOk, "ab"},
        {"Empty", true, kRegOk, ""},
        {"Number", true, kRegWrongType, {}},
        {"Missing", true, kRegReadFailed, {}},
        {"Number", false, kRegOk, {}, 42},
        {"NumberAsText", false, kRegWrongType, {}},  // a "Tab" stored as text is ignored
        {"ShortNumber", false, kRegWrongType, {}},
        {"LongNumber", false, kRegReadFailed, {}},  // does not fit four bytes
        {"Text", false, kRegWrongType, {}},
        {"Binary", false, kRegWrongType, {}},
        {"Missing", false, kRegReadFailed, {}},
    };
    CRegEdit reg(kPackage, "RYN7712");
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.asString ? " as text" : " as number"));
        if (c.asString) {
            // The value is preset, so a failed read that still wrote to it would show as a
            // mismatch with "unchanged".
            std::string value = "unchanged";
            EXPECT_EQ(reg.GetString(c.name, &value), c.code);
            EXPECT_EQ(value, c.text.value_or("unchanged"));
        } else {
            uint32_t value = 7;
            const uint32_t code = reg.GetDWORD(c.name, &value);
            EXPECT_EQ(code, c.code);
            // The number is compared only on success. A failed read promises nothing about value.
            if (code == kRegOk) {
                EXPECT_EQ(value, c.number);
            }
        }
    }
}

TEST_F(RegEditTest, WritesRoundTripAndCreateTheKeysAlongThePath) {
    {
        // Neither Zentrim nor RYN412 exists under kPackageKey. The writes create every key along
        // the path, and the stored text then has a section for each level down from SOFTWARE.
        CRegEdit reg(kPackageKey, "Zentrim\\RYN412");
        ASSERT_TRUE(reg.IsWritable());
        EXPECT_EQ(reg.SetString("Bytes", ""), kRegOk);
        EXPECT_EQ(reg.SetString("SaveFile", "C:\\data \"x\".txt"), kRegOk);
        EXPECT_EQ(reg.SetDWORD("HostLink", 0xFFFFFFFFu), kRegOk);
    }
    // A second accessor, made after the first has gone out of scope and saved, reads the values
    // back.
    CRegEdit reg(kPackageKey, "Zentrim\\RYN412");
    std::string text = "x";
    EXPECT_EQ(reg.GetString("Bytes", &text), kRegOk);
    EXPECT_EQ(text, "");
    // "SAVEFILE" finds the value stored as "SaveFile", since names are matched ignoring case.
    EXPECT_EQ(reg.GetString("SAVEFILE", &text), kRegOk);  // names ignore case, as the registry's
    EXPECT_EQ(text, "C:\\data \"x\".txt");
    uint32_t link = 0;
    EXPECT_EQ(reg.GetDWORD("HostLink", &link), kRegOk);
    EXPECT_EQ(link, 0xFFFFFFFFu);

    const std::string stored = StoreText();
    EXPECT_NE(stored.find("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"), std::string::npos);
    EXPECT_NE(stored.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim]\n"),
              std::string::npos);
    EXPECT_NE(stored.find("\"Bytes\"=\"\"\n"), std::string::npos);  // only the terminator
    // The largest dword is written as eight lower-case hex digits.
    EXPECT_NE(stored.find("\"HostLink\"=dword:ffffffff\n"), std::string::npos);
}

TEST_F(RegEditTest, AFileWithoutWritePermissionIsReadOnly) {
    WriteStore(kStoredKinds);
    // With no write permission for anyone, the accessor finds the store read-only.
    std::filesystem::permissions(m_file, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const std::string before = StoreText();
    {
        CRegEdit reg(kPackage, "RYN7712");
        EXPECT_FALSE(reg.IsWritable());
        // Both sets report kRegReadOnly, while reads still return the stored values.
        EXPECT_EQ(reg.SetString("Text", "changed"), kRegReadOnly);
        EXPECT_EQ(reg.SetDWORD("Number", 1), kRegReadOnly);
        uint32_t number = 0;
        EXPECT_EQ(reg.GetDWORD("Number", &number), kRegOk);
        EXPECT_EQ(number, 42u);
    }
    {
        // The Zentrim key is not in the store and cannot be created, so reading under it fails
        // rather than making the key.
        CRegEdit missing(kPackageKey, "Zentrim");  // cannot be created: reads fail
        std::string text;
        EXPECT_EQ(missing.GetString("Tab", &text), kRegReadFailed);
    }
    // The file is byte for byte what it was before.
    EXPECT_EQ(StoreText(), before);
}

TEST_F(RegEditTest, AFileThatCannotBeParsedIsKeptAndReportedOnce) {
    const std::string broken =
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
    WriteStore(broken);
    // Captures stderr to check how the unreadable file is reported.
    testing::internal::CaptureStderr();
    {
        CRegEdit reg(kPackageKey, "Zentrim");
        // The set succeeds even though the old file could not be parsed.
        EXPECT_EQ(reg.SetDWORD("Tab", 3), kRegOk);
    }
    {
        CRegEdit again(kPackageKey, "Zentrim");
        uint32_t tab = 0;
        EXPECT_EQ(again.GetDWORD("Tab", &tab), kRegOk);
        EXPECT_EQ(tab, 3u);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(m_file + ".unreadable"), broken);
    EXPECT_NE(said.find(m_file + ".unreadable"), std::string::npos) << said;
    EXPECT_NE(said.find("line 3"), std::string::npos) << said;
    // The first and last positions of the prefix agree only when it appears at most once. Two
    // accessors touching the broken store produce a single report.
    EXPECT_EQ(said.find("Zentrim:"), said.rfind("Zentrim:")) << "reported more than once: " << said;
}

TEST_F(RegEditTest, AnAccessorSavesWhatItSetsInOneWriteAtItsEnd) {
    // writes counts replacements of the store file. Take gives the count since it was last taken.
    ryntest::FileReplacements writes(m_file);
    {
        CRegEdit reg(kPackageKey + "\\Zentrim", "RYN455");
        for (int v = 0; v < 13; ++v) {
            EXPECT_EQ(reg.SetDWORD("Value" + std::to_string(v), static_cast<uint32_t>(v)), kRegOk);
        }
        uint32_t number = 0;
        EXPECT_EQ(reg.GetDWORD("Value12", &number), kRegOk);
        EXPECT_EQ(number, 12u);
        // Thirteen sets and a read back within one accessor's life have not replaced the file.
        EXPECT_EQ(writes.Take(), 0);
    }
    // The accessor's end saved all thirteen values in a single replacement.
    EXPECT_EQ(writes.Take(), 1);
    {
        // Reading an existing key changes nothing and writes nothing.
        CRegEdit reg(kPackageKey + "\\Zentrim", "RYN455");
        uint32_t number = 0;
        EXPECT_EQ(reg.GetDWORD("Value3", &number), kRegOk);
        EXPECT_EQ(number, 3u);
    }
    EXPECT_EQ(writes.Take(), 0);
}

TEST_F(RegEditTest, AccessorsInOnePassShareItsValuesAndItsOneWrite) {
    WriteStore(kStoredKinds);
    const std::string before = StoreText();
    ryntest::FileReplacements writes(m_file);
    {
        // While pass lives, the accessors made during it read and set one shared set of values and
        // do not save on their own.
        const zentrim::RegistryBatch pass;
        ASSERT_TRUE(pass.IsWritable());
        for (const char* page : {"RYN412", "RYN427", "RYN455", "RYN479"}) {
            CRegEdit reg(kPackageKey + "\\Zentrim", page);
            EXPECT_EQ(reg.SetString("Bitstream", std::string(page) + ".app"), kRegOk);
        }
        {
            CRegEdit tab(kPackageKey, "Zentrim");
            EXPECT_EQ(tab.SetDWORD("Tab", 3), kRegOk);
        }
        // A later accessor of the pass reads what the pass set, and what the file had.
        CRegEdit reg(kPackageKey + "\\Zentrim", "RYN427");
        std::string text;
        EXPECT_EQ(reg.GetString("Bitstream", &text), kRegOk);
        EXPECT_EQ(text, "RYN427.app");
        CRegEdit package(kPackage, "RYN7712");
        EXPECT_EQ(package.GetString("Text", &text), kRegOk);
        EXPECT_EQ(text, "abc");
        // During the pass the file is neither replaced nor changed.
        EXPECT_EQ(writes.Take(), 0);
        EXPECT_EQ(StoreText(), before);
    }
    // The pass's end saves what all six accessors set in one replacement.
    EXPECT_EQ(writes.Take(), 1);
    CRegEdit reg(kPackageKey, "Zentrim");
    uint32_t tab = 0;
    EXPECT_EQ(reg.GetDWORD("Tab", &tab), kRegOk);
    EXPECT_EQ(tab, 3u);
    CRegEdit page(kPackageKey + "\\Zentrim", "RYN479");
    std::string text;
    EXPECT_EQ(page.GetString("Bitstream", &text), kRegOk);
    EXPECT_EQ(text, "RYN479.app");
}

// One writer's pass: every value tagged with its name, under one hold of the lock.
void WriterPasses(char tag, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        zentrim::RegistryLock hold(zentrim::RegistryStore::DefaultPath());
        for (const char* page : {"RYN412", "RYN427", "RYN455"}) {
            CRegEdit reg(kPackageKey + "\\Zentrim", page);
            for (int v = 0; v < 4; ++v) {
                reg.SetString("Value" + std::to_string(v),
                              std::string(1, tag) + std::to_string(pass));
            }
        }
    }
}

TEST_F(RegEditTest, TwoProgramsSavingAtOnceLeaveOneCompleteVersion) {
    constexpr int kPasses = 15;
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        // fork returns 0 in the child. The child makes its passes and leaves through _exit, so it
        // never returns into the parent's test.
        writers[i] = ::fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            WriterPasses(i == 0 ? 'A' : 'B', kPasses);
            ::_exit(0);
        }
    }
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // Each writer must have ended normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    zentrim::RegistryDocument document;
    std::string error;
    // After two processes saved at once, the store must still parse.
    ASSERT_TRUE(zentrim::RegistryDocument::Parse(StoreText(), &document, &error)) << error;
    // Both wrote their last pass completely; the later one is what stands, whole.
    std::optional<std::string> version;
    for (const char* page : {"RYN412", "RYN427", "RYN455"}) {
        for (int v = 0; v < 4; ++v) {
            const zentrim::RegValue* value =
                document.FindValue(kPackageKey + "\\Zentrim\\" + page, "Value" + std::to_string(v));
            ASSERT_NE(value, nullptr);
            // The stored string ends with its terminator. Dropping that last byte gives text such
            // as "B14".
            const std::string text(value->data.begin(), value->data.end() - 1);
            // Every value comes from pass 14, the last of kPasses = 15 passes.
            EXPECT_EQ(text.substr(1), std::to_string(kPasses - 1));
            if (!version) {
                version = text;
            }
            // All twelve values carry the first one's tag, so the file holds one writer's complete
            // last pass and not a mix of both.
            EXPECT_EQ(text, *version) << page << " Value" << v;
        }
    }
    // No ".new" file is left next to the store.
    EXPECT_FALSE(std::filesystem::exists(m_file + ".new"));
}

}  // namespace
