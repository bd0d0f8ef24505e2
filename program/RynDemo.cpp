// Opens a module object on the first carrier board, through the module library loaded by name as
// the dialog program does, and prints every step and every command word it sends.
#include <cstdio>

#include "IFRynFPGA.h"
#include "Library.h"

namespace {

// Called for each command word sent; context is the pointer given to SetCallback, read back as a C
// string.
void PrintSent(uint32_t word, void* context) {
    std::printf("Sending to %s: 0x%08x\n", static_cast<const char*>(context), word);
}

}  // namespace

int main() {
    using namespace ryn::platform;
    LibraryHandle library = LoadLibraryByName("RynFPGA.dll");
    if (library == nullptr) {
        std::fprintf(stderr, "ERROR: Could not find RynFPGA.dll\n");
        return 1;
    }
    auto open = ResolveFunction<PFN_RynFPGAOpen>(library, "RynFPGAOpen");
    auto close = ResolveFunction<PFN_RynFPGAClose>(library, "RynFPGAClose");
    if (open == nullptr || close == nullptr) {
        std::fprintf(stderr, "ERROR: RynFPGA.dll lacks RynFPGAOpen or RynFPGAClose\n");
        // The library is unloaded on each early return, as it is at the end.
        UnloadLibrary(library);
        return 1;
    }

    int status = 0;
    IFRynFPGA* module = nullptr;
    try {
        std::printf("* Opening the module on board 0 ...\n");
        // A step below that throws RYNExc skips the remaining steps and goes to the catch, which
        // still leads to close.
        module = open(0);
        std::printf("Module opened; time-out %u ms (0 = none)\n", module->GetTimeout());
        // The const_cast only fits the callback's void* parameter; PrintSent reads the text and
        // never writes it.
        module->SetCallback(PrintSent, const_cast<char*>("RYNFPGA"));
        module->SetTimeout(2000);
        std::printf("Time-out set to %u ms\n", module->GetTimeout());
        std::printf("* Resetting carrier and module ...\n");
        module->ResetCarrier();
        module->ResetModule();
        std::printf("Carrier and module reset\n");

        std::printf("* Quick configuration of the FPGA ...\n");
        module->ConfigureFPGA("", true);
        std::printf("FPGA configured\n");

        std::printf("* Writing registers ...\n");
        module->WriteRegister(0x00000000);
        module->WriteRegister(0x00000067);
        module->WriteRegister(0x00000000);
        std::printf("Registers written\n");

        std::printf("* Storing a test waveform ...\n");
        int32_t samples[16];
        // sizeof samples is 64 bytes, room for the 16 32-bit samples.
        module->GenerateWaveform(0, 100, 16.0f, 1.0f, samples, sizeof samples);
        const uint16_t noOptions = 0;
        // 32 bits per sample matches the int32_t array; noOptions points at an option word of
        // zero.
        module->StoreDataToFile("RynDemo.txt", samples, sizeof samples, 32, &noOptions);
        std::printf("16 sine samples stored in RynDemo.txt\n");
    } catch (RYNExc& error) {
        std::printf("ERROR: %s\n", error.szText);
        status = 1;
    }
    // Reached after success and after a caught failure alike, and before UnloadLibrary, because
    // close itself lives in the library.
    close(module);
    std::printf("Module closed, drivers unloaded\n");
    UnloadLibrary(library);
    return status;
}
