// Placeholders until the configuration, capture-file and waveform code lands.
#include "RynErrorCodes.h"
#include "RynFPGA1.h"

namespace {
constexpr const char* kRynSourceFile = kRynCoreSource;
}

// Each placeholder raises at once and does nothing with its arguments; configuring, extracting and
// loading all report the raw-file error.
void CRynFPGA::ConfigureFPGA(const char*, bool) { RYN_RAISE(ryn::kErrRawFile); }
void CRynFPGA::ExtractRawData(const char*, const char*) { RYN_RAISE(ryn::kErrRawFile); }
void CRynFPGA::LoadRawFile(const char*, bool) { RYN_RAISE(ryn::kErrRawFile); }
// Storing samples reports the open-file error and waveform generation the buffer error.
void CRynFPGA::StoreDataToFile(const char*, const void*, uint32_t, uint32_t, const uint16_t*) {
    RYN_RAISE(ryn::kErrOpenFile);
}
void CRynFPGA::GenerateWaveform(uint32_t, int32_t, float, float, int32_t*, uint32_t) {
    RYN_RAISE(ryn::kErrBuffer);
}
