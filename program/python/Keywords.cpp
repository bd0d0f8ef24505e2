// SPDX-License-Identifier: GPL-3.0-or-later
#include "Keywords.h"

#include <cmath>

namespace rynpy {

// Given is what every reading calls first. It records the name as taken and stores its default
// even when the keyword is absent. That is what lets Done() refuse untaken keywords, and what lets
// listing mode collect every default. It returns nullopt only when the caller did not pass the
// keyword.
std::optional<py::object> Keywords::Given(const char* name, const py::object& def) {
    m_taken.insert(name);
    m_defaults[name] = def;
    if (!m_given.contains(name)) {
        return std::nullopt;
    }
    return py::object(m_given[name]);
}

// The message names the operation and the rule, for example "capture(): bytes must be from 1 to
// 2147483647", and is raised as ValueError.
void Keywords::Refuse(const char* name, const std::string& what) const {
    throw py::value_error(m_operation + "(): " + name + " must be " + what);
}

bool Keywords::Flag(const char* name, bool def) {
    const auto value = Given(name, py::bool_(def));
    if (!value) {
        return def;
    }
    // Only a real bool is accepted, so 1 or "yes" raise TypeError rather than being coerced.
    if (!py::isinstance<py::bool_>(*value)) {
        throw py::type_error(m_operation + "(): " + name + " must be True or False");
    }
    return value->cast<bool>();
}

std::string Keywords::Choice(const char* name, const std::string& def,
                             std::span<const char* const> choices) {
    const auto value = Given(name, py::str(def));
    if (!value) {
        return def;
    }
    // Numbers name the choices that are numbers ("100", "245.76") as well.
    const std::string text = py::str(*value).cast<std::string>();
    // The list of quoted choices, such as "'comport', 'qlk'", is only complete when no choice
    // matched, which is the only case that reads it.
    std::string list;
    for (const char* choice : choices) {
        if (text == choice) {
            return text;
        }
        list += (list.empty() ? "" : ", ") + std::string("'") + choice + "'";
    }
    Refuse(name, "one of " + list);
}

int64_t Keywords::Integer(const char* name, int64_t def, int64_t low, int64_t high) {
    const auto value = Given(name, py::int_(def));
    if (!value) {
        return def;
    }
    // Python's bool is a subclass of int, so True must be excluded explicitly or it would pass as
    // 1.
    if (!py::isinstance<py::int_>(*value) || py::isinstance<py::bool_>(*value)) {
        throw py::type_error(m_operation + "(): " + name + " must be a whole number");
    }
    const auto number = value->cast<long long>();
    // Both bounds are inclusive: with low 1 and high 0x7FFFFFFF, 0 is refused and 0x7FFFFFFF is
    // admitted.
    if (number < low || number > high) {
        Refuse(name, "from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
}

int64_t Keywords::Integer(const char* name, int64_t def, std::initializer_list<int64_t> allowed) {
    // With the full int64 range, the first overload only checks the type; membership is checked
    // here, so with allowed {8, 16} a given 12 is refused as "one of 8, 16".
    const int64_t number = Integer(name, def, INT64_MIN, INT64_MAX);
    std::string list;
    for (const int64_t each : allowed) {
        if (number == each) {
            return number;
        }
        list += (list.empty() ? "" : ", ") + std::to_string(each);
    }
    Refuse(name, "one of " + list);
}

float Keywords::Real(const char* name, float def) {
    const auto value = Given(name, py::float_(def));
    if (!value) {
        return def;
    }
    if (!py::isinstance<py::float_>(*value) && !py::isinstance<py::int_>(*value)) {
        throw py::type_error(m_operation + "(): " + name + " must be a number");
    }
    const auto number = value->cast<double>();
    // NaN, infinities, zero and negatives are refused, and so is anything above 3.4e38, which
    // keeps the narrowing to float within the float range.
    if (!std::isfinite(number) || number <= 0 || number > 3.4e38) {
        Refuse(name, "a positive finite number");
    }
    return static_cast<float>(number);
}

std::optional<std::string> Keywords::Path(const char* name) {
    const auto value = Given(name, py::none());
    if (!value || value->is_none()) {
        return std::nullopt;
    }
    // os.fspath lets a pathlib path be given as well as a string.
    return py::str(py::module_::import("os").attr("fspath")(*value)).cast<std::string>();
}

py::object Keywords::Callback(const char* name) {
    const auto value = Given(name, py::none());
    if (!value || value->is_none()) {
        return py::none();
    }
    if (!PyCallable_Check(value->ptr())) {
        throw py::type_error(m_operation + "(): " + name + " must be callable or None");
    }
    return *value;
}

void Keywords::Done() {
    // In listing mode Listed replaces the check, so the operation body stops here before it
    // touches its null object; Operations::Defaults catches it.
    if (m_listing) {
        throw Listed{};
    }
    // Each given key is compared as a string with the taken names; the first untaken one raises a
    // TypeError worded like Python's own for an unknown keyword.
    for (const auto& item : m_given) {
        const std::string key = py::str(item.first).cast<std::string>();
        if (m_taken.count(key) == 0) {
            throw py::type_error(m_operation + "() got an unexpected keyword argument '" + key +
                                 "'");
        }
    }
}

}  // namespace rynpy
