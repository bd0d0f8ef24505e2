#include "DlgRyn427.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "ControlIds.h"
#include "PageControls.h"
#include "ProgramKeys.h"
#include "RegEdit.h"
#include "Ryn427Acquire.h"

namespace {

constexpr const char* kSubKey = "RYN427";
constexpr const char* kDefaultBitstream = "examples/Ryn427/Firmware/RYN427VP7_CPin_CP.app";

using K = RowKind;
constexpr auto kRows =
    JoinRows(FpgaConfigurationGroup(4), FpgaConfigurationRows(4),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "Acquisition", {4, 56, 320, 136}},
                 {IDC_RYN427_FROM_HOST, K::kRadio, "From host comport", {8, 68, 76, 10}},
                 {IDC_RYN427_FROM_MXB, K::kRadio, "From MXB", {84, 68, 60, 10}},
             }),
             SignalRows(80),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Address:", {8, 128, 60, 12}},
                 {IDC_RYN427_ADDRESS, K::kNumberEdit, "", {84, 128, 48, 12}},
                 {-1, K::kLabel, "Bytes to acquire:", {8, 144, 60, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {84, 144, 48, 12}},
             }),
             SaveFileRows(160, 84), AcquireDataRow(176), DefaultValuesRow());

constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_RYN427_ADDRESS,
                           IDC_BITSTREAM,
                           IDC_QUICK_CONFIGURATION,
                           IDC_RYN427_SAMPLING_FREQUENCY,
                           IDC_RYN427_SIGNAL_FREQUENCY,
                           IDC_RYN427_SIGNAL_SELECTION,
                           IDC_RYN427_FROM_HOST,
                           IDC_RYN427_FROM_MXB};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_ACQUIRE_DATA};

// String values, in the order they are written and read.
constexpr StoredControl kStoredTexts[] = {
    {"Bitstream", IDC_BITSTREAM},
    {"Bytes", IDC_BYTES},
    {"Address", IDC_RYN427_ADDRESS},
    {"SaveFile", IDC_SAVE_FILE},
    {"SamplingFreq", IDC_RYN427_SAMPLING_FREQUENCY},
    {"SignalFreq", IDC_RYN427_SIGNAL_FREQUENCY},
};

}  // namespace

CDlgRyn427::CDlgRyn427(IPageHost* host, IFRyn427* module)
    : CTemplatePage(kTemplateId, host), m_pModule(module) {}

void CDlgRyn427::BuildTemplate() {
    BuildRows(kRows);
    connect(Button(IDC_RYN427_FROM_HOST), &QAbstractButton::clicked, this,
            &CDlgRyn427::OnHostComport);
    connect(Button(IDC_RYN427_FROM_MXB), &QAbstractButton::clicked, this, &CDlgRyn427::OnMxb);
    connect(Button(IDC_ACQUIRE_DATA), &QAbstractButton::clicked, this, &CDlgRyn427::OnAcquireData);
}

bool CDlgRyn427::OnInitDialog() {
    for (const char* text : kSignalShapes) {
        List(IDC_RYN427_SIGNAL_SELECTION)->addItem(text);
    }
    return CTemplatePage::OnInitDialog();
}

void CDlgRyn427::EnableGenerator(bool enable) {
    EnableControl(IDC_RYN427_SIGNAL_FREQUENCY, enable);
    EnableControl(IDC_RYN427_SAMPLING_FREQUENCY, enable);
    EnableControl(IDC_RYN427_SIGNAL_SELECTION, enable);
}

void CDlgRyn427::OnHostComport() {
    const bool host = IsButtonChecked(IDC_RYN427_FROM_HOST);
    EnableGenerator(host);
    m_source = host ? zentrim::kRyn427FromHost : zentrim::kRyn427FromMxb;
}

void CDlgRyn427::OnMxb() {
    const bool mxb = IsButtonChecked(IDC_RYN427_FROM_MXB);
    EnableGenerator(!mxb);
    m_source = mxb ? zentrim::kRyn427FromMxb : zentrim::kRyn427FromHost;
}

void CDlgRyn427::SetSource(bool fromHost) {
    SetButtonChecked(fromHost ? IDC_RYN427_FROM_HOST : IDC_RYN427_FROM_MXB, true);
}

void CDlgRyn427::SetDefaultValues() {
    SetEditInt(Edit(IDC_RYN427_SAMPLING_FREQUENCY), 500);
    SetEditInt(Edit(IDC_RYN427_SIGNAL_FREQUENCY), 25);
    List(IDC_RYN427_SIGNAL_SELECTION)->setCurrentIndex(0);
    SetControlText(IDC_BYTES, "1024");
    SetControlText(IDC_SAVE_FILE, GetCurrentDir() + "data.txt");
    SetControlText(IDC_RYN427_ADDRESS, "0");
    // The source rules are not run: the generator's fields keep their state until a radio button
    // is clicked or the page is enabled again.
    SetSource(true);
    SetDefaultBitstream(kDefaultBitstream);
}

void CDlgRyn427::ReadParameters() {
    m_saveFile = ControlText(IDC_SAVE_FILE);

    QLineEdit* sampling = Edit(IDC_RYN427_SAMPLING_FREQUENCY);
    m_samplingFrequency = static_cast<float>(GetEditInt(sampling, "50"));
    // Negative frequencies make no more sense than zero, and the generator's phase loops would
    // never end on a negative period.
    if (m_samplingFrequency <= 0.0f) {
        m_samplingFrequency = 50.0f;
        SetEditFloat(sampling, 50.0f);
    }

    QLineEdit* signal = Edit(IDC_RYN427_SIGNAL_FREQUENCY);
    m_signalFrequency = GetEditFloat(signal, "5.00");
    if (!std::isfinite(m_signalFrequency) || m_signalFrequency <= 0.0f) {
        m_signalFrequency = 20.0f;
        SetEditFloat(signal, 20.0f);
    }

    QLineEdit* bytes = Edit(IDC_BYTES);
    m_bytes = static_cast<uint32_t>(GetEditInt(bytes, "1024"));
    if (m_bytes > zentrim::kRyn427MaxBytes) {
        m_bytes = zentrim::kRyn427MaxBytes;
        SetEditInt(bytes, static_cast<int32_t>(m_bytes));
    }

    m_bytesToAvoid = 0;
    m_hostLink = 0;
    m_address = static_cast<uint32_t>(GetEditInt(Edit(IDC_RYN427_ADDRESS), "0"));
    m_signalSelection = ListPosition(IDC_RYN427_SIGNAL_SELECTION);
    m_source =
        IsButtonChecked(IDC_RYN427_FROM_HOST) ? zentrim::kRyn427FromHost : zentrim::kRyn427FromMxb;
}

void CDlgRyn427::OnAcquireData() {
    RunAction(kPageAcquiring, "\r\n* Acquire data ...", [this](zentrim::ActionContext& context) {
        zentrim::Ryn427Request request;
        request.saveFile = m_saveFile;
        request.hostLink = m_hostLink;
        request.bytes = m_bytes;
        request.bytesToAvoid = m_bytesToAvoid;
        request.address = m_address;
        request.samplingFrequency = m_samplingFrequency;
        request.signalFrequency = m_signalFrequency;
        request.signalSelection = m_signalSelection;
        request.source = m_source;
        const int result = zentrim::Ryn427Acquire(m_pModule, context, request);
        return Outcome(result, "ERROR: Failed to acquire data", "Acquisition done.");
    });
}

void CDlgRyn427::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
    if (enable) {
        OnHostComport();
        OnMxb();
    }
}

void CDlgRyn427::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn427::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    SaveTexts(reg, kStoredTexts);
    reg.SetDWORD("SigSel", ListPosition(IDC_RYN427_SIGNAL_SELECTION));
    reg.SetDWORD("HostCP", IsButtonChecked(IDC_RYN427_FROM_HOST) ? 1 : 0);
}

void CDlgRyn427::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    LoadTexts(reg, kStoredTexts);
    uint32_t number = 0;
    LoadListPosition(reg, "SigSel", IDC_RYN427_SIGNAL_SELECTION, 0);
    if (reg.GetDWORD("HostCP", &number) == kRegOk) {
        SetSource(number != 0);
        OnMxb();
        OnHostComport();
    }
}
