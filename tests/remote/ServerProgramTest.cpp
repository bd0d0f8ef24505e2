// SPDX-License-Identifier: GPL-3.0-or-later
// ryn-server's command line: what it refuses to start with, and the status it ends with then.
#include "RemoteFixture.h"

TEST(RynServerProgram, RefusesToStartWithItsReasonAndStatus) {
    ryntest::InProcessServer scratch;  // for its token files
    const std::string token = scratch.TokenFile();
    const std::string open = scratch.WriteToken("open", "some-token", 0644);
    const struct {
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"", 2, "ryn-server: --token-file is required"},
        {"--token-file " + token + " --verbose", 2, "ryn-server: The following argument"},
        {"--token-file " + open, 1, "its group or others have access"},
        {"--listen 0.0.0.0:7712 --token-file " + token, 1, "outside loopback the server needs TLS"},
        {"--listen 127.0.0.1:7712 --token-file " + token + " --tls-key " + token, 1,
         "TLS needs both --tls-cert and --tls-key"},
        // The in-process server's port: never shared with a second server.
        {"--listen " + scratch.Address() + " --token-file " + token, 1,
         "cannot listen on " + scratch.Address()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ryntest::Ran ran = ryntest::RunProgram("ryn-server", c.arguments);
        EXPECT_EQ(ran.status, c.status) << ran.output;
        EXPECT_NE(ran.output.find(c.said), std::string::npos) << ran.output;
    }
}
