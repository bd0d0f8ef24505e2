// SPDX-License-Identifier: LGPL-2.1-or-later
// The boards of the simulated world, for the code beside World.cpp that works on all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Board.h"
#include "RynSim.h"

namespace rynsim::detail {

struct WorldBoard {
    Carrier carrier;
    uint32_t index;
    std::shared_ptr<Board> board;
};

// Every board made so far, PCI before USB, by index.
std::vector<WorldBoard> WorldBoards();
// The board, made with the defaults the first time it is asked for.
std::shared_ptr<Board> BoardAt(Carrier carrier, uint32_t index);

}  // namespace rynsim::detail
