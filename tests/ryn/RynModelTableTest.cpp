// SPDX-License-Identifier: GPL-3.0-or-later
// ryn's model commands come from the model table: every row that ryn drives has its commands, and
// the rows without are refused as unknown, with nothing sent.
#include <gtest/gtest.h>

#include "ModelTable.h"
#include "RynRun.h"

namespace {

TEST(RynModelTable, EveryModelOfTheTableThatRynDrivesHasItsCommands) {
    ryntest::RynBench bench;
    for (const zentrim::ModelRow& row : zentrim::kModelRows) {
        SCOPED_TRACE(row.name);
        const ryntest::RynResult help = bench.Run({row.name, "--help"});
        if (row.hasCommands) {
            EXPECT_EQ(help.status, 0);
            EXPECT_NE(help.out.find(std::string("operations of the ") + row.name + " page"),
                      std::string::npos)
                << help.out;
        } else {
            EXPECT_EQ(help.status, 2);
            EXPECT_NE(help.err.find(std::string("unknown command \"") + row.name + "\""),
                      std::string::npos)
                << help.err;
        }
    }
    EXPECT_FALSE(bench.Exists("sim.state"));
}

}  // namespace
