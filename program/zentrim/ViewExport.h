// SPDX-License-Identifier: GPL-3.0-or-later
// Plots as one picture, one under the other at the size they have on the screen: PNG, or SVG
// whose lines and text stay vectors, after the file's extension.
#pragma once

#include <QString>
#include <vector>

class QCustomPlot;

// False, with the reason in *error, when the file cannot be written or its extension is neither.
bool ExportPlots(const std::vector<QCustomPlot*>& plots, const QString& path, QString* error);
