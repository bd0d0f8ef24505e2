// SPDX-License-Identifier: GPL-3.0-or-later
// The keyword arguments of a model operation, read as ryn reads its options: each reading names
// the keyword, its default (the page's "Default Values") and what it admits. A keyword that no
// reading took is refused, so a misspelt one never falls back to a default unnoticed. Read with
// no keywords in listing mode, the same readings give the operation's defaults.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace rynpy {

namespace py = pybind11;

class Keywords {
public:
    Keywords(std::string operation, py::dict given, bool listing = false)
        : m_operation(std::move(operation)), m_given(std::move(given)), m_listing(listing) {}

    bool Flag(const char* name, bool def);
    std::string Choice(const char* name, const std::string& def,
                       std::span<const char* const> choices);
    std::string Choice(const char* name, const std::string& def,
                       std::initializer_list<const char*> choices) {
        return Choice(name, def, std::span(choices.begin(), choices.size()));
    }
    int64_t Integer(const char* name, int64_t def, int64_t low, int64_t high);
    int64_t Integer(const char* name, int64_t def, std::initializer_list<int64_t> allowed);
    // A positive finite number.
    float Real(const char* name, float def);
    // A path, or None.
    std::optional<std::string> Path(const char* name);
    // A callable, or None.
    py::object Callback(const char* name);

    // Raises TypeError for a keyword that no reading took; in listing mode throws Listed.
    void Done();
    struct Listed {};
    const py::dict& Defaults() const { return m_defaults; }

private:
    // The given value, or none (the default is noted either way).
    std::optional<py::object> Given(const char* name, const py::object& def);
    [[noreturn]] void Refuse(const char* name, const std::string& what) const;

    std::string m_operation;
    py::dict m_given;
    bool m_listing;
    std::set<std::string> m_taken;
    py::dict m_defaults;
};

}  // namespace rynpy
