// SPDX-License-Identifier: LGPL-2.1-or-later
// HOST:PORT as the user writes it (RYN_REMOTE, --listen), and whether a host is this machine's
// loopback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ryn::remote {

struct Endpoint {
    std::string host;  // an IPv6 address without its brackets
    uint16_t port = 0;

    // The form gRPC takes: "host:port", "[v6]:port".
    std::string Text() const;
};

// "127.0.0.1:7712", "lab-pc:7712", "[::1]:7712"; nothing for anything else (no port, port 0 is
// allowed only where allowZeroPort, a port above 65535, junk).
std::optional<Endpoint> ParseEndpoint(std::string_view text, bool allowZeroPort = false);

// localhost, 127.0.0.0/8 and ::1.
bool IsLoopback(const std::string& host);

}  // namespace ryn::remote
