// The RYN448 page: sets the DAC up for its own output ("Direct data") or for a test waveform
// loaded into its pattern memory ("Memory data"), on the module's clock or an external one.
#pragma once

#include <cstdint>

#include "ControlIds.h"
#include "IFRyn448.h"
#include "PageTemplate.h"

inline constexpr int IDC_RYN448_CONFIGURE_DAC = 1002;
inline constexpr int IDC_RYN448_SAMPLING_FREQUENCY = IDC_SAMPLING_FREQUENCY;
inline constexpr int IDC_RYN448_ON_BOARD_CLOCK = IDC_ON_BOARD_CLOCK;
inline constexpr int IDC_RYN448_SIGNAL_FREQUENCY = IDC_SIGNAL_FREQUENCY;
inline constexpr int IDC_RYN448_DIRECT_DATA = 1060;
inline constexpr int IDC_RYN448_MEMORY_DATA = 1061;
inline constexpr int IDC_RYN448_SIGNAL_SELECTION = IDC_SIGNAL_SELECTION;

class CDlgRyn448 : public CTemplatePage {
public:
    static constexpr uint32_t kTemplateId = 137;

    CDlgRyn448(IPageHost* host, IFRyn448* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureDac();
    // Enable rules: the signal fields serve the memory data only.
    void OnDirectData();
    void OnMemoryData();

    IFRyn448* m_pModule;
    uint32_t m_samplingFrequency = 500;
    float m_signalFrequency = 20.83f;
    uint8_t m_onBoardClock = 1;
    uint32_t m_signalSelection = 0;
    uint32_t m_memoryData = 0;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;

private:
    void EnableSignal(bool enable);
    void SetDirect(bool direct);
};
