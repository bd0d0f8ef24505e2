// SPDX-License-Identifier: GPL-3.0-or-later
#include "WordModelFixture.h"

namespace ryntest {

// Take gathers three views of what was sent since the last Take: the words the send callback
// reported, the words the simulated module decoded, and the 4-byte writes in the simulator trace
// rebuilt into words. It then clears the recorded words, so each Take sees only what came after
// the one before.
Observed WordModelFixture::Take() {
    Observed observed{SentWords(), ModuleWords(), {}};
    // The command link depends on the carrier: a USB carrier is checked on the USB link and any
    // other carrier on the comport link. Reads and writes on other links are skipped.
    const rynsim::Link commandLink =
        CarrierInUse() == rynsim::Carrier::kUsb ? rynsim::Link::kUsb : rynsim::Link::kComport;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(CarrierInUse(), BoardIndex())) {
        if (entry.kind != rynsim::TraceKind::kWrite || entry.link != commandLink) {
            continue;
        }
        // Each command must arrive as exactly one 4-byte write. Any other size is reported as a
        // failure and left out, so the words after it still line up.
        if (entry.data.size() != 4) {
            ADD_FAILURE() << "a command transfer of " << entry.data.size() << " bytes";
            continue;
        }
        // The bytes are put together little-endian: 0x78, 0x56, 0x34, 0x12 become 0x12345678.
        observed.transfers.push_back(uint32_t{entry.data[0]} | uint32_t{entry.data[1]} << 8 |
                                     uint32_t{entry.data[2]} << 16 | uint32_t{entry.data[3]} << 24);
    }
    ClearWords();
    return observed;
}

// This goes through Take, so it uses up the recorded words, and the next check starts empty.
void WordModelFixture::ExpectSent(const std::vector<uint32_t>& words) {
    const Observed observed = Take();
    EXPECT_EQ(observed.callback, words) << "send callback";
    EXPECT_EQ(observed.decoded, words) << "decoded by the module";
    EXPECT_EQ(observed.transfers, words) << "transfers on the command link";
}

std::vector<SentWord> WordModelFixture::SentWithTimes() const {
    const std::vector<uint32_t> words = SentWords();
    const std::vector<Clock::time_point> times = SentTimes();
    std::vector<SentWord> sent;
    // Words and times are paired by index and stop at the shorter of the two lists.
    for (size_t i = 0; i < words.size() && i < times.size(); ++i) {
        sent.push_back({words[i], times[i]});
    }
    return sent;
}

// Only a RYNExc is caught; any other exception passes through. When nothing is thrown, a non-fatal
// failure is added and a value-initialised record is returned, so the caller's checks still run.
RYNExc RecordThrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const RYNExc& error) {
        return error;
    }
    ADD_FAILURE() << "no error was raised";
    return RYNExc{};
}

}  // namespace ryntest
