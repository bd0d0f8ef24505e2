// SPDX-License-Identifier: LGPL-2.1-or-later
// One link of a board: the link and, for the high-speed channels, the channel number.
#pragma once

#include <cstdint>

#include "RynSim.h"

namespace rynsim::detail {

struct LinkId {
    Link link = Link::kComport;
    uint32_t channel = 0;
    auto operator<=>(const LinkId&) const = default;
};

}  // namespace rynsim::detail
