// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of ryn's numeric options that say plainly what is wrong with the text given.
#pragma once

#include <CLI/CLI.hpp>

namespace ryn::cli {

// A whole number as the options take it (decimal, 0x, 0o, 0b): "abc" is "not a number", not "out
// of range".
CLI::Validator WholeNumber();
// A finite number above 0: NaN and infinities are refused with the rest.
CLI::Validator PositiveFiniteNumber();

}  // namespace ryn::cli
