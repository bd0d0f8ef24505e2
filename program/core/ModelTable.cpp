// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTable.h"

#include <cctype>
#include <cstdio>

namespace zentrim {

std::optional<ModelId> FindModel(std::string_view name) {
    for (const ModelRow& row : kModelRows) {
        const std::string_view candidate = row.name;
        // A name of another length is passed over before any character is compared, so "ryn45"
        // never matches "Ryn455".
        if (candidate.size() != name.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            // Each byte goes through unsigned char before tolower, as negative values other than
            // EOF are not allowed there.
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(candidate[i]));
        }
        if (same) {
            return row.id;
        }
    }
    return std::nullopt;
}

std::string SendLine(ModelId model, uint32_t word) {
    char line[64];
    // Eight hex digits always follow, zero-padded: word 0xc7 gives "0x000000c7".
    std::snprintf(line, sizeof line, "Sending to %s: 0x%08x", Row(model).label, word);
    return line;
}

}  // namespace zentrim
