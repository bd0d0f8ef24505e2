// SPDX-License-Identifier: GPL-3.0-or-later
// The Python objects of an opened module: ryn.Module for the generic object, with the operations
// every model shares, and one subclass per model with the operations of its page. Each holds the
// session of its board until it is closed (close(), the end of a with block, or its collection).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CaptureArrays.h"
#include "Keywords.h"
#include "ModelTable.h"
#include "ModuleSession.h"
#include "OptionWords.h"
#include "PageControlIds.h"

namespace rynpy {

namespace py = pybind11;

class ModuleObject {
public:
    ModuleObject(std::shared_ptr<ModuleSession> session, std::string model)
        : m_session(std::move(session)), m_model(std::move(model)) {}
    virtual ~ModuleObject() = default;

    // The session, held for as long as the caller keeps it, so that a close() from another
    // thread never ends it under an operation; raises ryn.Error once closed.
    std::shared_ptr<ModuleSession> Session() const;
    // Waits for a running operation of another thread (after stopping it), then closes.
    void Close();
    bool Closed() const { return m_session == nullptr; }
    const std::string& Model() const { return m_model; }

private:
    std::shared_ptr<ModuleSession> m_session;
    std::string m_model;
};

// The tag of a model's class: its row of the model table, or Ryn586's own.
constexpr int TagOf(zentrim::ModelId id) {
    return static_cast<int>(id);
}
inline constexpr int kRyn586Tag = 100;

// One subclass per model, so that Python sees a class of the model's own.
template <int Tag>
class ModelObject final : public ModuleObject {
public:
    using ModuleObject::ModuleObject;
};

// What every page capture takes, whatever the model, as ryn's capture options.
struct CaptureKeywords {
    uint32_t bytes = 1024;
    uint32_t avoid = 0;
    uint32_t link = kRynLinkComport;
    bool configureAdc = false;
    std::optional<std::string> bitstream;
    bool quick = false;
    bool raw = false;
    py::object progress = py::none();

    void Read(Keywords& keywords, bool qlk = true);
};

// A model's part of a capture: its converter set-up (none when it has none) and its acquisition.
struct CaptureFlows {
    std::function<int(CaptureHost&)> configure;
    std::function<int(CaptureHost&)> acquire;
};

// Runs a page capture on the session: the FPGA configuration when asked, the set-up when asked,
// then the acquisition into arrays (and into the files when `files` is given).
py::object RunCapture(ModuleObject& self, const CaptureKeywords& keywords,
                      const std::optional<std::string>& files, const CaptureFlows& flows);

// Where the flows store a capture: the given save file, or one that is never written.
std::string SaveFile(const std::optional<std::string>& files);

// The control word's settings of the ADC pages (Ryn412, Ryn455), read with the page's defaults.
struct ControlKeywords {
    int32_t channelSelection;  // 1 A, 2 B, 3 AB
    std::string channels;
    bool twosComplement;
    bool externalClock;
    bool externalTrigger;
    bool triggerInverting;

    template <typename Record>
    void Read(Keywords& keywords, zentrim::FieldTable<Record> fields);
};

// A model operation with keyword arguments: the body reads its keywords, calls Done(), then acts
// on the object (null only while the defaults are listed, when Done() does not return).
using Operation = std::function<py::object(ModuleObject* self, Keywords& keywords)>;

template <typename Class>
class Operations {
public:
    explicit Operations(Class& cls) : m_class(cls), m_bodies(std::make_shared<Bodies>()) {}

    Operations& Def(const char* name, const char* doc, Operation body) {
        (*m_bodies)[name] = body;
        // help() shows the keywords with their defaults, which the signature (**kwargs) cannot.
        std::string text = std::string(doc) + "\n\nKeywords (default):";
        for (const auto& item : Defaults(name, body)) {
            text += "\n    " + py::str(item.first).cast<std::string>() + "=" +
                    py::repr(item.second).cast<std::string>();
        }
        m_class.def(
            name,
            [name, body](ModuleObject& self, const py::kwargs& given) {
                Keywords keywords(name, given);
                return body(&self, keywords);
            },
            text.c_str());
        return *this;
    }
    // capture() and capture_files() over a model's capture flow: the arrays, and the same with
    // the page's files stored at the keyword `output`.
    using CaptureBody = py::object (*)(ModuleObject* self, Keywords& keywords,
                                       const std::optional<std::string>& files);
    Operations& DefCaptures(const char* captureDoc, const char* filesDoc, CaptureBody capture) {
        Def("capture", captureDoc, [capture](ModuleObject* self, Keywords& keywords) {
            return capture(self, keywords, std::nullopt);
        });
        return Def("capture_files", filesDoc, [capture](ModuleObject* self, Keywords& keywords) {
            const auto output = keywords.Path("output");
            if (self != nullptr && !output) {
                throw py::type_error("capture_files() needs output");
            }
            return capture(self, keywords, output);
        });
    }
    // The class's defaults(operation): the keywords of an operation and their defaults.
    void DefDefaults() {
        auto bodies = m_bodies;
        m_class.def_static(
            "defaults",
            [bodies](const std::string& operation) {
                const auto body = bodies->find(operation);
                if (body == bodies->end()) {
                    throw py::value_error("no operation " + operation);
                }
                return Defaults(operation, body->second);
            },
            py::arg("operation"),
            "The keyword arguments of an operation with their defaults (the page's Default "
            "Values).");
    }

private:
    using Bodies = std::map<std::string, Operation>;

    static py::dict Defaults(const std::string& operation, const Operation& body) {
        Keywords keywords(operation, py::dict(), true);
        try {
            body(nullptr, keywords);
        } catch (const Keywords::Listed&) {
        }
        return keywords.Defaults();
    }

    Class& m_class;
    std::shared_ptr<Bodies> m_bodies;
};

template <typename Record>
void ControlKeywords::Read(Keywords& keywords, zentrim::FieldTable<Record> fields) {
    using zentrim::FieldOf;
    channels = keywords.Choice(
        "channels",
        zentrim::ListDefault(zentrim::kChannelChoices, FieldOf(fields, IDC_CHANNEL_SELECTION)),
        zentrim::kChannelChoices);
    channelSelection = zentrim::ChoiceIndex(zentrim::kChannelChoices, channels) + 1;
    twosComplement = keywords.Choice("data_format",
                                     zentrim::ListDefault(zentrim::kDataFormatChoices,
                                                          FieldOf(fields, IDC_DATA_FORMAT)),
                                     zentrim::kDataFormatChoices) == "twos";
    externalClock =
        keywords.Flag("external_clock", zentrim::FlagDefault(FieldOf(fields, IDC_EXTERNAL_CLOCK)));
    externalTrigger = keywords.Flag("external_trigger",
                                    zentrim::FlagDefault(FieldOf(fields, IDC_EXTERNAL_TRIGGER)));
    triggerInverting = keywords.Flag("trigger_inverting",
                                     zentrim::FlagDefault(FieldOf(fields, IDC_TRIGGER_INVERTING)));
}

using ModuleClass = py::class_<ModuleObject>;
template <int Tag>
using ModelClassOf = py::class_<ModelObject<Tag>, ModuleObject>;

// The module's classes and functions, one file each.
void AddModuleClass(py::module_& module);
void AddBoards(py::module_& module);
void AddOpen(py::module_& module);
void AddAnalyse(py::module_& module);
#define RYN_DECLARE_MODEL_CLASS(name, ...) void Add##name##Class(py::module_& module);
RYN_MODEL_ROWS(RYN_DECLARE_MODEL_CLASS)
#undef RYN_DECLARE_MODEL_CLASS
void AddRyn586Class(py::module_& module);

// The Python class of a model, for open().
py::object ModelClass(const std::string& model);

}  // namespace rynpy
