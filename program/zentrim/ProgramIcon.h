// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program icon (window, About box), drawn at the sizes a window system asks for.
QIcon ProgramIcon();
