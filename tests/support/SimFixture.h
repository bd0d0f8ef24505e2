// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for tests that run the built module library on the simulated carriers: every test
// starts from the simulator's defaults, with modules whose FPGA is already configured (tests of
// configuration unconfigure them), and leaves the drivers stopped.
#pragma once

#include <gtest/gtest.h>

#include "ModuleLibrary.h"
#include "RynSim.h"

namespace ryntest {

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
    }
    void TearDown() override { Library().Close(nullptr); }

    ModuleLibrary& Library() { return BuiltLibrary(); }
    std::unique_ptr<OpenModule> Open(uint32_t index = 0) {
        return std::make_unique<OpenModule>(Library(), Library().Open(index));
    }
};

}  // namespace ryntest
