// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialog that pages and the capture view choose their files in.
#pragma once

#include <string>

class QWidget;

namespace zentrim {

// A file chosen in a dialog over `parent` with the given filter ("Desc (*.x)|*.x|..."); "" when
// cancelled. `save` asks for a file to write (a save dialog), else for one to read.
std::string ChooseFile(QWidget* parent, const char* filter, bool save);

}  // namespace zentrim
