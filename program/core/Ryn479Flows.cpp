// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ryn479Flows.h"

#include <limits>

#include "AcquisitionFiles8.h"
#include "PageFields.h"

namespace zentrim {

namespace {

// Counts read from a field never exceed the largest int32: a larger one was negative.
constexpr uint32_t kLargestFieldValue = std::numeric_limits<int32_t>::max();

// A null module fails without a log line. This path is still reached when the capture check passed
// but the module is null is impossible, since the caller tests for null first.
int ArmStep(IFRyn479* module, IAcquisitionHost& host) {
    if (module == nullptr) {
        return 1;
    }
    try {
        // The module is not given a count: the read takes what it needs and the stop step
        // drains the rest.
        module->StartAcquisition(0, false);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    return 0;
}

// The host link is passed on to the module, which drains what the capture left on that link.
int StopStep(IFRyn479* module, IAcquisitionHost& host, uint32_t link) {
    if (module == nullptr) {
        return 1;
    }
    try {
        module->StopAcquisition(link);
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    return 0;
}

}  // namespace

int Ryn479ConfigureAdcStep(IFRyn479* module, IAcquisitionHost& host, Ryn479Parameters& p) {
    if (module == nullptr) {
        return 1;
    }
    // For example, a field reading of −5 arrives as 4294967291. That exceeds 2147483647, so it is
    // refused here together with 0.
    if (p.samplingFrequency == 0 || p.samplingFrequency > kLargestFieldValue) {
        host.AddLog(kRyn479BadFrequencyLine);
        return 1;
    }
    try {
        module->SetControl(true, true, true);
        module->SetControl(false, true, true);
        // The reported frequency replaces the field value before the ADC is configured.
        // ConfigureAdc then receives it by address.
        p.samplingFrequency = module->SetSamplingClock(p.samplingFrequency, p.onBoardClock != 0);
        module->SetRegister34(1);
        module->SetRegister43(2);
        module->PulseRegister33();
        // The ADC gets a copy, so p.settings is not handed to the module.
        const Ryn479AdcSettings settings = p.settings;
        module->ConfigureAdc(&p.samplingFrequency, &settings);
        module->PulseRegister33();
    } catch (const RYNExc& error) {
        host.KeepRecord(error);
        host.AddLog(std::string("ERROR: ") + error.szText);
        return 1;
    }
    return 0;
}

int Ryn479AcquireAndStop(IFRyn479* module, IAcquisitionHost& host, const Ryn479Parameters& p,
                         bool twoFiles) {
    CaptureCounts counts;
    // A null module makes the result 1 without running the check. Logging and the stop step still
    // run, and StopStep's own null test then produces "ERROR: Failed to stop acquisition".
    int result = module == nullptr ? 1
                                   : CheckCaptureBeforeArming(host, p.hostLink, p.bytes,
                                                              p.bytesToAvoid, p.saveFile, &counts);
    // Test mode keeps two files of bytes / 2 each: a single byte gives them nothing.
    if (result == 0 && twoFiles && counts.bytes / 2 == 0) {
        host.AddLog(kNoBytesLine);
        result = 1;
    }
    if (result == 0) {
        result = ArmStep(module, host);
    }
    if (result == 0) {
        if (twoFiles) {
            const ChannelFiles files = ChannelFileNames(p.saveFile);
            result = StoreTwoFiles8(host, files.a.c_str(), files.b.c_str(), p.hostLink,
                                    counts.bytes, counts.bytesToAvoid);
        } else {
            result = StoreOneFile8(host, p.saveFile.c_str(), p.hostLink, counts.bytes,
                                   counts.bytesToAvoid);
        }
    }
    // The result line is written whether the failure came from the check, the arming or the
    // storing.
    host.AddLog(result != 0 ? "ERROR: Failed to acquire data" : "Acquisition done.");
    host.AddLog("\r\n* Stop acquisition ...");
    // The stop runs after every attempt, including one refused before arming.
    const int stopped = StopStep(module, host, p.hostLink);
    host.AddLog(stopped != 0 ? "ERROR: Failed to stop acquisition" : "Done.");
    // A failed stop is logged but does not change the returned result.
    return result;
}

bool ApplyFieldLimit(std::string* text) {
    // Passes the 0..255 range used by the analog gain and offset rows.
    return LimitFieldText(text, 0, kRyn479FieldMax);
}

}  // namespace zentrim
