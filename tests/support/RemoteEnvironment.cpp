// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a test program's suites through the network driver: with RYN_TEST_THROUGH_SERVER set, a
// server on the simulated world starts inside the process before the first test and the module
// library reaches every board through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "InProcessServer.h"

namespace {

class ThroughServer : public ::testing::Environment {
public:
    void SetUp() override { m_pServer = std::make_unique<ryntest::InProcessServer>(); }
    void TearDown() override { m_pServer.reset(); }

private:
    std::unique_ptr<ryntest::InProcessServer> m_pServer;
};

[[maybe_unused]] const auto* const g_environment =
    std::getenv("RYN_TEST_THROUGH_SERVER") != nullptr
        ? ::testing::AddGlobalTestEnvironment(new ThroughServer)
        : nullptr;

}  // namespace
