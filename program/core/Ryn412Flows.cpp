// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn412Flows.h"

namespace zentrim {

// Sends three module calls in a fixed order: reset, control word, then converters. The first
// RYNExc skips the rest of the calls and the settling wait, is kept by the host, is logged, and
// returns 1. A null module returns 1 with no log line, and an empty wait skips the pause.
int Ryn412ConfigureModule(IFRyn412* module, IAcquisitionHost& host, const Ryn412Parameters& p,
                          const WaitMs& wait) {
    if (module == nullptr) {
        return 1;
    }
    try {
        module->ResetDevices(p.clockChip);
        module->SetControl(&p.control);
        module->ConfigureConverters(p.testMode, &p.levels, p.clockChip, &p.dividers, p.vcxo);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    if (wait) {
        wait(kRyn412SettleMs);
    }
    return 0;
}

// Runs the check before the module is armed, and the counts the check fills are what the store
// uses. A channelSelection of 3 writes two files named by ChannelFileNames, and any other value
// writes one file.
int Ryn412AcquireData(IFRyn412* module, IAcquisitionHost& host, const Ryn412Parameters& p) {
    if (module == nullptr) {
        return 1;
    }
    const Ryn412Acquisition& a = p.acquisition;
    // A capture that cannot be read or stored is not armed.
    CaptureCounts counts;
    if (CheckCaptureBeforeArming(host, a.hostLink, a.bytes, a.bytesToAvoid, a.saveFile, &counts) !=
        0) {
        return 1;
    }
    try {
        module->StartAcquisition(&p.control);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    if (p.control.channelSelection != static_cast<int32_t>(kRyn412ChannelsAB)) {
        return StoreOneFile16(host, a.saveFile.c_str(), a.hostLink, counts.bytes,
                              counts.bytesToAvoid);
    }
    const ChannelFiles files = ChannelFileNames(a.saveFile);
    return StoreTwoFiles16(host, files.a.c_str(), files.b.c_str(), a.hostLink, counts.bytes,
                           counts.bytesToAvoid);
}

}  // namespace zentrim
