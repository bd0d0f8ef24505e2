// The interface of one opened module, shared by the library and its callers. The order of the
// operations is the contract between the two: do not reorder, insert or remove.
#pragma once

#include <cstdint>

#include "RynExc.h"

using SendCallback = void (*)(uint32_t word, void* context);

// Link values of ReadData/WriteData/CancelData.
inline constexpr uint32_t kRynLinkComport = 0;
inline constexpr uint32_t kRynLinkQlk = 1;
// Mode value of the channel operations.
inline constexpr uint32_t kRynModeChannel = 0;

struct IFRynFPGA {
    virtual ~IFRynFPGA() = default;
    virtual void ConfigureFPGA(const char* fileName, bool quick) = 0;
    virtual void ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) = 0;
    virtual void ReadData(void* buffer, uint32_t bytes, uint32_t link) = 0;
    virtual void WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode,
                              uint32_t channel) = 0;
    virtual void WriteData(const void* buffer, uint32_t bytes, uint32_t link) = 0;
    virtual void CancelChannel(uint32_t mode, uint32_t channel) = 0;
    virtual void CancelData(uint32_t link) = 0;
    virtual void WriteRegister(uint32_t word) = 0;
    virtual void StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                                 uint32_t bitsPerSample, const uint16_t* options) = 0;
    virtual void SetCallback(SendCallback fn, void* context) = 0;
    virtual void GetCallback(SendCallback* fn, void** context) = 0;
    virtual void ResetModule() = 0;
    virtual void ResetCarrier() = 0;
    virtual void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate,
                                  float signalFreq, int32_t* buffer, uint32_t bytes) = 0;
    virtual void SetTimeout(uint32_t milliseconds) = 0;
    virtual uint32_t GetTimeout() = 0;
};

// Exports of the module library.
extern "C" {
using PFN_RynFPGAOpen = IFRynFPGA* (*)(uint32_t index);
using PFN_RynFPGAClose = void (*)(IFRynFPGA* object);
}
