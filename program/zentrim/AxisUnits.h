// SPDX-License-Identifier: GPL-3.0-or-later
// The SI prefix an axis shows its numbers in, picked from the largest value it spans, so that
// ticks read "250" under "Time (µs)" rather than "2.5·10^-4" under "Time (s)".
#pragma once

#include <QString>
#include <cmath>

struct AxisUnit {
    double factor = 1;  // axis numbers per unit
    QString prefix;     // "µ", "k", ...
};

inline AxisUnit PickAxisUnit(double largest) {
    struct Step {
        double factor;
        const char* prefix;
    };
    static const Step kSteps[] = {{1e-9, "G"}, {1e-6, "M"},     {1e-3, "k"}, {1, ""},
                                  {1e3, "m"},  {1e6, "\u00b5"}, {1e9, "n"},  {1e12, "p"}};
    for (const Step& step : kSteps) {
        if (std::abs(largest) * step.factor >= 1) {
            return {step.factor, QString::fromUtf8(step.prefix)};
        }
    }
    return {1e12, "p"};
}
