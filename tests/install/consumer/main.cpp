// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a Ryn412 module on board 0 through the linked module library, resets it and closes it.
#include <ryn/IFRynModels.h>

#include <cstdio>

int main() {
    try {
        IFRyn412* module = Ryn412Open(0);
        module->ResetModule();
        const int boards = RynGetBoardCount();
        Ryn412Close(module);
        std::printf("opened, reset and closed a Ryn412 on board 0 (board count query: %d)\n",
                    boards);
        return 0;
    } catch (const RYNExc& error) {
        std::fprintf(stderr, "error 0x%08X: %s\n", error.nCode, error.szText);
        return 1;
    }
}
