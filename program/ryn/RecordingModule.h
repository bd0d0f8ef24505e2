// A module object that passes every operation on to another and keeps a copy of the last error
// record that went through it, so that ryn can report the code and source of a failure that a
// flow only logs by its text.
#pragma once

#include <optional>

#include "IFRyn412.h"
#include "IFRynFPGA.h"

namespace ryn::cli {

// The common operations of any module interface; a model's recorder adds its own.
template <typename Interface>
class RecordingBase : public Interface {
public:
    explicit RecordingBase(Interface& inner) : m_inner(inner) {}

    const std::optional<RYNExc>& LastError() const { return m_last; }

    void ConfigureFPGA(const char* fileName, bool quick) override {
        Pass([&] { m_inner.ConfigureFPGA(fileName, quick); });
    }
    void ReadChannel(void* buffer, uint32_t bytes, uint32_t mode, uint32_t channel) override {
        Pass([&] { m_inner.ReadChannel(buffer, bytes, mode, channel); });
    }
    void ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        Pass([&] { m_inner.ReadData(buffer, bytes, link); });
    }
    void WriteChannel(const void* buffer, uint32_t bytes, uint32_t mode,
                      uint32_t channel) override {
        Pass([&] { m_inner.WriteChannel(buffer, bytes, mode, channel); });
    }
    void WriteData(const void* buffer, uint32_t bytes, uint32_t link) override {
        Pass([&] { m_inner.WriteData(buffer, bytes, link); });
    }
    void CancelChannel(uint32_t mode, uint32_t channel) override {
        Pass([&] { m_inner.CancelChannel(mode, channel); });
    }
    void CancelData(uint32_t link) override {
        Pass([&] { m_inner.CancelData(link); });
    }
    void WriteRegister(uint32_t word) override {
        Pass([&] { m_inner.WriteRegister(word); });
    }
    void StoreDataToFile(const char* fileName, const void* data, uint32_t bytes,
                         uint32_t bitsPerSample, const uint16_t* options) override {
        Pass([&] { m_inner.StoreDataToFile(fileName, data, bytes, bitsPerSample, options); });
    }
    void SetCallback(SendCallback fn, void* context) override {
        Pass([&] { m_inner.SetCallback(fn, context); });
    }
    void GetCallback(SendCallback* fn, void** context) override {
        Pass([&] { m_inner.GetCallback(fn, context); });
    }
    void ResetModule() override {
        Pass([&] { m_inner.ResetModule(); });
    }
    void ResetCarrier() override {
        Pass([&] { m_inner.ResetCarrier(); });
    }
    void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate, float signalFreq,
                          int32_t* buffer, uint32_t bytes) override {
        Pass([&] {
            m_inner.GenerateWaveform(type, amplitude, sampleRate, signalFreq, buffer, bytes);
        });
    }
    void SetTimeout(uint32_t milliseconds) override {
        Pass([&] { m_inner.SetTimeout(milliseconds); });
    }
    uint32_t GetTimeout() override {
        uint32_t timeout = 0;
        Pass([&] { timeout = m_inner.GetTimeout(); });
        return timeout;
    }

protected:
    template <typename F>
    void Pass(F&& f) {
        try {
            f();
        } catch (RYNExc& record) {
            m_last = record;
            throw;
        }
    }

    Interface& m_inner;
    std::optional<RYNExc> m_last;
};

using RecordingModule = RecordingBase<IFRynFPGA>;

class RecordingRyn412 final : public RecordingBase<IFRyn412> {
public:
    using RecordingBase::RecordingBase;

    void ResetDevices(uint32_t clockChip) override {
        Pass([&] { m_inner.ResetDevices(clockChip); });
    }
    void ConfigureConverters(uint32_t testMode, const Ryn412Levels* levels, uint32_t clockChip,
                             const Ryn412Dividers* dividers, uint32_t vcxo) override {
        Pass([&] { m_inner.ConfigureConverters(testMode, levels, clockChip, dividers, vcxo); });
    }
    void SetControl(const Ryn412Control* control) override {
        Pass([&] { m_inner.SetControl(control); });
    }
    void StartAcquisition(const Ryn412Control* control) override {
        Pass([&] { m_inner.StartAcquisition(control); });
    }
};

}  // namespace ryn::cli
