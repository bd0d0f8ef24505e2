// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystem.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace zentrim {

namespace {

// An empty value counts as unset, so a variable that is set to nothing names no window system.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool WindowSystemNamed() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

bool ShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    // Only these two platform names count as invisible; any other platform is taken to show
    // windows.
    return platform != "offscreen" && platform != "minimal";
}

// Strips CR and LF, so "Error: x.\r\n This" prints as "Error: x. This". The line is flushed at
// once because the process may end through _Exit right after.
void WriteMessageLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            line += c;
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace zentrim
