// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn455Flows.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AcquisitionFiles8.h"

namespace zentrim {

// Blocks only the calling thread. It is the default wait of Ryn455ConfigureAdcStep, and a caller
// can pass any other WaitMs instead.
void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int Ryn455ConfigureAdcStep(IFRyn455* module, IAcquisitionHost& host, const Ryn455Parameters& p,
                           const WaitMs& wait) {
    if (module == nullptr) {
        return 1;
    }
    try {
        module->ResetDevices();
        // The module is given the address of a local copy, never a pointer into p.
        const Ryn455Control control = p.control;
        module->SetControl(&control);
        module->ConfigureConverters(p.testMode, p.vcxo, p.clockDivider);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    // The wait is reached only after all three module calls succeed. A failure returns at once,
    // without waiting.
    wait(kRyn455SettleMs);
    return 0;
}

int Ryn455AcquireStep(IFRyn455* module, IAcquisitionHost& host, const Ryn455Parameters& p) {
    if (module == nullptr) {
        return 1;
    }
    CaptureCounts counts;
    // Any nonzero result from the check ends the step before the module is armed.
    if (CheckCaptureBeforeArming(host, p.hostLink, p.bytes, p.bytesToAvoid, p.saveFile, &counts) !=
        0) {
        return 1;
    }
    const uint32_t total = counts.total;
    // For example, 2147483647 bytes in total is armed, while 2147483648 is refused with
    // kRyn455CountLine before StartAcquisition is called.
    if (total > kRyn455MaxCount) {
        host.AddLog(kRyn455CountLine);
        return 1;
    }
    try {
        const Ryn455Control control = p.control;
        module->StartAcquisition(&control, total);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    // Only the AB selection is tested, because every field setter writes both pairs alike.
    if (static_cast<uint32_t>(p.control.channelSelectionAB) != kRyn455BothChannels) {
        return StoreOneFile16(host, p.saveFile.c_str(), p.hostLink, counts.bytes,
                              counts.bytesToAvoid);
    }
    const ChannelFiles files = ChannelFileNames(p.saveFile);
    return StoreTwoFiles16(host, files.a.c_str(), files.b.c_str(), p.hostLink, counts.bytes,
                           counts.bytesToAvoid);
}

bool ApplyDividerMinimum(std::string* text) {
    const char* start = text->c_str();
    char* end = nullptr;
    // Read as "%u" reads: leading blanks and a sign are taken, the rest is ignored.
    const unsigned long long value = std::strtoull(start, &end, 10);
    // Worked cases: "1" or " 0x" reads as 1 or 0 and is replaced. "5" stays. "" and "abc" read
    // nothing and stay. "-1" wraps to the largest unsigned long long in strtoull, so it also
    // stays.
    if (end == start || value > 1) {
        return false;
    }
    text->assign(1, '2');
    return true;
}

}  // namespace zentrim
