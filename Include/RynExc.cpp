// SPDX-License-Identifier: LGPL-2.1-or-later
#include "RynExc.h"

#include <cstring>

namespace {

// Pairs a code with the message that GetErrorText returns for it.
struct CodeText {
    uint32_t code;
    const char* text;
};

// Codes read as a group in the high 16 bits and a number in the low 16: 0x000C0008 is number 8 of
// group 0x000C, this library's own codes. The table is searched from the top, so the first
// matching entry wins.
constexpr CodeText kCodeTable[] = {
    // Link device.
    {0x00000009, "Could not open the Korvel device"},
    // Application file.
    {0x00010001, "Could not open the .app file."},
    // Comport.
    {0x00020001, "The comport write operation was cancelled."},
    {0x00020002, "The comport read operation was cancelled."},
    // Executable file and boot.
    {0x00030001, "Could not open the .coff file specified."},
    {0x00030002, "Not a valid .coff file format. (Wrong header size)"},
    {0x00030003, "Not a valid .coff file format. (No optional header)"},
    {0x00030004, "The .coff file is not executable."},
    {0x00030005,
     "At least one of the sections specified in the .coff file \ncould not be placed in the DSP "
     "memory space."},
    {0x00030007, "Could not re-locate the boot loader."},
    {0x00030008, "Unknown TIM type specified."},
    // Mailbox.
    {0x00040001, "Invalid mailbox number specified."},
    {0x00040002, "A MbWrite operation has been canceled."},
    {0x00040003, "A MbRead operation has been canceled."},
    // High-speed channel.
    {0x00050001, "Could not lock the memory buffer."},
    {0x00050002, "Invalid HSC channel number specified."},
    {0x00050003, "High Speed Channel is not supported on this carrier board."},
    {0x00050004, "The HSC operation was cancelled."},
    {0x00050005, "The HSC channel has already been opened."},
    {0x00050006, "User defined error value.   See 'nAddition' field."},
    // Root processor and application file contents.
    {0x00060001, "The root processor is not accessible."},
    {0x00060002, "The root processor did not respond."},
    {0x00060003, "The root processor is the wrong type."},
    {0x00060004, "The actual network didn't match the network specified in the .app file."},
    {0x00060005, "Bad header in application file"},
    {0x00060006, "Corrupt application file"},
    {0x00060007, "Unexpected end of application file"},
    // Support libraries.
    {0x00080001, "Error processing RynDrv.dll"},
    {0x00080002, "Error processing RynTimInfo.dll"},
    {0x00080003, "Error processing RynCfg.dll"},
    {0x00080004, "Error processing RynUI.dll"},
    {0x00080008, "Error processing RynDevCon.dll"},
    // Link device driver.
    {0x000B0002, "Korvel device class not recognised"},
    {0x000B0003, "Invalid Korvel device number"},
    {0x000B0004, "Korvel operation canceled"},
    {0x000B0005, "Buffer not alligned on a 32-bit boundary"},
    {0x000B0006, "Failed to lock memory"},
    {0x000B0007, "Invalid parameter passed to driver"},
    {0x000B0008, "An exception occured in the driver"},
    // This library.
    {0x000C0001, "Could not open the file for the raw FPGA data"},
    {0x000C0002, "Could not get the raw data from the bitstream"},
    {0x000C0003, "The buffer is not valid"},
    {0x000C0004, "Could not open the file"},
    {0x000C0005, "Wrong number of bit"},
    {0x000C0006, "Fail to configure the clock register"},
    {0x000C0007, "Fail to open the RynDrv library"},
    {0x000C0008, "Could not open the interface to the carrier board"},
    {0x000C0009, "The burst size is too big. The maximum burst size is 16K/8 = 2048."},
    {0x000C000A, "The transmission (comport or QLK) has been timed out."},
    // Hex record files.
    {0x000D0001, "End of file"},
    {0x000D0002, "Bad hex digit"},
    {0x000D0003, "Bad hex character"},
    {0x000D0004, "Cannot open file"},
    {0x000D0005, "Cannot allocate buffer"},
    {0x000D0006, "Record start with unexpected characterd"},
    {0x000D0007, "Checksum error"},
    {0x000D0008, "Bad record"},
    {0x000D0009, "Invalid buffer"},
    // USB carrier.
    {0x000E0001, "No valid control endpoint"},
    {0x000E0002, "Invalid buffer"},
    {0x000E0003, "Invalid file"},
    {0x000E0004, "Read failed"},
    {0x000E0005, "Write failed"},
    {0x000E0006, "Buffer allocation failed"},
    {0x000E0007, "No EEPROM connected"},
    {0x000E0008, "No endpoint suitable for transfer"},
    {0x000E0009, "Error processing RynDrvUsb.dll"},
    {0x000E000A, "The resource file is missing"},
    // Flash memory.
    {0x000F0001, "The flash is corrupted"},
    {0x000F0002, "Read from flash failed"},
    {0x000F0003, "Write to flash failed"},
    {0x000F0004, "Error when erasing the flash"},
    {0x000F0005, "Error when erasing a sector of the flash"},
    {0x000F0006, "undefined pointer"},
    {0x000F0007, "Error when reading the file"},
    {0x000F0008, "Wrong flahs address"},
    {0x000F0009, "Error when programming the flash"},
    {0x000F000A, "ID doesn't exist"},
};

// Fills a 1024-byte record field with at most 1023 characters of text and turns null into an empty
// string. Longer text is cut: a 1500-character text keeps only its first 1023.
void CopyField(char (&field)[1024], const char* text) {
    // strncpy zero-pads the rest of the field but writes no terminator when the text has 1023 or
    // more characters.
    std::strncpy(field, text ? text : "", sizeof field - 1);
    // Terminates the field in that case, so the last byte is always zero afterwards.
    field[sizeof field - 1] = '\0';
}

}  // namespace

// A linear scan of kCodeTable by nCode alone; no other field is read. 0x000C000A gives the timeout
// message, while a code absent from the table, such as 0x000C0010, falls through to the fixed
// text.
const char* GetErrorText(const RYNExc& record) {
    for (const CodeText& entry : kCodeTable) {
        if (entry.code == record.nCode) {
            return entry.text;
        }
    }
    return "Unknown error.";
}

RynExcept MakeRynError(uint32_t code, const char* sourceFile, uint32_t line, const char* text) {
    // Value-initialised, so both text buffers start all zero before CopyField writes them.
    RynExcept record{};
    // nCode must be set before the text line below, since GetErrorText looks it up in this record
    // while it is being built.
    record.nCode = code;
    record.nLine = line;
    // A null source name is stored as an empty string.
    CopyField(record.szFile, sourceFile);
    record.nAddition = 0;
    // A given text wins over the table. The driver loaders pass one, and every other raising site
    // gets the table message for its code.
    CopyField(record.szText, text ? text : GetErrorText(record));
    // Returned by value as RynExcept, and RaiseRynError throws this same record.
    return record;
}

// Throws the record as RynExcept, which handlers catch through its RYNExc base. It is declared
// noreturn in the header, so callers need no code after it.
void RaiseRynError(uint32_t code, const char* sourceFile, uint32_t line, const char* text) {
    throw MakeRynError(code, sourceFile, line, text);
}
