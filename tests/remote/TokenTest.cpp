// SPDX-License-Identifier: GPL-3.0-or-later
// Only a client with the server's token gets anything; a refusal is logged with the client's
// address and never with a token. Token files open to others are refused on both sides.
#include <cstdlib>
#include <stdexcept>

#include "RemoteFixture.h"
#include "RynErrorCodes.h"
#include "StderrCapture.h"

namespace {

using RemoteTokens = ryntest::RemoteFixture;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(RemoteTokens, ATokenThatIsNotTheServersIsRefusedAndLoggedWithTheAddress) {
    const std::string serverToken = "test-token-0123456789";
    const struct {
        const char* name;
        const char* clientToken;     // null: no token file named
        const char* newServerToken;  // the server's token replaced after the client's was made
        const char* why;
    } cases[] = {
        {"wrong", "test-token-0123456788", nullptr, "wrong token"},
        {"missing", nullptr, nullptr, "no token"},
        {"stale", "test-token-0123456789", "rotated-token-9876543210", "wrong token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's token is written again at the start of each case, because the stale case
        // replaces it with the rotated one.
        Server().WriteToken("token", serverToken);
        if (c.clientToken != nullptr) {
            ::setenv("RYN_REMOTE_TOKEN_FILE", Server().WriteToken("client", c.clientToken).c_str(),
                     1);
        } else {
            ::unsetenv("RYN_REMOTE_TOKEN_FILE");
        }
        // This is written after the client's file, so the client still holds the old value while
        // the server expects the new one. The test requires this to be refused as "wrong token",
        // just like a plain mismatch.
        if (c.newServerToken != nullptr) {
            Server().WriteToken("token", c.newServerToken);
        }
        // The log length is taken before the attempt, so log[logged] is the first line this
        // attempt produced.
        const size_t logged = Server().Log().size();
        ryntest::StderrCapture stderrText;
        const RYNExc error = OpenFailure();
        const std::string said = stderrText.Text();
        EXPECT_EQ(error.nCode, ryn::kErrDriverOpen);
        EXPECT_TRUE(Contains(said, "RynDrv: server " + Server().Address() + ": refused: " + c.why))
            << said;
        const std::vector<std::string> log = Server().Log();
        ASSERT_GT(log.size(), logged);
        EXPECT_TRUE(Contains(log[logged], "ryn-server: client 127.0.0.1:")) << log[logged];
        EXPECT_TRUE(Contains(log[logged], std::string("refused: ") + c.why)) << log[logged];
        for (const std::string& line : log) {
            // The original server token and the wrong client token both contain "token-0123" (the
            // rotated token does not). This one check therefore catches either token appearing in
            // any log line, from any case so far.
            EXPECT_FALSE(Contains(line, "token-0123")) << "a token in the log: " << line;
            EXPECT_FALSE(Contains(line, "connected")) << line;
        }
        // The trace is cleared after every case. Even so, the check after the loop only passes if
        // no refused client left anything on the board.
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
    }
    EXPECT_TRUE(rynsim::Trace(rynsim::Carrier::kPci, 0).empty());
}

TEST_F(RemoteTokens, TheRightTokenOpensTheBoardAndIsLoggedAsAConnection) {
    auto module = Open();
    (*module)->ResetModule();
    EXPECT_EQ(rynsim::Counters(rynsim::Carrier::kPci, 0).resetModule, 1u);
    const std::vector<std::string> log = Server().Log();
    // The connection is expected on the second log line, so at least two lines must be present
    // before log[1] is read.
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(Contains(log[1], "ryn-server: client 127.0.0.1:")) << log[1];
    EXPECT_TRUE(Contains(log[1], "connected to the PCI carrier")) << log[1];
}

TEST_F(RemoteTokens, ATokenFileOpenToOthersIsRefusedBeforeAnythingIsSent) {
    // The three modes are group-readable (0640), readable by others (0604) and group-writable
    // (0660). Each must be refused on the client side.
    for (const unsigned mode : {0640u, 0604u, 0660u}) {
        SCOPED_TRACE(mode);
        ::setenv("RYN_REMOTE_TOKEN_FILE",
                 Server().WriteToken("client", "test-token-0123456789", mode).c_str(), 1);
        const size_t logged = Server().Log().size();
        ryntest::StderrCapture stderrText;
        EXPECT_EQ(OpenFailure().nCode, ryn::kErrDriverOpen);
        EXPECT_TRUE(Contains(stderrText.Text(), "its group or others have access"));
        // An unchanged log length shows that the client refused its own token file before
        // contacting the server at all.
        EXPECT_EQ(Server().Log().size(), logged) << "the server heard from the client";
    }
}

TEST(RemoteServerOptions, RefusesWhatWouldExposeTheBoards) {
    ryntest::InProcessServer scratch;  // for its token files
    const std::string token = scratch.TokenFile();
    const std::string open = scratch.WriteToken("open", "some-token", 0644);
    const struct {
        rynserver::ServerOptions options;
        const char* reason;
    } cases[] = {
        {{.listen = "0.0.0.0:0", .tokenFile = token}, "outside loopback the server needs TLS"},
        {{.listen = "192.0.2.1:7712", .tokenFile = token}, "outside loopback"},
        {{.listen = "127.0.0.1:0", .tokenFile = open}, "its group or others have access"},
        {{.listen = "127.0.0.1:0", .tokenFile = ""}, "a token file is needed"},
        {{.listen = "127.0.0.1:0", .tokenFile = token + ".none"}, "No such file"},
        {{.listen = "127.0.0.1:0", .tokenFile = token, .tlsCert = token}, "both --tls-cert"},
        {{.listen = "127.0.0.1", .tokenFile = token}, "not HOST:PORT"},
        {{.listen = "[::1]:99999", .tokenFile = token}, "not HOST:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.listen + " " + c.options.tokenFile);
        // Each bad option set must make the constructor throw std::runtime_error. Reaching
        // ADD_FAILURE means the options were accepted.
        try {
            rynserver::RemoteServer server(c.options);
            ADD_FAILURE() << "the server started";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(Contains(error.what(), c.reason)) << error.what();
        }
    }
}
