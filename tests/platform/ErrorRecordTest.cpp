// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "RynErrorCodes.h"
#include "RynExc.h"

namespace {

// The record is zeroed apart from nCode, so the text can come only from the code.
std::string TextOf(uint32_t code) {
    RYNExc record{};
    record.nCode = code;
    return GetErrorText(record);
}

}  // namespace

// The lookup is keyed on the full 32-bit value: 0x00000009 and 0x000D0009 share a low half but
// give different texts. Codes missing from the table give "Unknown error.".
TEST(ErrorText, LooksUpTheWholeCode) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x00000009, "Could not open the Korvel device"},
        {0x000B0001, "Unknown error."},
        {0x000D0009, "Invalid buffer"},
        {0x000E0002, "Invalid buffer"},
        {0x00030006, "Unknown error."},
        {0x00080005, "Unknown error."},
        {0x00080007, "Unknown error."},
        {0x00080009, "Unknown error."},
        {0x000C000A, "The transmission (comport or QLK) has been timed out."},
        {0x000C0009, "The burst size is too big. The maximum burst size is 16K/8 = 2048."},
        {0x00030005,
         "At least one of the sections specified in the .coff file \ncould not be placed in the "
         "DSP memory space."},
        {0x00050006, "User defined error value.   See 'nAddition' field."},
        {0x000F000A, "ID doesn't exist"},
        {0x010C0001, "Unknown error."},
    };
    for (const auto& c : cases) {
        // The code is printed in hex on failure so it matches the table as written.
        EXPECT_EQ(TextOf(c.code), c.text) << std::hex << c.code;
    }
}

// RaiseRynError must throw a RYNExc; the FAIL is reached only when it returns normally. The code,
// line and file are stored, nAddition stays 0, and the text comes from the table.
TEST(ErrorRecord, RaisingFillsTheFiveFields) {
    try {
        RaiseRynError(ryn::kErrBoardOpen, "RynFPGA.cpp", 42);
        FAIL() << "nothing thrown";
    } catch (RYNExc& error) {
        EXPECT_EQ(error.nCode, ryn::kErrBoardOpen);
        EXPECT_EQ(error.nLine, 42u);
        EXPECT_STREQ(error.szFile, "RynFPGA.cpp");
        EXPECT_EQ(error.nAddition, 0u);
        EXPECT_STREQ(error.szText, "Could not open the interface to the carrier board");
    }
}

// A 1500-character name keeps only its first 1023 characters in szFile.
TEST(ErrorRecord, LongSourceNameIsCutTo1023Characters) {
    const std::string longName(1500, 'x');
    const RynExcept record = MakeRynError(ryn::kErrTimeout, longName.c_str(), 1);
    EXPECT_EQ(std::string(record.szFile), longName.substr(0, 1023));
}

// A fourth argument sets szText directly in place of the table text for the code.
TEST(ErrorRecord, OwnTextReplacesTheLookup) {
    const RynExcept record = MakeRynError(ryn::kErrDrvUsbLoad, "x", 1, "Could not find X");
    EXPECT_STREQ(record.szText, "Could not find X");
}
