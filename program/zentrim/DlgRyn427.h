// The RYN427 page: plays a block of the module's memory back over the host comport, filled from
// the host with a test waveform or left to the MXB bus, and stores it in a text file.
#pragma once

#include <cstdint>
#include <string>

#include "ControlIds.h"
#include "IFRyn427.h"
#include "PageTemplate.h"

inline constexpr int IDC_RYN427_SAMPLING_FREQUENCY = IDC_SAMPLING_FREQUENCY;
inline constexpr int IDC_RYN427_SIGNAL_FREQUENCY = IDC_SIGNAL_FREQUENCY;
inline constexpr int IDC_RYN427_ADDRESS = 1058;
inline constexpr int IDC_RYN427_SIGNAL_SELECTION = IDC_SIGNAL_SELECTION;
inline constexpr int IDC_RYN427_FROM_HOST = 1063;
inline constexpr int IDC_RYN427_FROM_MXB = 1064;

class CDlgRyn427 : public CTemplatePage {
public:
    static constexpr uint32_t kTemplateId = 138;

    CDlgRyn427(IPageHost* host, IFRyn427* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnAcquireData();
    // Source rules: the generator's fields are used only for data from the host.
    void OnHostComport();
    void OnMxb();

    IFRyn427* m_pModule;
    std::string m_saveFile = "data.txt";
    uint32_t m_hostLink = 0;
    uint32_t m_bytes = 1024;
    uint32_t m_bytesToAvoid = 0;
    uint32_t m_address = 0;
    float m_samplingFrequency = 500.0f;
    float m_signalFrequency = 20.83f;
    uint32_t m_signalSelection = 0;
    uint32_t m_source = 0;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;

private:
    void EnableGenerator(bool enable);
    void SetSource(bool fromHost);
};
