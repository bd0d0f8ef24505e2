// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared secret of a client and its server: a file readable by its owner only, on both sides.
#pragma once

#include <string>
#include <string_view>

namespace ryn::remote {

// The token in the file, without surrounding white space. Throws std::runtime_error saying why
// when the file cannot be read, is empty, or grants any permission to its group or to others.
std::string ReadTokenFile(const std::string& path);

// Compares in time that depends on the lengths only, so that timing tells nothing of how much of
// a guess was right.
bool SameToken(std::string_view given, std::string_view expected);

// A certificate's or key's file, whole. Throws std::runtime_error naming the file and the reason.
std::string ReadWholeFile(const std::string& path);

}  // namespace ryn::remote
