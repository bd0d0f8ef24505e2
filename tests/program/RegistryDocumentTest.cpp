// The settings file's text form: every kind of value survives a save and a read, and a file that
// cannot be parsed is refused with the line and the reason.
#include <gtest/gtest.h>

#include "RegistryDocument.h"

namespace {

using zentrim::RegistryDocument;
using zentrim::RegValue;

TEST(RegistryDocumentTest, EveryKindOfValueSurvivesSavingAndReading) {
    RegistryDocument document;
    const std::string key = "SOFTWARE\\Vantrel\\RYN7712";
    document.CreateKey(key);
    const RegValue values[] = {
        {"Plain", zentrim::kRegString, zentrim::StringData("C:\\x \"y\"")},
        {"Empty", zentrim::kRegString, zentrim::StringData("")},
        {"Lines", zentrim::kRegString, zentrim::StringData("a\nb")},
        {"Unterminated", zentrim::kRegString, {'a', 'b'}},
        {"Expand", zentrim::kRegExpandString, zentrim::StringData("%HOME%")},
        {"Number", zentrim::kRegDword, zentrim::DwordData(0x100000C7)},
        {"ShortNumber", zentrim::kRegDword, {1, 2}},
        {"Bytes", zentrim::kRegBinary, {}},
        {"", zentrim::kRegString, zentrim::StringData("default")},
    };
    for (const RegValue& value : values) {
        document.SetValue(key, value);
    }
    RegistryDocument read;
    std::string error;
    ASSERT_TRUE(RegistryDocument::Parse(document.Serialize(), &read, &error)) << error;
    for (const RegValue& value : values) {
        SCOPED_TRACE(value.name);
        const RegValue* back = read.FindValue(key, value.name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type, value.type);
        EXPECT_EQ(back->data, value.data);
    }
    EXPECT_EQ(read.Serialize(), document.Serialize());
}

TEST(RegistryDocumentTest, HexListsMayGoOnOverSeveralLines) {
    RegistryDocument read;
    std::string error;
    ASSERT_TRUE(
        RegistryDocument::Parse("Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\K]\r\n"
                                "; a comment\r\n"
                                "\"v\"=hex(2):41,\\\r\n  42,00\r\n",
                                &read, &error))
        << error;
    const RegValue* value = read.FindValue("k", "V");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, (std::vector<uint8_t>{'A', 'B', 0}));
}

TEST(RegistryDocumentTest, AFileThatCannotBeParsedNamesItsLine) {
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"REGEDIT4\n", "line 1"},
        {"Windows Registry Editor Version 5.00\n\"x\"=\"y\"\n", "line 2"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n", "line 2"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n",
         "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:1,2\n",
         "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"open\n", "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\nx=1\n", "line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RegistryDocument read;
        std::string error;
        EXPECT_FALSE(RegistryDocument::Parse(c.text, &read, &error));
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
}

}  // namespace
