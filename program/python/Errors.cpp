// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"

#include <pybind11/eval.h>

#include <cstring>

namespace rynpy {

namespace {

// Plain Python classes, so that scripts can raise, catch and pickle them as any exception.
constexpr const char* kErrorClasses = R"py(
class Error(Exception):
    """A failure of the module library or of a flow.

    code, source and line are those of the library's record (the code of the error table, the
    source file that raised it and its line); text is the record's message. A failure that a flow
    only logged has code 0, no source and the flow's line as text.
    """

    def __init__(self, text, code=0, source="", line=0):
        super().__init__(text, code, source, line)
        self.text = text
        self.code = code
        self.source = source
        self.line = line

    def __str__(self):
        if self.code == 0 and not self.source:
            return self.text
        return "0x%08X %s (%s:%d)" % (self.code, self.text, self.source, self.line)


class Cancelled(Error):
    """The operation was cancelled (cancel() from another thread, or Ctrl-C)."""
)py";

// Held for the life of the process (the module is never unloaded) and never released, so that
// nothing touches them after the interpreter has gone.
PyObject* g_error = nullptr;
// Same lifetime as g_error; both stay null until AddErrors has run, so each Raise function needs
// it first.
PyObject* g_cancelled = nullptr;

// Borrowed: a new reference is taken for the returned object, and the global keeps its own.
py::object Class(PyObject* type) {
    return py::reinterpret_borrow<py::object>(type);
}

// strnlen stops at the field's size, so a record field filled to its end without a terminating
// zero still gives a bounded string.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Sets the pending Python error to this instance; error_already_set carries it out through
// pybind11 to the Python caller.
[[noreturn]] void Raise(const py::object& type, const py::object& instance) {
    PyErr_SetObject(type.ptr(), instance.ptr());
    throw py::error_already_set();
}

// Passed positionally in the order of Error.__init__: text, code, source, line.
py::object Instance(const py::object& type, const RYNExc& record) {
    return type(FieldText(record.szText, sizeof record.szText), record.nCode,
                FieldText(record.szFile, sizeof record.szFile), record.nLine);
}

}  // namespace

void AddErrors(py::module_& module) {
    py::exec(kErrorClasses, module.attr("__dict__"));
    // release() gives up the reference without decrementing it, which keeps the classes alive for
    // the process.
    g_error = py::object(module.attr("Error")).release().ptr();
    g_cancelled = py::object(module.attr("Cancelled")).release().ptr();
}

void RaiseRecord(const RYNExc& record) {
    Raise(Class(g_error), Instance(Class(g_error), record));
}

// Code 0 and no source, so str() of the error is just the text.
void RaiseText(const std::string& text) {
    Raise(Class(g_error), Class(g_error)(text));
}

// With a record, Cancelled carries its code, source and line; without one, a code-0 instance with
// a fixed message.
void RaiseCancelled(const std::optional<RYNExc>& record) {
    const py::object type = Class(g_cancelled);
    Raise(type, record ? Instance(type, *record) : type("The operation was cancelled"));
}

}  // namespace rynpy
