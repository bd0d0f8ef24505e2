// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

namespace ryn::platform {

// A modal message box with an OK button. Without a window system it is one line on standard
// error: the title (the system default "Error" when none is given), a colon and the text.
void ShowMessageBox(const char* text, const char* title = nullptr);

}  // namespace ryn::platform
