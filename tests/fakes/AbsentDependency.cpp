// SPDX-License-Identifier: GPL-3.0-or-later
// A library that a fake driver needs and the loading scenarios leave out.
extern "C" __attribute__((visibility("default"))) int RynAbsentDependencyAnswer() {
    return 0;
}
