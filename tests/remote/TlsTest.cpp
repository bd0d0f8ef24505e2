// SPDX-License-Identifier: GPL-3.0-or-later
// A server with TLS: a client that trusts its certificate authority gets the boards; a client
// without it, or trusting another, gets nothing.
#include <cstdlib>
#include <fstream>
#include <string>

#include "RemoteFixture.h"
#include "RynErrorCodes.h"
#include "StderrCapture.h"

namespace {

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made by
// openssl(1) in dir: ca.pem, server.pem, server.key (and other.pem, a second authority).
bool MakeCertificates(const std::string& dir) {
    // The script is written into the same folder as the certificates. It changes to its own
    // folder, so every file it makes lands in dir.
    const std::string script = dir + "/make-certificates.sh";
    // The temporary ofstream is flushed and closed when this statement ends, before system() runs
    // the script. Because of set -e, the first failing openssl step ends the script with a nonzero
    // status. The script's own output is discarded, so only its exit status reaches the caller.
    std::ofstream(script) << "set -e\ncd \"$(dirname \"$0\")\"\nexec >/dev/null 2>&1\n"
                             "for ca in ca other; do\n"
                             "  openssl req -x509 -newkey rsa:2048 -nodes -days 2 "
                             "-subj /CN=$ca-authority -keyout $ca.key -out $ca.pem\n"
                             "done\n"
                             "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
                             "-keyout server.key -out server.csr\n"
                             "printf 'subjectAltName=IP:127.0.0.1\\n' >san.ext\n"
                             "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                             "-CAcreateserial -days 2 -extfile san.ext -out server.pem\n";
    // timeout limits the script to 60 seconds. A timeout, a missing openssl or any failing step
    // gives a nonzero status, and that becomes false.
    return std::system(("timeout 60 sh " + script).c_str()) == 0;
}

class RemoteTls : public ::testing::Test {
protected:
    void SetUp() override {
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        m_pServer = std::make_unique<ryntest::InProcessServer>(
            [](ryntest::InProcessServer& server, rynserver::ServerOptions& options) {
                // ASSERT_TRUE inside a lambda returns only from the lambda. After a failure here,
                // the two TLS options below are left unset, and the server is built without them.
                ASSERT_TRUE(MakeCertificates(server.Dir())) << "openssl could not make them";
                options.tlsCert = server.Dir() + "/server.pem";
                options.tlsKey = server.Dir() + "/server.key";
            });
    }
    // RYN_REMOTE_CA is removed so the last case's authority cannot reach a later test.
    void TearDown() override {
        ::unsetenv("RYN_REMOTE_CA");
        ryntest::BuiltLibrary().Close(nullptr);
        m_pServer.reset();
    }

    std::unique_ptr<ryntest::InProcessServer> m_pServer;
};

}  // namespace

TEST_F(RemoteTls, OnlyAClientTrustingTheServersAuthorityIsServed) {
    const struct {
        const char* ca;  // null: RYN_REMOTE_CA unset, a plain connection
        bool served;
    } cases[] = {{"ca.pem", true}, {nullptr, false}, {"other.pem", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ca != nullptr ? c.ca : "no authority");
        if (c.ca != nullptr) {
            ::setenv("RYN_REMOTE_CA", (m_pServer->Dir() + "/" + c.ca).c_str(), 1);
        } else {
            ::unsetenv("RYN_REMOTE_CA");
        }
        ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
        ryntest::StderrCapture stderrText;
        const ryntest::Thrown thrown = ryntest::WhatThrew([&] {
            // Opening board 0 and resetting it both happen inside WhatThrew. A connection refused
            // at either step is recorded in thrown instead of ending the loop.
            ryntest::OpenModule module(library, library.Open(0));
            module->ResetModule();
        });
        // The library is closed after every case, so the next case opens a new connection under
        // its own RYN_REMOTE_CA.
        library.Close(nullptr);
        EXPECT_EQ(thrown.raised, !c.served) << stderrText.Text();
        if (!c.served) {
            EXPECT_EQ(thrown.record.nCode, ryn::kErrDriverOpen);
            // A failing case must name the server's address in the driver's message. That is how
            // the test knows the failure came from this connection and not from somewhere else.
            EXPECT_NE(stderrText.Text().find("RynDrv: server " + m_pServer->Address() + ": "),
                      std::string::npos);
        }
    }
    // Across the three cases only the trusted one reaches ResetModule. The board's counter must
    // therefore be exactly 1, which also shows that neither refused client touched the board.
    EXPECT_EQ(rynsim::Counters(rynsim::Carrier::kPci, 0).resetModule, 1u);
}
