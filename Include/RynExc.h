// SPDX-License-Identifier: LGPL-2.1-or-later
// The error record that every failure of the module library travels as, and its code table.
#pragma once

#include <cstdint>

#define RYN_API __attribute__((visibility("default")))

// Thrown by value; handlers always catch it by reference as RYNExc.
struct RYN_API RYNExc {
    uint32_t nCode;
    uint32_t nLine;
    char szFile[1024];
    uint32_t nAddition;
    char szText[1024];
};

// The type thrown where an error first arises. Adds nothing, so a copy typed as RYNExc keeps every
// field.
struct RYN_API RynExcept : RYNExc {};

// Message of the record's code, or "Unknown error." for a code that is not in the table.
const char* GetErrorText(const RYNExc& record);

// Builds a record the way every raising site does: code, line, source name, no addition and the
// text from the table (or the given text, for the driver loaders).
RynExcept MakeRynError(uint32_t code, const char* sourceFile, uint32_t line,
                       const char* text = nullptr);

[[noreturn]] void RaiseRynError(uint32_t code, const char* sourceFile, uint32_t line,
                                const char* text = nullptr);

// Each translation unit that raises defines kRynSourceFile, the name recorded in szFile.
#define RYN_RAISE(code) RaiseRynError((code), kRynSourceFile, static_cast<uint32_t>(__LINE__))
#define RYN_RAISE_TEXT(code, text) \
    RaiseRynError((code), kRynSourceFile, static_cast<uint32_t>(__LINE__), (text))
