// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Endpoint.h"

#include <arpa/inet.h>

#include <charconv>

namespace ryn::remote {

// A host containing a colon is taken as IPv6 and re-bracketed. Host "::1" with port 7712 gives
// "[::1]:7712", while "lab-pc" gives "lab-pc:7712".
std::string Endpoint::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<Endpoint> ParseEndpoint(std::string_view text, bool allowZeroPort) {
    // Splitting at the last colon leaves an IPv6 address's own colons in the host. "[::1]:7712"
    // splits at position 5, giving host "[::1]" and port "7712".
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    if (host.front() == '[') {
        // Fewer than 3 characters rejects "[]", an empty bracketed host.
        if (host.size() < 3 || host.back() != ']') {
            return std::nullopt;
        }
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    unsigned port = 0;
    // from_chars rejects a sign or leading space. The end check rejects trailing junk such as
    // "7712x", and out-of-range digits set an error.
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port > 65535 ||
        (port == 0 && !allowZeroPort)) {
        return std::nullopt;
    }
    return Endpoint{std::string(host), static_cast<uint16_t>(port)};
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace ryn::remote
