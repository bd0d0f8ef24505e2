/*
 * Formats a sent word's log line, naming the module by tab label, or "?" past the table.
 */
#include "SendLine.h"

#include <cstdio>

namespace zentrim {

std::string SendLine(uint32_t moduleIndex, uint32_t word) {
    char line[64];
    std::snprintf(line, sizeof line, "Sending to %s: 0x%08x",
                  moduleIndex < kModuleCount ? kModules[moduleIndex].tabLabel : "?", word);
    return line;
}

}  // namespace zentrim
