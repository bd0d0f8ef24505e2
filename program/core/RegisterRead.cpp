// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegisterRead.h"

#include "RegisterWords.h"

namespace zentrim {

uint16_t ReadRegister(IFRynFPGA& fpga, uint32_t address,
                      const std::function<void(uint32_t word)>& sent) {
    const uint32_t word = ryn::RegisterReadWord(address);
    const uint32_t old = fpga.GetTimeout();
    // The register time-out holds only for this exchange. Both the normal path and the catch
    // restore the caller's time-out before returning or rethrowing.
    fpga.SetTimeout(ryn::kRegisterTimeoutMs);
    uint32_t answer = 0;
    try {
        fpga.WriteData(&word, sizeof word, kRynLinkComport);
        if (sent) {
            sent(word);
        }
        fpga.ReadData(&answer, sizeof answer, kRynLinkComport);
    } catch (RYNExc&) {
        fpga.SetTimeout(old);
        throw;
    }
    fpga.SetTimeout(old);
    // Only the answer's low 16 bits are the register value; the upper half is dropped.
    return static_cast<uint16_t>(answer & 0xFFFF);
}

}  // namespace zentrim
