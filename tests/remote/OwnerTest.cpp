// SPDX-License-Identifier: GPL-3.0-or-later
// One process owns a board at a time; its objects share its connection. The server never serves
// through the network driver itself.
#include <cstdlib>

#include "RemoteFixture.h"
#include "RynErrorCodes.h"
#include "StderrCapture.h"

namespace {

using RemoteOwner = ryntest::RemoteFixture;

}  // namespace

TEST_F(RemoteOwner, ASecondProcessIsToldWhoHasTheBoardAndGetsItOnceFree) {
    auto first = Open();
    auto second = Open();  // a second object of the owning process shares the board
    (*first)->WriteRegister(0x00050001);
    (*second)->WriteRegister(0x00050002);

    const ryntest::Ran refused = ryntest::RunRyn("reg write 0x5=0x3");
    EXPECT_EQ(refused.status, 4) << refused.output;
    EXPECT_NE(refused.output.find("RynDrv: board 0 of server " + Server().Address() +
                                  ": in use by 127.0.0.1:"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0),
              (std::vector<uint32_t>{0x10050001, 0x10050002}));

    first.reset();
    second.reset();
    Library().Close(nullptr);
    const ryntest::Ran served = ryntest::RunRyn("reg write 0x5=0x3");
    EXPECT_EQ(served.status, 0) << served.output;
    EXPECT_EQ(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0).back(), 0x10050003u);
}

TEST(RemoteServerDrivers, TheNetworkDriverIsNeverLoadedByTheServer) {
    // RYN_DRIVER_PATH would hand the server the network driver; RYN_REMOTE, set for the module
    // library, is no reason for the server to look in the network driver's folder.
    ::setenv("RYN_DRIVER_PATH", (ryntest::BinaryDir() + "rynfpga/remote").c_str(), 1);
    ryntest::StderrCapture stderrText;
    std::vector<std::string> log;
    {
        ryntest::InProcessServer server;
        log = server.Log();
        ::unsetenv("RYN_DRIVER_PATH");
        const ryntest::Thrown thrown = ryntest::WhatThrew(
            [] { ryntest::BuiltLibrary().Close(ryntest::BuiltLibrary().Open(0)); });
        EXPECT_TRUE(thrown.raised);
        EXPECT_EQ(thrown.record.nCode, ryn::kErrDriverOpen);
        ryntest::BuiltLibrary().Close(nullptr);
    }
    const std::string said = stderrText.Text();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0],
              "ryn-server: PCI carrier driver: The network carrier driver was found as "
              "RynDrv.dll; ryn-server serves the boards beside it and never loads it");
    EXPECT_NE(said.find("RynDrv: server 127.0.0.1:"), std::string::npos) << said;
    EXPECT_NE(said.find("never loads it"), std::string::npos) << said;
}
