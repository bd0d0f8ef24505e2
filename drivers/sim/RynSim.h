// The simulated world behind the simulated carrier drivers: which carrier boards exist, whether
// each driver's open succeeds, which module is fitted on each board, how it misbehaves, and what
// it has received. It lives in a library of its own so that it outlasts the driver libraries,
// which the module library loads and unloads, and so that tests can set it up and inspect it
// directly.
//
// Every function takes the carrier and the board index; a board that was never mentioned before
// starts with the defaults (model kAny, healthy, configured FPGA).
#pragma once

#include <cstddef>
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

// ------------------------------------------------------------------------------------------------
// World and drivers

// Back to the state without configuration: one PCI carrier board at index 0, no USB board, both
// drivers usable, every board fresh (counters, trace, module state and faults cleared). Operations
// still blocked on a board of the old world fail as if the board had gone.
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

// First field of the board information record (RynGetBoardInfo / RynUsbGetBoardInfo). Defaults:
// 1 on the PCI carrier, 8 on the USB carrier.
RYNSIM_API void SetBoardInfoType(Carrier carrier, uint32_t index, uint32_t type);

// ------------------------------------------------------------------------------------------------
// Links

// The links of a board. The command port (comport on a PCI carrier, kUsb on a USB carrier)
// carries command words and configuration data; the QLK link and the high-speed channels carry
// data only. Channel numbers count for kChannel only.
enum class Link { kComport, kQlk, kChannel, kUsb };
inline constexpr uint32_t kChannelCount = 16;

// Puts words (little-endian) or bytes into a link's incoming FIFO, after whatever waits there.
// They are delivered before any capture data and survive module resets (the FIFO is the
// carrier's).
RYNSIM_API void QueueWords(Carrier carrier, uint32_t index, Link link,
                           const std::vector<uint32_t>& words, uint32_t channel = 0);
RYNSIM_API void QueueBytes(Carrier carrier, uint32_t index, Link link,
                           const std::vector<uint8_t>& bytes, uint32_t channel = 0);
// Bytes waiting in a link's FIFO (register answers, leftover words, queued bytes).
RYNSIM_API size_t PendingBytes(Carrier carrier, uint32_t index, Link link, uint32_t channel = 0);

// Operations currently blocked on a link (reads waiting for data, writes held by a fault, calls
// sitting out a latency).
RYNSIM_API uint32_t BlockedOperations(Carrier carrier, uint32_t index, Link link,
                                      uint32_t channel = 0);
// Waits up to timeoutMs until at least one operation is blocked on the link; false on time-out.
RYNSIM_API bool WaitUntilBlocked(Carrier carrier, uint32_t index, Link link, uint32_t timeoutMs,
                                 uint32_t channel = 0);

// ------------------------------------------------------------------------------------------------
// Registers

// The register file of the module (12-bit addresses). SetRegister presets a value as if the module
// had set it; a later write of the host replaces it. Status registers that the module computes
// (Ryn586 register 2 after a clock-chip request) answer with their computed value.
RYNSIM_API void SetRegister(Carrier carrier, uint32_t index, uint32_t address, uint16_t value);
RYNSIM_API uint16_t Register(Carrier carrier, uint32_t index, uint32_t address);

// ------------------------------------------------------------------------------------------------
// Faults

struct LinkFault {
    // Reads never deliver (not even waiting answers) and writes are held; both end only by a
    // cancel (or the board going), which makes them throw.
    bool neverAnswers = false;
    // Every read and write on the link takes this long per byte; a cancel ends the wait.
    uint32_t latencyUsPerByte = 0;
    // Every read and write first spends this long setting up, when a cancel finds nothing to end
    // yet (it is lost, as on a driver whose call has not reached its wait).
    uint32_t setupUs = 0;
};
RYNSIM_API void SetLinkFault(Carrier carrier, uint32_t index, Link link, const LinkFault& fault,
                             uint32_t channel = 0);

// Board operations an error can be injected into. The USB board's reset counts as kResetModule.
enum class Operation {
    kResetModule,
    kResetCarrier,
    kComportRead,
    kComportWrite,
    kComportCancel,
    kAllocateBuffer,
    kFreeBuffer,
    kOpenTransfer,
    kTransferRead,
    kTransferWrite,
    kCloseTransfer,
    kCancel,
    kUsbRead,
    kUsbWrite,
    kUsbCancel,
};
inline constexpr uint32_t kEveryCall = 0xFFFFFFFF;

struct OperationError {
    uint32_t code = 0;
    std::string text;             // empty: the text of the code table
    uint32_t skip = 0;            // calls that still succeed before the first failure
    uint32_t count = kEveryCall;  // failing calls after that; then the operation works again
    bool actFirst = false;        // the operation takes effect (a cancel cancels), then throws
};
RYNSIM_API void SetOperationError(Carrier carrier, uint32_t index, Operation operation,
                                  const OperationError& error);
RYNSIM_API void ClearOperationError(Carrier carrier, uint32_t index, Operation operation);

// A board that has gone: every operation throws 0x000B0003, blocked ones at once. false brings it
// back.
RYNSIM_API void SetBoardGone(Carrier carrier, uint32_t index, bool gone);

// Ryn586 checks a module can fail (bits of SetLockFaults).
inline constexpr uint32_t kLockFaultClockChip = 1;  // register 2 bit 10 never set
inline constexpr uint32_t kLockFaultDcmAB = 2;      // register 3 bit 4 never set
inline constexpr uint32_t kLockFaultDcmCD = 4;      // register 3 bit 5 never set
inline constexpr uint32_t kLockFaultReadBack = 8;   // clock-chip read-back answers are wrong
RYNSIM_API void SetLockFaults(Carrier carrier, uint32_t index, uint32_t faults);

// ------------------------------------------------------------------------------------------------
// Driver buffers and transfers (PCI carrier)

// true: AllocateBuffer hands out a buffer of the driver's; false (default): it returns null and
// the caller uses its own buffer.
RYNSIM_API void SetDriverBuffers(Carrier carrier, uint32_t index, bool driverBuffers);
RYNSIM_API uint32_t OutstandingBuffers(Carrier carrier, uint32_t index);
RYNSIM_API uint32_t OpenTransferCount(Carrier carrier, uint32_t index);

// ------------------------------------------------------------------------------------------------
// Trace: what the board received and which board calls were made, in order.

enum class TraceKind {
    kWrite,  // bytes received on link (data holds them)
    kRead,   // a read of `bytes` bytes began on link
    kResetModule,
    kResetCarrier,
    kAllocateBuffer,  // bytes; driverBuffer tells whether a buffer of the driver's was returned
    kFreeBuffer,
    kOpenTransfer,   // kind, channel, bytes; link is kQlk or kChannel
    kCloseTransfer,  // kind, channel
    kCancel,         // link and channel cancelled (comport cancel, Cancel(kind, channel), USB)
};

struct TraceEntry {
    TraceKind kind = TraceKind::kWrite;
    Link link = Link::kComport;
    uint32_t channel = 0;
    uint32_t kind2 = 0;  // transfer kind of OpenTransfer, CloseTransfer and Cancel
    uint32_t bytes = 0;
    bool driverBuffer = false;
    std::vector<uint8_t> data;
};

RYNSIM_API std::vector<TraceEntry> Trace(Carrier carrier, uint32_t index);
RYNSIM_API void ClearTrace(Carrier carrier, uint32_t index);
// Command words the module decoded on its command port, in order (configuration data excluded).
RYNSIM_API std::vector<uint32_t> ReceivedCommandWords(Carrier carrier, uint32_t index);

// ------------------------------------------------------------------------------------------------
// FPGA configuration

struct Configuration {
    bool configured = true;  // false from a module reset until the end word arrives
    uint32_t loads = 0;      // configurations completed since the world was reset
    bool quick = false;      // the last one was the end word alone
    bool startWord = false;  // the last one began with 0xBCBCBCBC
    uint32_t byteCount = 0;  // bytes before the end word, start word included
    uint32_t checksum = 0;   // CRC-32 (IEEE) of those bytes
    std::vector<uint8_t> bytes;
};
RYNSIM_API Configuration LastConfiguration(Carrier carrier, uint32_t index);

// ------------------------------------------------------------------------------------------------
// Fitted model, signal and capture

enum class Model { kAny, kRyn412, kRyn427, kRyn436, kRyn448, kRyn455, kRyn463, kRyn479, kRyn586 };
RYNSIM_API void SetModel(Carrier carrier, uint32_t index, Model model);
RYNSIM_API Model FittedModel(Carrier carrier, uint32_t index);
// "Ryn412" ... "Ryn586" or "any" (case-insensitive); false for anything else.
RYNSIM_API bool ParseModel(const std::string& text, Model* model);

enum class Waveform { kSine, kSquare, kTriangle, kRamp, kConstant };

// The generated input of every ADC channel. Channel c lags channel 0 by c quarter periods.
struct Signal {
    Waveform waveform = Waveform::kSine;
    double frequency = 1.0 / 64;  // cycles per sample
    double amplitude = 0.75;      // fraction of full scale
    double noise = 0.0;           // peak noise, fraction of full scale
    uint32_t seed = 1;            // noise sequence
};
RYNSIM_API void SetSignal(Carrier carrier, uint32_t index, const Signal& signal);
RYNSIM_API Signal GetSignal(Carrier carrier, uint32_t index);

// How the data stream of an armed capture or a playback is laid out.
enum class CaptureLayout {
    kNone,         // nothing armed: reads without waiting data block
    kWordsAB,      // 32-bit words: channel A in bits 0-15, B in bits 16-31, 14-bit samples
    kSamplesA,     // 16-bit samples of channel A only (14 bits)
    kSamplesB,     // 16-bit samples of channel B only
    kWordsCD,      // as kWordsAB for channels C (low) and D (high)
    kBytesI,       // 8-bit samples of channel I
    kBytePairsIQ,  // byte pairs: channel I, then channel Q
    kPlayback,     // Ryn427 memory words played back
};
RYNSIM_API CaptureLayout ActiveCapture(Carrier carrier, uint32_t index);
RYNSIM_API const char* CaptureLayoutName(CaptureLayout layout);

// Sample n of a channel (A/I = 0, B/Q = 1, C = 2, D = 3) as an unsigned code of `bits` bits
// (offset binary: mid-scale is 2^(bits-1)).
RYNSIM_API uint32_t SampleCode(const Signal& signal, uint32_t channel, uint64_t n, uint32_t bits);
// The bytes of a capture stream from byte offset on, exactly as the module delivers them. Not for
// kPlayback or kNone (empty result).
RYNSIM_API std::vector<uint8_t> CaptureBytes(CaptureLayout layout, const Signal& signal,
                                             uint64_t offset, size_t bytes);

// Ryn427 memory: count 32-bit words from a byte address (unwritten words are 0).
RYNSIM_API std::vector<uint32_t> MemoryWords(Carrier carrier, uint32_t index, uint32_t address,
                                             uint32_t count);
// Ryn479: words left on the command port when an armed capture is stopped (default 4).
RYNSIM_API void SetLeftoverWords(Carrier carrier, uint32_t index, uint32_t words);

// ------------------------------------------------------------------------------------------------
// Configuration file

// Environment variable naming the file the drivers read at every open.
inline constexpr const char* kConfigVariable = "RYNSIM_CONFIG";

struct ConfigResult {
    bool ok = true;
    std::string error;  // "<path>:<line>: <reason>" when not ok
};
// Reads a configuration file and applies it to the world. Nothing is applied when it fails.
RYNSIM_API ConfigResult LoadConfigFile(const std::string& path);

}  // namespace rynsim
