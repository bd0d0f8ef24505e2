// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program's windows can be seen. Without a window system, or on Qt's offscreen and
// minimal platforms, a start-up failure is written on standard error instead of a message box
// that nobody could close.
#pragma once

#include <string>

namespace zentrim {

// Before the application object exists: whether a window system is named (DISPLAY,
// WAYLAND_DISPLAY) or a platform chosen (QT_QPA_PLATFORM).
bool WindowSystemNamed();

// With the application object: whether its platform shows windows to a person.
bool ShowsWindows();

// A message box's text as one line of standard error (its line breaks dropped).
void WriteMessageLine(const std::string& text);

}  // namespace zentrim
