// SPDX-License-Identifier: LGPL-2.1-or-later
// The frame every model class shares: the model's interface for callers, the module core for the
// links, and the forwarding of the sixteen common operations from both bases to the core.
#pragma once

#include <cstdint>

#include "RynFPGA1.h"

template <typename Interface>
class CRynModel : public Interface, public CRynFPGA {
public:
    explicit CRynModel(IRynBoard* board) : CRynFPGA(board), m_pciBoard(board) {}
    explicit CRynModel(IRynUsbBoard* board) : CRynFPGA(board), m_usbBoard(board) {}
    ~CRynModel() override = default;

    // One override serves both bases, so calls the core makes on itself through its slots land
    // here as well. The core already takes the USB path whenever its USB board is set, which is
    // exactly when m_usbBoard is.
    void ConfigureFPGA(const char* fileName, bool quick) override {
        CRynFPGA::ConfigureFPGA(fileName, quick);
    }
    void ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) override {
        CRynFPGA::ReadChannel(buffer, bytes, mode, channel);
    }
    void ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        CRynFPGA::ReadData(buffer, bytes, link);
    }
    void WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode,
                      uint32_t channel) override {
        CRynFPGA::WriteChannel(buffer, bytes, mode, channel);
    }
    void WriteData(const void* buffer, uint32_t bytes, uint32_t link) override {
        CRynFPGA::WriteData(buffer, bytes, link);
    }
    void CancelChannel(uint32_t mode, uint32_t channel) override {
        CRynFPGA::CancelChannel(mode, channel);
    }
    void CancelData(uint32_t link) override { CRynFPGA::CancelData(link); }
    void WriteRegister(uint32_t word) override { CRynFPGA::WriteRegister(word); }
    void StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                         uint32_t bitsPerSample, const uint16_t* options) override {
        CRynFPGA::StoreDataToFile(fileName, data, bytes, bitsPerSample, options);
    }
    void SetCallback(SendCallback fn, void* context) override {
        CRynFPGA::SetCallback(fn, context);
    }
    void GetCallback(SendCallback* fn, void** context) override {
        CRynFPGA::GetCallback(fn, context);
    }
    void ResetModule() override { CRynFPGA::ResetModule(); }
    void ResetCarrier() override { CRynFPGA::ResetCarrier(); }
    void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate, float signalFreq,
                          int32_t* buffer, uint32_t bytes) override {
        CRynFPGA::GenerateWaveform(type, amplitude, sampleRate, signalFreq, buffer, bytes);
    }
    void SetTimeout(uint32_t milliseconds) override { CRynFPGA::SetTimeout(milliseconds); }
    uint32_t GetTimeout() override { return CRynFPGA::GetTimeout(); }

protected:
    // Kept for the record of which carrier the object was built on; the model code never reads
    // the PCI one.
    IRynBoard* const m_pciBoard = nullptr;
    IRynUsbBoard* const m_usbBoard = nullptr;
};
