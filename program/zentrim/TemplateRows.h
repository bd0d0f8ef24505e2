// SPDX-License-Identifier: GPL-3.0-or-later
// A page template as data: one row per control, with its id, kind, text and position in dialog
// units, in the order the template lists them; and the runs of rows that several pages share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "ControlIds.h"
#include "DialogUnits.h"

enum class RowKind {
    kGroup,       // group box frame
    kLabel,       // static text
    kEdit,        // edit, any text
    kNumberEdit,  // edit, typed digits only, right-aligned
    kDigitsEdit,  // edit, typed digits only
    kRightEdit,   // edit, any text, right-aligned
    kButton,      // push button
    kCheck,       // check box that toggles itself
    kRadio,       // radio button, exclusive with the page's other radio buttons
    kList,        // drop-down list (its rect gives the open height; closed, it is one line high)
    kSpin,        // up-down button that steps the number in the edit `buddy`
};

struct TemplateRow {
    int id = -1;  // -1: no id
    RowKind kind = RowKind::kLabel;
    const char* text = "";
    DuRect rect = {};
    int buddy = -1;  // kSpin only
};

template <std::size_t N>
using TemplateRows = std::array<TemplateRow, N>;

// The FPGA configuration frame, whose top edge is at `top`.
constexpr TemplateRow FpgaConfigurationGroup(int top) {
    return {-1, RowKind::kGroup, "FPGA Configuration", {4, top, 320, 44}};
}

// The controls inside that frame: the bitstream field with its browse button, quick
// configuration and Configure FPGA.
constexpr TemplateRows<5> FpgaConfigurationRows(int top) {
    return {{
        {-1, RowKind::kLabel, "Bitstream:", {8, top + 12, 32, 12}},
        {IDC_BITSTREAM, RowKind::kEdit, "", {44, top + 12, 264, 12}},
        {IDC_BROWSE_BITSTREAM, RowKind::kButton, "...", {308, top + 12, 12, 12}},
        {IDC_QUICK_CONFIGURATION, RowKind::kCheck, "Quick Configuration", {8, top + 28, 78, 12}},
        {IDC_CONFIGURE_FPGA, RowKind::kButton, "Configure FPGA", {250, top + 28, 70, 12}},
    }};
}

// A generated signal's sampling and signal frequencies, in MHz, and its shape, from `top` down.
constexpr TemplateRows<8> SignalRows(int top) {
    return {{
        {-1, RowKind::kLabel, "Sampling frequency:", {8, top, 72, 12}},
        {IDC_SAMPLING_FREQUENCY, RowKind::kNumberEdit, "", {84, top, 32, 12}},
        {-1, RowKind::kLabel, "MHz", {120, top + 4, 24, 8}},
        {-1, RowKind::kLabel, "Signal frequency:", {8, top + 16, 72, 12}},
        {IDC_SIGNAL_FREQUENCY, RowKind::kRightEdit, "", {84, top + 16, 32, 12}},
        {-1, RowKind::kLabel, "MHz", {120, top + 20, 24, 8}},
        {-1, RowKind::kLabel, "Signal selection:", {8, top + 32, 64, 12}},
        {IDC_SIGNAL_SELECTION, RowKind::kList, "", {84, top + 32, 68, 60}},
    }};
}

// The file to save data to on the line at `top`, its field from `fieldLeft` up to its browse
// button at the right edge of the acquisition frame.
constexpr TemplateRows<3> SaveFileRows(int top, int fieldLeft) {
    return {{
        {-1, RowKind::kLabel, "File to save data:", {8, top, 60, 12}},
        {IDC_SAVE_FILE, RowKind::kEdit, "", {fieldLeft, top, 308 - fieldLeft, 12}},
        {IDC_BROWSE_SAVE_FILE, RowKind::kButton, "...", {308, top, 12, 12}},
    }};
}

constexpr TemplateRow AcquireDataRow(int top) {
    return {IDC_ACQUIRE_DATA, RowKind::kButton, "Acquire data", {250, top, 70, 12}};
}

// Below the frames, at the same place on every page.
constexpr TemplateRow DefaultValuesRow() {
    return {IDC_DEFAULT_VALUES, RowKind::kButton, "Default Values", {4, 216, 68, 12}};
}

namespace template_rows_detail {

constexpr TemplateRows<1> AsRows(const TemplateRow& row) {
    return {row};
}

template <std::size_t N>
constexpr const TemplateRows<N>& AsRows(const TemplateRows<N>& rows) {
    return rows;
}

template <std::size_t... N>
constexpr auto JoinArrays(const TemplateRows<N>&... parts) {
    TemplateRows<(N + ...)> rows{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)),
      at += N),
     ...);
    return rows;
}

}  // namespace template_rows_detail

// One template from runs of rows and single rows, in the order given.
template <typename... Parts>
constexpr auto JoinRows(const Parts&... parts) {
    return template_rows_detail::JoinArrays(template_rows_detail::AsRows(parts)...);
}
