// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.open and ryn.boards.
#include <cstring>

#include "Errors.h"
#include "ModuleObject.h"

namespace rynpy {

namespace {

// Builds the session for a board number. A RYNExc thrown while the session is constructed goes to
// RaiseRecord. Nothing is returned after that call, so RaiseRecord has to leave by throwing.
std::shared_ptr<ModuleSession> OpenSession(uint32_t board) {
    try {
        return std::make_shared<ModuleSession>(board);
    } catch (const RYNExc& record) {
        RaiseRecord(record);
    }
}

// Tag is the integer of a model id, so the Python class is fixed at compile time. The new object
// owns the moved session, and the unique_ptr passes ownership of the object to pybind11 through
// py::cast.
template <int Tag>
py::object Make(std::shared_ptr<ModuleSession> session, const std::string& name) {
    return py::cast(std::make_unique<ModelObject<Tag>>(std::move(session), name));
}

// The model's class, or a generic module for None.
py::object Open(const py::object& model, uint32_t board) {
    // name and id together pick the result. With neither, it is the generic module. With a name
    // but no id, it is Ryn586, which FindModel does not know. With both, it is the class of that
    // model row.
    std::optional<std::string> name;
    std::optional<zentrim::ModelId> id;
    if (!model.is_none()) {
        // Going through py::str means a non-string argument is converted by its str() before it is
        // looked up.
        const std::string given = py::str(model).cast<std::string>();
        id = zentrim::FindModel(given);
        if (id) {
            name = zentrim::Row(*id).name;
        } else if (strcasecmp(given.c_str(), "Ryn586") == 0) {
            name = "Ryn586";
        } else {
            throw py::value_error("no model " + given + " (Ryn412 ... Ryn586, or None)");
        }
    }
    // The session is opened after the name has been checked, so an unknown model raises a
    // ValueError before any board is touched.
    std::shared_ptr<ModuleSession> session = OpenSession(board);
    // The model's object opens now, so that a module that cannot be opened fails here.
    if (id) {
        // The id is captured by value and the action returns 0. Only a failure of Object matters
        // here, since its result is dropped.
        session->Run([id](zentrim::ActionContext& context) {
            context.GetSession().Object(*id);
            return 0;
        });
    } else if (name) {
        // Capturing session by reference works because the local shared_ptr is alive for the whole
        // synchronous Run call.
        session->Run([&session](zentrim::ActionContext&) {
            session->Ryn586();
            return 0;
        });
    }
    if (!name) {
        // The generic module gets an empty name.
        return py::cast(std::make_unique<ModuleObject>(std::move(session), ""));
    }
    if (!id) {
        return Make<kRyn586Tag>(std::move(session), *name);
    }
    // RYN_MODEL_ROWS expands RYN_MAKE_MODEL into one case per model row. Each case instantiates
    // Make with that model's tag and returns from Open.
    switch (*id) {
#define RYN_MAKE_MODEL(model, ...)   \
    case zentrim::ModelId::k##model: \
        return Make<static_cast<int>(zentrim::ModelId::k##model)>(std::move(session), *name);
        RYN_MODEL_ROWS(RYN_MAKE_MODEL)
#undef RYN_MAKE_MODEL
    }
    // Only an id that matches none of the generated cases reaches this line.
    throw py::value_error("no model");
}

py::dict BoardRecord(const char* carrier, const CRynFPGALoad::BoardEntry& board) {
    py::dict record;
    record["carrier"] = carrier;
    // gone is an optional that is set for a board that no longer answers. Such a board has no
    // information record, so its index comes from the entry's own index field instead of
    // info.nIndex.
    record["index"] = board.gone ? board.index : board.info.nIndex;
    record["gone"] = board.gone.has_value();
    if (!board.gone) {
        record["type"] = board.info.nType;
        record["serial"] = board.info.nSerial;
        record["firmware"] = board.info.nFirmware;
        // szName may fill its array without a terminating null. strnlen caps the length at the
        // array size, so the string never reads past it.
        record["name"] =
            std::string(board.info.szName, strnlen(board.info.szName, sizeof board.info.szName));
    }
    return record;
}

}  // namespace

void AddOpen(py::module_& module) {
    // Called with no arguments, open gives a generic module on board 0.
    module.def("open", &Open, py::arg("model") = py::none(), py::arg("board") = 0,
               R"(Opens a board's module: the model's class (ryn.Ryn412 ... ryn.Ryn586), or the
generic ryn.Module for None. Raises ryn.Error when the library, the board or the model's object
cannot be opened.)");
}

void AddBoards(py::module_& module) {
    module.def(
        "boards",
        []() {
            // The library answers the board queries once an open has started the drivers.
            const std::shared_ptr<ModuleSession> session = OpenSession(0);
            // binding is a reference into the session's object. The session variable keeps it
            // alive until the list has been built.
            const CRynFPGALoad& binding = session->Get().Binding();
            py::list boards;
            // The braced list fixes the order: every PCI board comes before any USB board.
            for (const auto& [carrier, name] : {std::pair{CRynFPGALoad::Carrier::kPci, "PCI"},
                                                std::pair{CRynFPGALoad::Carrier::kUsb, "USB"}}) {
                for (const CRynFPGALoad::BoardEntry& board : binding.Boards(carrier)) {
                    boards.append(BoardRecord(name, board));
                }
            }
            return boards;
        },
        R"(The boards of both carriers, PCI first, each a dict with carrier ("PCI" or "USB"),
index, gone, and for a board that answers its information record: type, serial, firmware, name.)");
}

}  // namespace rynpy
