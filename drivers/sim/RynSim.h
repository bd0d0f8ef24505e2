// SPDX-License-Identifier: LGPL-2.1-or-later
// The simulated world behind the simulated carrier drivers: which carrier boards exist, whether
// each driver's open succeeds, which module is fitted on each board, how it misbehaves, and what
// it has received. It lives in a library of its own so that it outlasts the driver libraries,
// which the module library loads and unloads, and so that tests can set it up and inspect it
// directly.
//
// Every function takes the carrier and the board index; a board that was never mentioned before
// starts with the defaults (model kAny, healthy, an FPGA without configuration unless
// SetFreshModulesConfigured says otherwise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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

// Number of boards on a carrier; they take the indices 0 .. count-1. A driver takes its boards at
// its open (RynOpen rebuilds its board objects), so a new count shows at the driver's next open and
// raises no refresh (see Notifications; SetBoardGone is a board going under an open driver).
RYNSIM_API void SetBoardCount(Carrier carrier, uint32_t count);
RYNSIM_API uint32_t BoardCount(Carrier carrier);

// The value the driver's open (RynOpen / RynUsbOpen) returns; non-zero makes it unusable.
RYNSIM_API void SetOpenResult(Carrier carrier, int result);
RYNSIM_API int OpenResult(Carrier carrier);

RYNSIM_API BoardCounters Counters(Carrier carrier, uint32_t index);

// How often each driver has been opened and closed since ResetWorld.
RYNSIM_API uint32_t DriverOpens(Carrier carrier);
RYNSIM_API uint32_t DriverCloses(Carrier carrier);
RYNSIM_API void CountDriverOpen(Carrier carrier);
RYNSIM_API void CountDriverClose(Carrier carrier);

// First field of the board information record (RynGetBoardInfo / RynUsbGetBoardInfo). Defaults:
// 1 on the PCI carrier, 8 on the USB carrier. A driver asked for a board it does not have returns
// 0 and a zeroed record.
RYNSIM_API void SetBoardInfoType(Carrier carrier, uint32_t index, uint32_t type);

// Most boards a carrier may have (the configuration file refuses more).
inline constexpr uint32_t kMaxBoards = 64;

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

// A register that stores every value written to it with the bits of xorMask flipped, as a module
// with a faulty data line (0 takes the fault away). Module resets keep it.
RYNSIM_API void SetRegisterCorruption(Carrier carrier, uint32_t index, uint32_t address,
                                      uint16_t xorMask);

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

// A board that has gone: every operation throws 0x000B0003, blocked ones at once, and so does the
// driver's query of its information (RynGetBoardInfo / RynUsbGetBoardInfo). false brings it
// back. A board of the carrier (an index below its count) that goes or comes back raises the
// carrier's refresh (RaiseRefresh) once the change is made, as a carrier whose board is pulled
// or plugged in does; setting what already holds raises nothing, and neither does the
// configuration file's `gone`, which says how the board is at the driver's open.
RYNSIM_API void SetBoardGone(Carrier carrier, uint32_t index, bool gone);

// Ryn586 checks a module can fail (bits of SetLockFaults; the lock ones are a shorthand for
// kNeverLocks in Ryn586Timing).
inline constexpr uint32_t kLockFaultClockChip = 1;  // register 2 bit 10 never set
inline constexpr uint32_t kLockFaultDcmAB = 2;      // register 3 bit 4 never set
inline constexpr uint32_t kLockFaultDcmCD = 4;      // register 3 bit 5 never set
inline constexpr uint32_t kLockFaultReadBack = 8;   // clock-chip read-back answers are wrong
RYNSIM_API void SetLockFaults(Carrier carrier, uint32_t index, uint32_t faults);

// ------------------------------------------------------------------------------------------------
// Notifications

// What a carrier driver tells its caller unasked: a refresh when boards come or go, and a
// hardware status word. Each driver keeps the callbacks it is given (RynSetRefreshCallback,
// RynSetHWStatusCallback and the RynUsb... twins; a null function clears), one of each per
// carrier, whether it is open or not, until they are changed or the driver library is unloaded.
// ResetWorld keeps them: they are the driver's, not the world's.
//
// These call the carrier's callback with the context it was given, on the calling thread (where a
// driver would use a thread of its own: a test then knows the callback has run when the call
// returns, and nothing of the simulator's runs behind its back); false when no callback is set.
// No lock of the world is held meanwhile, so a callback may call the driver. Calls of one
// carrier's callbacks never overlap: a raise on another thread waits, and so does a change of the
// callbacks, so once a driver's setter returns the old callback is not running and is never
// called again. On the thread that runs a callback nothing waits: a callback may raise again or
// change the callbacks itself. (A thread that changes the callbacks while it holds a lock that a
// running callback waits for deadlocks, as with any driver that keeps this promise.)
RYNSIM_API bool RaiseRefresh(Carrier carrier);
RYNSIM_API bool RaiseHWStatus(Carrier carrier, uint32_t status);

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
    uint32_t transferKind = 0;  // transfer kind of OpenTransfer, CloseTransfer and Cancel
    uint32_t bytes = 0;
    bool driverBuffer = false;
    std::vector<uint8_t> data;
};

RYNSIM_API std::vector<TraceEntry> Trace(Carrier carrier, uint32_t index);
RYNSIM_API void ClearTrace(Carrier carrier, uint32_t index);
// Command words the module decoded on its command port, in order (configuration data excluded).
RYNSIM_API std::vector<uint32_t> ReceivedCommandWords(Carrier carrier, uint32_t index);

// How much a board keeps of its trace and of its command words (and of the Ryn448 DAC command
// lists, which follow the command-word limit), so that a long run stays bounded. Default in a
// process that set the world up itself (ResetWorld): everything (what tests want). In a program,
// where nothing reads the trace back and the command words go to the state file for the next
// one: no trace, and the last 1,048,576 command words (the configuration file overrides both).
struct RecordLimit {
    bool enabled = true;  // false: nothing is recorded
    size_t last = 0;      // non-zero: only the last entries are kept (a ring)
};
RYNSIM_API void SetTraceLimit(Carrier carrier, uint32_t index, const RecordLimit& limit);
RYNSIM_API void SetCommandWordLimit(Carrier carrier, uint32_t index, const RecordLimit& limit);

// ------------------------------------------------------------------------------------------------
// FPGA configuration

// A fresh module holds no configuration: its FPGA takes every byte on the command port as
// configuration data and answers no command word until a stream that begins with the start word
// 0xBCBCBCBC ends with the end word 0xBCBCBC00. A stream without the start word is rejected (the
// FPGA stays unconfigured). A quick configuration (the end word alone after a module reset)
// brings back the last configuration the module received, and does nothing on a module that
// never received one. A module reset unconfigures the FPGA.
struct Configuration {
    bool configured = false;  // the FPGA runs a configuration and decodes command words
    bool received = false;    // the module holds a configuration a quick one can bring back
    uint32_t loads = 0;       // streams that ended with the end word since the world was reset
    uint32_t rejected = 0;    // of those, the ones that did not configure the FPGA
    bool quick = false;       // the last stream was the end word alone
    bool startWord = false;   // the last stream began with 0xBCBCBCBC
    uint32_t byteCount = 0;   // bytes of the last stream before the end word, start word included
    uint32_t checksum = 0;    // CRC-32 (IEEE) of those bytes (the bytes are not kept; the trace
                              // has them when it is on)
};
RYNSIM_API Configuration LastConfiguration(Carrier carrier, uint32_t index);

// true: the module holds a configuration and runs it, as a bench whose FPGA loads itself at
// power-up (a quick configuration brings it back); false: no configuration, FPGA unconfigured.
RYNSIM_API void SetConfigured(Carrier carrier, uint32_t index, bool configured);
// What boards made from now on start with (SetConfigured of every new board). ResetWorld sets it
// back to false.
RYNSIM_API void SetFreshModulesConfigured(bool configured);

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

// What the converters put into their sample fields (Ryn412: control register 0x1C bit 2, Ryn455:
// bit 12, and the test-mode bits 9-10 of ADC words 3 (channel A) and 6 (channel B)).
enum class TestPattern : uint32_t {
    kOff = 0,           // the converted signal
    kMidScale = 1,      // every sample mid-scale
    kCheckerboard = 2,  // alternating 0x1555 and 0x2AAA (14 bits; 0x55 / 0xAA in 8 bits)
    kRamp = 3,          // sample n holds n modulo 2^bits
};
struct SampleFormat {
    bool twosComplement = false;  // false: offset binary
    TestPattern testA = TestPattern::kOff;
    TestPattern testB = TestPattern::kOff;
};
// The format of the running capture (the default format when the model has no such settings).
RYNSIM_API SampleFormat ActiveSampleFormat(Carrier carrier, uint32_t index);

// Sample n of a channel (A/I = 0, B/Q = 1, C = 2, D = 3) as an unsigned code of `bits` bits
// (offset binary: mid-scale is 2^(bits-1)).
RYNSIM_API uint32_t SampleCode(const Signal& signal, uint32_t channel, uint64_t n, uint32_t bits);
// The bytes of a capture stream from byte offset on, exactly as the module delivers them. Not for
// kPlayback or kNone (empty result).
RYNSIM_API std::vector<uint8_t> CaptureBytes(CaptureLayout layout, const Signal& signal,
                                             uint64_t offset, size_t bytes,
                                             const SampleFormat& format = {});

// Whether a link can carry a model's capture or playback data. The command port (comport or USB
// link) carries data of every model; QLK carries Ryn412, Ryn455 and Ryn479 captures (and those of
// kAny); no model sends data over the high-speed channels. Other links stay silent: their reads
// wait for queued bytes only. A capture runs on the first link that reads from it.
RYNSIM_API bool CarriesData(Model model, Link link);

// Captures that end after a byte count the host programmed: Ryn455 latches registers 0x10
// (low) and 0x11 (bits 0-14 high) when register 0x11 is written with bit 15 set; Ryn479 latches
// its counter (32-bit words in registers 0x10/0x11) when register 0x12 is written 3, for the next
// capture only. After the count the stream ends and reads wait.
struct CaptureCount {
    bool counted = false;        // the running (or last) capture ends after `bytes`
    uint64_t bytes = 0;          // its byte count
    uint64_t latched = 0;        // the count the module holds for the next capture (Ryn455, Ryn479)
    uint64_t delivered = 0;      // bytes of the running capture delivered so far
    Link link = Link::kComport;  // the link the running capture is read on (first reader)
};
RYNSIM_API CaptureCount CaptureByteCount(Carrier carrier, uint32_t index);

// Ryn427 memory: count 32-bit words from a byte address (unwritten words are 0).
RYNSIM_API std::vector<uint32_t> MemoryWords(Carrier carrier, uint32_t index, uint32_t address,
                                             uint32_t count);
// Ryn479: words left on the link the capture ran on when an armed capture is stopped (default 4).
RYNSIM_API void SetLeftoverWords(Carrier carrier, uint32_t index, uint32_t words);

// ------------------------------------------------------------------------------------------------
// Decoded converter and clock settings: what the module runs with after the words the host
// wrote, decoded from the word layouts. Registers are cleared by a module reset, and so are
// these settings.

// Sampling clock of Ryn448 and Ryn479: the source switch (register 0x801: 1 oscillator,
// 0 synthesizer, 6 external), the oscillator word (register 0x800: bits 0-8 a value v, bits 9-10
// a range code c, bits 11 and 13 set; c = 0: v MHz, 1: v / 2, 2: v / 4, 3: 2v) and the four
// synthesizer latches (registers 0x802 to 0x809, low half first). Latch control bits 0-1: 2 is the
// reference latch (divider R in bits 2-15, reference 10 MHz), 3 the counter latch (A in bits 2-8,
// B in bits 9-21, prescaler 32): the synthesizer runs at (32 B + A) x 10 / R MHz.
enum class ClockSource { kOscillator, kSynthesizer, kExternal, kUnknown };
struct SamplingClock {
    uint16_t sourceCode = 0;
    ClockSource source = ClockSource::kSynthesizer;
    uint16_t oscillatorWord = 0;
    double oscillatorMHz = 0;  // 0: the word programs no frequency
    uint32_t latches[4] = {};
    uint32_t referenceDivider = 0;  // R; 0: no reference latch
    uint32_t counterA = 0;
    uint32_t counterB = 0;
    double synthesizerMHz = 0;  // 0: no counter latch or no reference
    // What the converter runs at: the oscillator; the synthesizer (halved on a Ryn448, whose DAC
    // takes every second edge); the external input (SetExternalClock; 0 when not set).
    double frequencyMHz = 0;
};
RYNSIM_API SamplingClock DecodedSamplingClock(Carrier carrier, uint32_t index);
// Frequency of the clock at the module's external clock input (MHz).
RYNSIM_API void SetExternalClock(Carrier carrier, uint32_t index, double frequencyMHz);

// AD9510 clock chip of Ryn412 and Ryn455: the 26 words of registers 0x30 to 0x49. VCXO loop:
// A counter in 0x32 bits 0-5, B counter in 0x32 bits 8-12 (high) and 0x33 bits 0-7 (low),
// prescaler code in 0x35 bits 2-4 (0: 1, 1: 2, 2: 2/3, 3: 4/5, 4: 8/9, 5: 16/17, 6: 32/33,
// 7: 3/4), R divider in 0x35 bits 8-13 (high) and 0x36 (low); the VCXO runs at
// (P B + A) x 10 / R MHz. Output levels: one byte per output, outputs 0 to 7 in the low and high
// bytes of 0x3B to 0x3E. Dividers of outputs 0 to 7 in 0x40 to 0x47: low cycles in bits 0-3,
// high cycles in bits 4-7 (ratio = low + high + 2), bit 15 bypasses the divider (ratio 1).
struct Ad9510Settings {
    bool written = false;  // a word of 0x30 to 0x49 was written since the module reset
    uint16_t words[26] = {};
    uint32_t counterA = 0;
    uint32_t counterB = 0;
    uint32_t prescalerCode = 0;
    uint32_t referenceDivider = 0;
    double vcxoMHz = 0;  // 0 when R is 0
    uint8_t outputLevel[8] = {};
    uint32_t dividerRatio[8] = {};
    bool dividerBypassed[8] = {};
};
RYNSIM_API Ad9510Settings DecodedAd9510(Carrier carrier, uint32_t index);

// CDCM7005 clock chip of Ryn412: the 7 words of registers 0x10 to 0x16. Reference divider M:
// 0x10 bits 12-15 (low) and 0x11 bits 0-7 (high); feedback divider N: 0x10 bits 2-11; feedback
// prescaler code P: 0x14 bits 10-12. Output divider codes (3 bits): Y0 0x15 bits 0-2, Y1 bits
// 3-5, Y2 bits 6-8, Y3 bits 9-11, Y4 0x14 bits 13-15.
struct Cdcm7005Settings {
    bool written = false;  // a word of 0x10 to 0x16 was written since the module reset
    uint16_t words[7] = {};
    uint32_t referenceDivider = 0;  // M
    uint32_t feedbackDivider = 0;   // N
    uint32_t prescalerCode = 0;     // P
    uint32_t outputDivider[5] = {};
};
RYNSIM_API Cdcm7005Settings DecodedCdcm7005(Carrier carrier, uint32_t index);

// Ryn448 DAC path. A write of register 0x900 runs a command: its code, the address of register
// 0x901 and the data words of 0x902 to 0x905 (codes 0 to 5 carry data0 and the 12 bits of data1,
// codes 6 and above data0 to data3).
struct DacCommand {
    uint16_t code = 0;
    uint16_t address = 0;
    uint16_t data[4] = {};
};
// Pattern memory of one channel: two banks chosen by the select bit (bit 23) of the channel's
// length word (code 5 to 0x12 / 0x22: data0 | data1 << 16 = flag bit 25, select bit 23, bit 22,
// point count - 1 in bits 11-21). A length word with the flag set starts a load of that bank: the
// point written just before it (code 7 to 0x13 / 0x23, four samples) becomes point 0 and the next
// count - 1 points follow; a point written after the count is held as point 0 of the next load.
// A length word with the flag clear sets the bank's play length and selects the bank.
struct DacBank {
    std::vector<int16_t> samples;  // 4 per point, in the order written
    uint32_t loadPoints = 0;       // point count of the last load
    uint32_t playPoints = 0;       // point count of the last length word without the flag
};
struct DacChannel {
    DacBank banks[2];
    uint32_t selectedBank = 0;  // select bit of the last length word without the flag
    uint32_t lengthWord = 0;    // the last length word
};
struct DacState {
    std::vector<DacCommand> commands;                       // every command, in order
    std::vector<std::pair<uint16_t, uint32_t>> chipWrites;  // code 1: address, data0 | data1 << 16
    std::vector<std::pair<uint16_t, uint32_t>> controlWrites;  // code 5, the same
    DacChannel channels[2];      // [0] channel 1 (0x10-0x13), [1] channel 2
    bool outputEnabled = false;  // register 9 bit 4
    uint16_t control = 0;        // register 0
};
RYNSIM_API DacState DecodedDac(Carrier carrier, uint32_t index);

// Ryn586 sequencing: how many status reads a step or a lock takes. A started step's done bit
// (register 3 bits 0-3) shows after `stepPolls` reads of register 3 that still show it clear; a
// clock manager (bits 4, 5) and the clock chip (register 2 bit 10 after the lock request) after
// their own count, kNeverLocks for never. Bits come only after their prerequisites: step 0 needs
// the 24 clock words written since register 1 := 0x1850, step 1 a read request in register 0x2A,
// the clock chip lock step 0 done, step 2 the 20 ADC words written since register 1 := 0x0050,
// step 3 step 2 done, the clock managers step 3 done.
inline constexpr uint32_t kNeverLocks = 0xFFFFFFFF;
struct Ryn586Timing {
    uint32_t stepPolls = 0;
    uint32_t clockChipPolls = 0;
    uint32_t dcmABPolls = 0;
    uint32_t dcmCDPolls = 0;
};
RYNSIM_API void SetRyn586Timing(Carrier carrier, uint32_t index, const Ryn586Timing& timing);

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

// ------------------------------------------------------------------------------------------------
// State file: the module keeps its state between programs

// Environment variable naming the state file; "off" keeps the state in the process only.
inline constexpr const char* kStateVariable = "RYNSIM_STATE";

// The state file the drivers use: RYNSIM_STATE, else "rynsim/state" under XDG_RUNTIME_DIR
// (/tmp/rynsim-<uid>/state without it). Empty when the state stays in the process: RYNSIM_STATE
// is "off", or this process set the world up itself (ResetWorld), as tests do.
RYNSIM_API std::string StateFilePath();

// Reads a state file, with the memory and command words files beside it, into the world: every
// board it names gets the module state it holds (the command words are those of the program that
// saved it). A file cut short (no "end" line, a side file shorter than named) or damaged is
// refused, and nothing is applied when it fails.
RYNSIM_API ConfigResult LoadStateFile(const std::string& path);
// Writes the module state of every board of the world into a state file and its side files (each
// a new file synced and put in place of the old one, whose mode it keeps).
RYNSIM_API ConfigResult SaveStateFile(const std::string& path);

}  // namespace rynsim
