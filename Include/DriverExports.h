// SPDX-License-Identifier: LGPL-2.1-or-later
// The exports a driver loader resolves, each named once in a table of {name, member} in the
// order the loader checks them: the table resolves them, finds the first missing one and resets
// them all.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "Library.h"

template <typename Loader>
struct DriverExport {
    const char* name;
    void (*resolve)(Loader& loader, ryn::platform::LibraryHandle library, const char* name);
    bool (*present)(const Loader& loader);
    void (*reset)(Loader& loader);
};

// The table entry of one function-pointer member.
template <typename Loader, auto Member>
constexpr DriverExport<Loader> Export(const char* name) {
    using Fn = std::remove_reference_t<decltype(std::declval<Loader&>().*Member)>;
    return {
        name,
        [](Loader& loader, ryn::platform::LibraryHandle library, const char* exportName) {
            loader.*Member = ryn::platform::ResolveFunction<Fn>(library, exportName);
        },
        [](const Loader& loader) { return loader.*Member != nullptr; },
        [](Loader& loader) { loader.*Member = nullptr; },
    };
}

// Resolves every export of the table; returns the first missing one in table order, or null.
template <typename Loader, size_t N>
const DriverExport<Loader>* ResolveExports(Loader& loader, ryn::platform::LibraryHandle library,
                                           const DriverExport<Loader> (&table)[N]) {
    for (const DriverExport<Loader>& entry : table) {
        entry.resolve(loader, library, entry.name);
    }
    for (const DriverExport<Loader>& entry : table) {
        if (!entry.present(loader)) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Loader, size_t N>
void ResetExports(Loader& loader, const DriverExport<Loader> (&table)[N]) {
    for (const DriverExport<Loader>& entry : table) {
        entry.reset(loader);
    }
}

// The text that names a missing export: "Could not locate <name>() function.".
struct MissingExportText {
    char text[160];
    explicit MissingExportText(const char* name) {
        std::snprintf(text, sizeof text, "Could not locate %s() function.", name);
    }
};

// Writes the system's own reason for a failed library load on standard error, beside whatever
// the loader shows, so that a driver missing a dependency says which.
void ReportLoadFailure(const char* libraryName);
