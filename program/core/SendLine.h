// The log line of a command word sent to a paged model, and the models' send command ids.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zentrim {

inline constexpr uint32_t kModuleCount = 5;

struct ModuleInfo {
    const char* tabLabel;    // also the name in the send line
    uint32_t sendCommandId;  // the command the notification posts to the main window
    uint32_t pageTemplateId;
};

// Module index 0 to 4: Ryn412, Ryn427, Ryn448, Ryn455, Ryn479.
inline constexpr std::array<ModuleInfo, kModuleCount> kModules = {{
    {"RYN412", 32772, 136},
    {"RYN427", 32777, 138},
    {"RYN448", 32775, 137},
    {"RYN455", 32773, 135},
    {"RYN479", 32771, 129},
}};

// "Sending to RYN455: 0x100000c7".
std::string SendLine(uint32_t moduleIndex, uint32_t word);

}  // namespace zentrim
