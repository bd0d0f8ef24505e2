// The simulated world behind the simulated carrier drivers: which carrier boards exist, whether
// each driver's open succeeds, and what each board's module has seen. It lives in a library of its
// own so that it outlasts the driver libraries, which the module library loads and unloads, and so
// that tests can set it up and inspect it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define RYNSIM_API __attribute__((visibility("default")))

namespace rynsim {

enum class Carrier { kPci, kUsb };

struct BoardCounters {
    uint32_t resetModule = 0;
    uint32_t resetCarrier = 0;
};

// Back to the state without configuration: one PCI carrier board at index 0, no USB board, both
// drivers usable. Clears the counters.
RYNSIM_API void ResetWorld();

// Number of boards on a carrier; they take the indices 0 .. count-1.
RYNSIM_API void SetBoardCount(Carrier carrier, uint32_t count);
RYNSIM_API uint32_t BoardCount(Carrier carrier);

// The value the driver's open (RynOpen / RynUsbOpen) returns; non-zero makes it unusable.
RYNSIM_API void SetOpenResult(Carrier carrier, int result);
RYNSIM_API int OpenResult(Carrier carrier);

RYNSIM_API BoardCounters Counters(Carrier carrier, uint32_t index);
RYNSIM_API void CountResetModule(Carrier carrier, uint32_t index);
RYNSIM_API void CountResetCarrier(Carrier carrier, uint32_t index);

// How often each driver has been opened and closed since ResetWorld.
RYNSIM_API uint32_t DriverOpens(Carrier carrier);
RYNSIM_API uint32_t DriverCloses(Carrier carrier);
RYNSIM_API void CountDriverOpen(Carrier carrier);
RYNSIM_API void CountDriverClose(Carrier carrier);

}  // namespace rynsim
