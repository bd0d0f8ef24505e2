// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's text form: every kind of value survives a save and a read, and a file that
// cannot be parsed is refused with the line and the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RegistryDocument.h"

namespace {

using zentrim::RegistryDocument;
using zentrim::RegValue;

TEST(RegistryDocumentTest, EveryKindOfValueSurvivesSavingAndReading) {
    RegistryDocument document;
    const std::string key = "SOFTWARE\\Vantrel\\RYN7712";
    document.CreateKey(key);
    // The values cover quotes and backslashes, an empty string, a line break, a string without
    // terminator, an expandable string, a dword, a two-byte dword, empty binary data, and the
    // unnamed value (empty name).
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
    // Serializes the document and parses the text into a second document.
    ASSERT_TRUE(RegistryDocument::Parse(document.Serialize(), &read, &error)) << error;
    for (const RegValue& value : values) {
        SCOPED_TRACE(value.name);
        const RegValue* back = read.FindValue(key, value.name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type, value.type);
        // Each value comes back with the same type and the same bytes.
        EXPECT_EQ(back->data, value.data);
    }
    // Serializing the parsed document gives the same text again, so a save and a read leave the
    // form unchanged.
    EXPECT_EQ(read.Serialize(), document.Serialize());
}

TEST(RegistryDocumentTest, HexListsMayGoOnOverSeveralLines) {
    RegistryDocument read;
    std::string error;
    // A trailing backslash continues a hex list on the next, indented line. CRLF line ends and a
    // line starting with ";" are also accepted.
    ASSERT_TRUE(
        RegistryDocument::Parse("Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\K]\r\n"
                                "; a comment\r\n"
                                "\"v\"=hex(2):41,\\\r\n  42,00\r\n",
                                &read, &error))
        << error;
    // "k" and "V" find the key "K" and the value "v": lookups ignore case.
    const RegValue* value = read.FindValue("k", "V");
    ASSERT_NE(value, nullptr);
    // The continued list is joined into a single three-byte value.
    EXPECT_EQ(value->data, (std::vector<uint8_t>{'A', 'B', 0}));
}

// The form a person reads: eight lower-case hexadecimal digits, leading zeros kept.
TEST(RegistryDocumentTest, NumbersAreWrittenAsEightLowerCaseHexDigits) {
    const struct {
        uint32_t number;
        const char* line;
    } cases[] = {
        {0, "\"N\"=dword:00000000\n"},          {0x2A, "\"N\"=dword:0000002a\n"},
        {0xABCDEF, "\"N\"=dword:00abcdef\n"},   {0x100000C7, "\"N\"=dword:100000c7\n"},
        {0xFFFFFFFF, "\"N\"=dword:ffffffff\n"},
    };
    for (const auto& c : cases) {
        RegistryDocument document;
        document.CreateKey("K");
        // Each case uses a fresh document with one key, so only this number's line is checked.
        document.SetValue("K", {"N", zentrim::kRegDword, zentrim::DwordData(c.number)});
        const std::string text = document.Serialize();
        // Searching for the line, rather than comparing the whole text, leaves the header and key
        // lines out of the test.
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << " in\n" << text;
    }
}

// A person editing the file may write hex digits in upper case.
TEST(RegistryDocumentTest, UpperCaseHexDigitsReadAsTheirValues) {
    RegistryDocument read;
    std::string error;
    ASSERT_TRUE(
        RegistryDocument::Parse("Windows Registry Editor Version 5.00\n"
                                "[HKEY_LOCAL_MACHINE\\K]\n"
                                "\"Answer\"=dword:0000002A\n"
                                "\"Mixed\"=dword:aBcDeF09\n"
                                "\"Bytes\"=hex:AB,Cd,eF,09\n"
                                "\"Kind\"=hex(B):0A\n",
                                &read, &error))
        << error;
    const struct {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"Answer", zentrim::kRegDword, zentrim::DwordData(42)},
        {"Mixed", zentrim::kRegDword, zentrim::DwordData(0xABCDEF09)},
        {"Bytes", zentrim::kRegBinary, {0xAB, 0xCD, 0xEF, 0x09}},
        {"Kind", 11, {0x0A}},
    };
    for (const auto& c : cases) {
        const RegValue* value = read.FindValue("K", c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        EXPECT_EQ(value->data, c.data) << c.name;
    }
}

// A long binary value reads back whole, on one line and spread over lines of 25 bytes as exports
// write it; the parser takes every byte once, so 64,000 bytes read at once.
TEST(RegistryDocumentTest, ALongHexValueReadsBackWhole) {
    std::vector<uint8_t> bytes(64000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // i*31 + i/256 makes neighboring bytes differ, and the high part keeps the pattern from
        // repeating every 256 bytes.
        bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
    }
    std::string oneLine;
    std::string manyLines;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char digits[4];
        // Two lower-case hex digits per byte; the four-character buffer fits the two digits and
        // the terminator.
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        const std::string separator = i == 0 ? "" : ",";
        oneLine += separator + digits;
        // Before byte 25, 50, 75 and so on, the list breaks with a backslash, CRLF and two spaces
        // of indentation.
        manyLines += separator + (i % 25 == 0 && i != 0 ? "\\\r\n  " : "") + digits;
    }
    const std::string head = "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\K]\r\n";
    for (const std::string& text :
         {head + "\"Blob\"=hex:" + oneLine + "\r\n", head + "\"Blob\"=hex:" + manyLines + "\r\n"}) {
        RegistryDocument read;
        std::string error;
        // The value after the long list checks that parsing goes on at the right line once the
        // list ends.
        ASSERT_TRUE(RegistryDocument::Parse(text + "\"After\"=dword:00000001\r\n", &read, &error))
            << error;
        const RegValue* blob = read.FindValue("K", "Blob");
        ASSERT_NE(blob, nullptr);
        EXPECT_TRUE(blob->data == bytes) << "the value differs";
        ASSERT_NE(read.FindValue("K", "After"), nullptr) << "the line after the value is read";
        RegistryDocument again;
        // The parsed blob is serialized and parsed again, and it must still be whole.
        ASSERT_TRUE(RegistryDocument::Parse(read.Serialize(), &again, &error)) << error;
        EXPECT_TRUE(again.FindValue("K", "Blob")->data == bytes);
    }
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
        // rfind with position 0 finds where only at the start, so this checks that the error
        // begins with the line it names.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
}

}  // namespace
