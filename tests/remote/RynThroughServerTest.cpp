// SPDX-License-Identifier: GPL-3.0-or-later
// ryn, unchanged, on a board of a server: a capture larger than a read block and than a message
// arrives whole and in order.
#include <fstream>
#include <iterator>
#include <vector>

#include "RemoteFixture.h"

namespace {

using RynThroughServer = ryntest::RemoteFixture;
using rynsim::Carrier;

}  // namespace

TEST_F(RynThroughServer, ARawCaptureIsTheModulesStream) {
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
    rynsim::SetTraceLimit(Carrier::kPci, 0, {.enabled = false});
    constexpr size_t kBytes = (3u << 20) + 12;  // three read blocks and a piece of a fourth
    const std::string file = Server().Dir() + "/capture.raw";
    const ryntest::Ran ran = ryntest::RunRyn("capture --bytes " + std::to_string(kBytes) +
                                             " --format raw -o " + file + " Ryn412");
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(got == rynsim::CaptureBytes(rynsim::CaptureLayout::kWordsAB,
                                            rynsim::GetSignal(Carrier::kPci, 0), 0, kBytes))
        << "the file differs from the module's stream (" << got.size() << " bytes)";
}
