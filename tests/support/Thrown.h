// SPDX-License-Identifier: GPL-3.0-or-later
// What an action threw, as a caller of the library catches it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "RynExc.h"

namespace ryntest {

struct Thrown {
    bool raised = false;  // a record was thrown
    bool plain = false;   // it arrived as a plain RYNExc, not as the type it was raised with
    RYNExc record{};
};

// Runs action and returns the record it threw; nothing thrown leaves raised false.
inline Thrown WhatThrew(const std::function<void()>& action) {
    Thrown thrown;
    try {
        action();
    } catch (RynExcept& error) {
        thrown = {true, false, error};
    } catch (RYNExc& error) {
        thrown = {true, true, error};
    }
    return thrown;
}

// The code of the record that action threw; fails the test when it threw none.
inline uint32_t ThrownCode(const std::function<void()>& action) {
    const Thrown thrown = WhatThrew(action);
    EXPECT_TRUE(thrown.raised) << "nothing was thrown";
    return thrown.record.nCode;
}

}  // namespace ryntest
