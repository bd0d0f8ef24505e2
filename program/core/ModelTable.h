// SPDX-License-Identifier: GPL-3.0-or-later
// Every model the program binds, declared once. The binding, the session, the window's pages, ryn's
// commands and the tests all loop over this table; a new model needs its library file, its page
// files if it has a page, its command file if ryn drives it, and one row here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "IFRynModels.h"

// One row per model, in the order of the library's exports (the binding resolves them in this
// order). Columns: model, its interface, the label of its tab and send lines, the key of its page's
// settings, the command its send notification posts, its page template, whether the window has a
// page for it, whether ryn has commands for it.
#define RYN_MODEL_ROWS(X)                                     \
    X(Ryn412, IFRyn412, "RYN412", "RYN412", 32772, 136, 1, 1) \
    X(Ryn427, IFRyn427, "RYN427", "RYN427", 32777, 138, 1, 1) \
    X(Ryn436, IFRyn436, "RYN436", "", 0, 0, 0, 0)             \
    X(Ryn448, IFRyn448, "RYN448", "RYN412", 32775, 137, 1, 1) \
    X(Ryn455, IFRyn455, "RYN455", "RYN455", 32773, 135, 1, 1) \
    X(Ryn463, IFRyn463, "RYN463", "", 0, 0, 0, 0)             \
    X(Ryn479, IFRyn479, "RYN479", "RYN479", 32771, 129, 1, 1)

// Expands to its arguments for the rows whose flag is 1: RYN_IF(hasPage, ...).
#define RYN_IF(flag, ...) RYN_IF_##flag(__VA_ARGS__)
#define RYN_IF_1(...) __VA_ARGS__
#define RYN_IF_0(...)

namespace zentrim {

enum class ModelId : uint32_t {
#define RYN_MODEL_ID(name, ...) k##name,
    RYN_MODEL_ROWS(RYN_MODEL_ID)
#undef RYN_MODEL_ID
};

struct ModelRow {
    ModelId id;
    const char* name;         // "Ryn455", also ryn's command word
    const char* openExport;   // "Ryn455Open"
    const char* closeExport;  // "Ryn455Close"
    const char* label;        // "RYN455": the tab and the send lines
    const char* settingsKey;  // the page's key below the program's; "" without a page
    uint32_t sendCommandId;   // the command a send notification posts to the window
    uint32_t pageTemplateId;  // 0 without a page
    bool hasPage;
    bool hasCommands;
};

inline constexpr std::array kModelRows = {
#define RYN_MODEL_ROW(name, interface, label, key, command, page, paged, commands) \
    ModelRow{ModelId::k##name, #name, #name "Open", #name "Close", label, key,     \
             command,          page,  paged != 0,   commands != 0},
    RYN_MODEL_ROWS(RYN_MODEL_ROW)
#undef RYN_MODEL_ROW
};

inline constexpr uint32_t kModelCount = static_cast<uint32_t>(kModelRows.size());

constexpr const ModelRow& Row(ModelId id) {
    return kModelRows[static_cast<uint32_t>(id)];
}

// The interface type of a model: ModelInterface<ModelId::kRyn455>::type is IFRyn455.
template <ModelId Id>
struct ModelInterface;
#define RYN_MODEL_INTERFACE(name, interface, ...) \
    template <>                                   \
    struct ModelInterface<ModelId::k##name> {     \
        using type = interface;                   \
    };
RYN_MODEL_ROWS(RYN_MODEL_INTERFACE)
#undef RYN_MODEL_INTERFACE

// The models with a page, in the order of the window's tabs: page index 0 to kPageCount - 1.
inline constexpr uint32_t kPageCount = [] {
    uint32_t count = 0;
    for (const ModelRow& row : kModelRows) {
        count += row.hasPage ? 1 : 0;
    }
    return count;
}();

inline constexpr std::array<ModelId, kPageCount> kPagedModels = [] {
    std::array<ModelId, kPageCount> models{};
    uint32_t at = 0;
    for (const ModelRow& row : kModelRows) {
        if (row.hasPage) {
            models[at++] = row.id;
        }
    }
    return models;
}();

// The page index of a model, or none when it has no page.
constexpr std::optional<uint32_t> PageIndex(ModelId id) {
    for (uint32_t i = 0; i < kPageCount; ++i) {
        if (kPagedModels[i] == id) {
            return i;
        }
    }
    return std::nullopt;
}

// The model of a name, whatever its case ("ryn455"), or none.
std::optional<ModelId> FindModel(std::string_view name);

// "Sending to RYN455: 0x100000c7".
std::string SendLine(ModelId model, uint32_t word);

}  // namespace zentrim
