// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Error and ryn.Cancelled: every failure of the module library reaches Python as an Error
// carrying the fields of the library's record (code, source, line, text); a failure that a flow
// only logged carries its line with code 0.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "RynExc.h"

namespace rynpy {

namespace py = pybind11;

// Defines the classes in the module.
void AddErrors(py::module_& module);

// Raise the Python exception: throw py::error_already_set once it is set.
[[noreturn]] void RaiseRecord(const RYNExc& record);
[[noreturn]] void RaiseText(const std::string& text);
[[noreturn]] void RaiseCancelled(const std::optional<RYNExc>& record);

}  // namespace rynpy
