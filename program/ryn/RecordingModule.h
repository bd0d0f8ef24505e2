// A module object that passes every operation on to another and keeps a copy of the last error
// record that went through it, so that ryn can report the code and source of a failure that a
// flow only logs by its text. The recorders of one run share where they keep it, so the last
// error is the last of any object.
#pragma once

#include <optional>

#include "IFRynModels.h"

namespace ryn::cli {

// The common operations of any module interface; a model's recorder adds its own.
template <typename Interface>
class RecordingBase : public Interface {
public:
    // Only references are kept: the inner module and the shared slot must outlive the recorder.
    // Recorders built on the same optional overwrite one another's record, so the slot holds
    // whichever error came last.
    RecordingBase(Interface& inner, std::optional<RYNExc>& last) : m_inner(inner), m_last(last) {}

    // Empty until an error record passes through. The recorder itself never clears it.
    const std::optional<RYNExc>& LastError() const { return m_last; }

    // Every override forwards its arguments unchanged inside Pass. The caller sees exactly what
    // the inner module does, and only a thrown RYNExc is also remembered.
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
    // The result leaves the lambda through a captured variable. If the call throws, Pass rethrows,
    // so the initial 0 is never returned.
    uint32_t GetTimeout() override {
        uint32_t timeout = 0;
        Pass([&] { timeout = m_inner.GetTimeout(); });
        return timeout;
    }

protected:
    // Only RYNExc is caught. Other exception types pass through without being recorded.
    template <typename F>
    void Pass(F&& f) {
        try {
            f();
        } catch (RYNExc& record) {
            // A copy is kept in the shared slot, replacing any earlier record.
            m_last = record;
            // A bare throw rethrows the original object rather than the copy, so callers can still
            // catch it by its own type.
            throw;
        }
    }

    // Protected so that each model's recorder can forward to the inner module and wrap its calls
    // in Pass.
    Interface& m_inner;
    std::optional<RYNExc>& m_last;
};

using RecordingModule = RecordingBase<IFRynFPGA>;

// Each model recorder inherits the base constructor and adds that model's own operations in the
// same forward-and-record pattern.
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

namespace ryn::cli {

class RecordingRyn427 final : public RecordingBase<IFRyn427> {
public:
    using RecordingBase::RecordingBase;

    void SetupPlayback(uint32_t bytes, uint32_t address) override {
        Pass([&] { m_inner.SetupPlayback(bytes, address); });
    }
    void StartPlayback() override {
        Pass([&] { m_inner.StartPlayback(); });
    }
    void WriteMemory(const uint32_t* samples, uint32_t bytes) override {
        Pass([&] { m_inner.WriteMemory(samples, bytes); });
    }
};

class RecordingRyn448 final : public RecordingBase<IFRyn448> {
public:
    using RecordingBase::RecordingBase;

    void ConfigureDac(uint32_t mode, const int16_t* samples, uint32_t count) override {
        Pass([&] { m_inner.ConfigureDac(mode, samples, count); });
    }
    // The inner module's returned frequency is passed back only when no error was thrown.
    uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) override {
        uint32_t reached = 0;
        Pass([&] { reached = m_inner.SetSamplingClock(frequencyMHz, onBoardClock); });
        return reached;
    }
    void EnableOutput(bool enable) override {
        Pass([&] { m_inner.EnableOutput(enable); });
    }
    void SetControl(bool bit3, bool bit1, bool bit0) override {
        Pass([&] { m_inner.SetControl(bit3, bit1, bit0); });
    }
};

class RecordingRyn455 final : public RecordingBase<IFRyn455> {
public:
    using RecordingBase::RecordingBase;

    void ResetDevices() override {
        Pass([&] { m_inner.ResetDevices(); });
    }
    void ConfigureConverters(uint32_t testMode, uint32_t vcxo, uint32_t clockDivider) override {
        Pass([&] { m_inner.ConfigureConverters(testMode, vcxo, clockDivider); });
    }
    void SetControl(const Ryn455Control* control) override {
        Pass([&] { m_inner.SetControl(control); });
    }
    void StartAcquisition(const Ryn455Control* control, uint32_t bytes) override {
        Pass([&] { m_inner.StartAcquisition(control, bytes); });
    }
};

class RecordingRyn479 final : public RecordingBase<IFRyn479> {
public:
    using RecordingBase::RecordingBase;

    void SetControl(bool bit0, bool bit1, bool bit2) override {
        Pass([&] { m_inner.SetControl(bit0, bit1, bit2); });
    }
    void ConfigureAdc(const uint32_t* samplingFrequencyMHz,
                      const Ryn479AdcSettings* settings) override {
        Pass([&] { m_inner.ConfigureAdc(samplingFrequencyMHz, settings); });
    }
    uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) override {
        uint32_t reached = 0;
        Pass([&] { reached = m_inner.SetSamplingClock(frequencyMHz, onBoardClock); });
        return reached;
    }
    void StartAcquisition(uint32_t bytes, bool useBytes) override {
        Pass([&] { m_inner.StartAcquisition(bytes, useBytes); });
    }
    void StopAcquisition(uint32_t link) override {
        Pass([&] { m_inner.StopAcquisition(link); });
    }
    void PulseRegister33() override {
        Pass([&] { m_inner.PulseRegister33(); });
    }
    void SetRegister34(uint16_t value) override {
        Pass([&] { m_inner.SetRegister34(value); });
    }
    void SetRegister43(uint32_t mode) override {
        Pass([&] { m_inner.SetRegister43(mode); });
    }
    // Same capture pattern as GetTimeout: false is never returned after a failure, because the
    // exception propagates.
    bool IsRegister0Set() override {
        bool set = false;
        Pass([&] { set = m_inner.IsRegister0Set(); });
        return set;
    }
    // The sizes in out[4] and out[8] are not checked by the compiler, because array parameters
    // decay to plain pointers. The pointer is passed on as is.
    void ReadRegisterSetA(uint32_t out[4]) override {
        Pass([&] { m_inner.ReadRegisterSetA(out); });
    }
    void ReadRegisterSetB(uint32_t out[8]) override {
        Pass([&] { m_inner.ReadRegisterSetB(out); });
    }
};

}  // namespace ryn::cli
