#include "DlgRyn412.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <algorithm>
#include <limits>

#include "ControlIds.h"
#include "ModelTable.h"
#include "NumberText.h"
#include "PageControls.h"
#include "ProgramKeys.h"
#include "RegEdit.h"

namespace {

constexpr uint32_t kTemplate = 136;
constexpr const char* kSettingsKey = "RYN412";

constexpr int IDC_BYTES_TO_AVOID = 1038;
constexpr int IDC_CDCM7005 = 1049;
constexpr int IDC_AD9510 = 1050;
constexpr int IDC_ADC_FREQUENCY = 1051;
constexpr int IDC_DAC_FREQUENCY = 1052;
constexpr int IDC_OFFSET = 1053;
constexpr int IDC_OFFSET_SPIN = 1054;
constexpr int IDC_GAIN_SPIN = 1055;
constexpr int IDC_GAIN = 1056;

// Defaults of the lists, by value.
constexpr int kDefaultHostLink = 0;
constexpr int kDefaultVcxo = 0;
constexpr int kDefaultChannels = 2;
constexpr int kDefaultAdcDivider = 2;
constexpr int kDefaultDacDivider = 1;

const char* const kBitstreamPath = "examples/Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app";

using K = RowKind;
// Template 136.
constexpr auto kTemplateRows =
    JoinRows(FpgaConfigurationGroup(0),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "ADC / DAC Registers", {4, 48, 320, 100}},
                 {-1, K::kGroup, "Acquisition", {4, 152, 320, 60}},
             }),
             FpgaConfigurationRows(0),
             std::to_array<TemplateRow>({
                 {IDC_CDCM7005, K::kRadio, "CDCM7005", {92, 56, 56, 8}},
                 {IDC_AD9510, K::kRadio, "AD9510", {188, 56, 56, 8}},
                 {-1, K::kLabel, "VCXO type:", {8, 68, 64, 12}},
                 {IDC_VCXO, K::kList, "", {92, 68, 80, 44}},
                 {-1, K::kLabel, "ADC sampling frequency:", {8, 84, 84, 12}},
                 {IDC_ADC_FREQUENCY, K::kList, "", {92, 84, 80, 64}},
                 {-1, K::kLabel, "DAC sampling frequency:", {8, 100, 84, 12}},
                 {IDC_DAC_FREQUENCY, K::kList, "", {92, 100, 80, 60}},
                 {-1, K::kLabel, "Gain (DAC A&B) :", {8, 116, 60, 12}},
                 {IDC_GAIN, K::kNumberEdit, "", {92, 116, 80, 12}},
                 {-1, K::kLabel, "Offset (DAC A&B) :", {8, 132, 60, 12}},
                 {IDC_OFFSET, K::kNumberEdit, "", {92, 132, 80, 12}},
                 {-1, K::kLabel, "Channel selection:", {188, 68, 64, 12}},
                 {IDC_CHANNEL_SELECTION, K::kList, "", {252, 68, 68, 44}},
                 {-1, K::kLabel, "Data format:", {188, 84, 64, 12}},
                 {IDC_DATA_FORMAT, K::kList, "", {252, 84, 68, 36}},
                 {IDC_EXTERNAL_CLOCK, K::kCheck, "External clock", {188, 104, 60, 8}},
                 {IDC_TEST, K::kCheck, "Test", {188, 116, 56, 8}},
                 {IDC_TRIGGER_INVERTING, K::kCheck, "Trigger inverting", {252, 104, 72, 8}},
                 {IDC_EXTERNAL_TRIGGER, K::kCheck, "External trigger", {252, 116, 72, 8}},
                 {IDC_CONFIGURE_ADC, K::kButton, "Configure ADC", {250, 132, 70, 12}},
             }),
             SaveFileRows(164, 92),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "NB of bytes to acquire:", {8, 180, 84, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {92, 180, 48, 12}},
                 {-1, K::kLabel, "NB of bytes to avoid:", {152, 180, 72, 12}},
                 {IDC_BYTES_TO_AVOID, K::kNumberEdit, "", {224, 180, 48, 12}},
                 {-1, K::kLabel, "Host link:", {8, 196, 60, 12}},
                 {IDC_HOST_LINK, K::kList, "", {92, 196, 44, 44}},
             }),
             AcquireDataRow(196), DefaultValuesRow(),
             // The spin buttons come last in the template.
             std::to_array<TemplateRow>({
                 {IDC_GAIN_SPIN, K::kSpin, "", {172, 116, 11, 12}, IDC_GAIN},
                 {IDC_OFFSET_SPIN, K::kSpin, "", {172, 132, 11, 12}, IDC_OFFSET},
             }));

using Entries = std::vector<std::pair<int, const char*>>;
const Entries kHostLinks = {{0, "Comport"}, {1, "QLK"}};
const Entries kVcxos = {{0, "VCXO 100MHz"}, {1, "VCXO 245.76MHz"}};
const Entries kChannels = {{0, "Channel A"}, {1, "Channel B"}, {2, "Channel AB"}};
const Entries kDacDividers = {
    {0, "Input clock / 1"}, {1, "Input clock / 2"}, {2, "Input clock / 3"}, {3, "Input clock / 4"},
    {4, "Input clock / 6"}, {5, "Input clock / 8"}, {6, "Input clock / 16"}};
// No entry has the code 0 (/1): the ADCs never run at the full input clock.
const Entries kAdcDividers = {{1, "Input clock / 2"}, {2, "Input clock / 3"},
                              {3, "Input clock / 4"}, {4, "Input clock / 6"},
                              {5, "Input clock / 8"}, {6, "Input clock / 16"}};
const Entries kDataFormats = {{0, "Binary"}, {1, "2's complement"}};

constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_BYTES_TO_AVOID,
                           IDC_BITSTREAM,
                           IDC_GAIN,
                           IDC_OFFSET,
                           IDC_VCXO,
                           IDC_HOST_LINK,
                           IDC_CHANNEL_SELECTION,
                           IDC_DATA_FORMAT,
                           IDC_ADC_FREQUENCY,
                           IDC_DAC_FREQUENCY,
                           IDC_OFFSET_SPIN,
                           IDC_GAIN_SPIN,
                           IDC_EXTERNAL_CLOCK,
                           IDC_TEST,
                           IDC_QUICK_CONFIGURATION,
                           IDC_TRIGGER_INVERTING,
                           IDC_EXTERNAL_TRIGGER,
                           IDC_CDCM7005,
                           IDC_AD9510};
constexpr StoredControl kStoredTexts[] = {
    {"fpgafile", IDC_BITSTREAM}, {"Bytes", IDC_BYTES}, {"StartBytes", IDC_BYTES_TO_AVOID},
    {"SaveFile", IDC_SAVE_FILE}, {"Gain", IDC_GAIN},   {"Offset", IDC_OFFSET},
};
constexpr StoredControl kStoredChecks[] = {
    {"ExtClk", IDC_EXTERNAL_CLOCK},
    {"ExtTrig", IDC_EXTERNAL_TRIGGER},
    {"TrigInvert", IDC_TRIGGER_INVERTING},
};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

// The number at the start of a text, if it begins with one.
bool LeadingNumber(const std::string& text, int32_t* value) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) {
        return false;
    }
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        return false;
    }
    *value = zentrim::ParseLeadingInt(text);
    return true;
}

uint32_t ByteCount(int32_t value) {
    // A negative count (only from stored text) counts nothing and ends in the flow's error line.
    return value < 0 ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

CDlgRyn412::CDlgRyn412(IPageHost* host, IFRyn412* module)
    : CTemplatePage(kTemplate, host),
      m_control{0, 0, 0, 0, static_cast<int32_t>(zentrim::kRyn412ChannelsAB), 0},
      m_levels{0, zentrim::kRyn412GainMax, 0, zentrim::kRyn412GainMax},
      m_dividers{2, 1},
      m_testMode(0),
      m_vcxo(1),
      m_clockChip(kRyn412ClockChipCdcm7005),
      m_pModule(module) {}

void CDlgRyn412::BuildTemplate() {
    BuildRows(kTemplateRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn412::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn412::OnAcquireData);
    connect(FindControl<QLineEdit>(this, IDC_GAIN), &QLineEdit::textChanged, this,
            [this] { LimitField(IDC_GAIN, zentrim::kRyn412GainMax); });
    connect(FindControl<QLineEdit>(this, IDC_OFFSET), &QLineEdit::textChanged, this,
            [this] { LimitField(IDC_OFFSET, zentrim::kRyn412OffsetMax); });
    connect(FindControl<QRadioButton>(this, IDC_CDCM7005), &QRadioButton::clicked, this,
            [this] { ApplyCdcm7005Rule(); });
    connect(FindControl<QRadioButton>(this, IDC_AD9510), &QRadioButton::clicked, this,
            [this] { ApplyAd9510Rule(); });
}

bool CDlgRyn412::OnInitDialog() {
    FillList(FindControl<QComboBox>(this, IDC_HOST_LINK), kHostLinks);
    FillList(FindControl<QComboBox>(this, IDC_VCXO), kVcxos);
    FillList(FindControl<QComboBox>(this, IDC_CHANNEL_SELECTION), kChannels);
    FillList(FindControl<QComboBox>(this, IDC_ADC_FREQUENCY), kAdcDividers);
    FillList(FindControl<QComboBox>(this, IDC_DAC_FREQUENCY), kDacDividers);
    FindControl<CSpinButton>(this, IDC_GAIN_SPIN)->SetRange(0, zentrim::kRyn412GainMax);
    FindControl<CSpinButton>(this, IDC_OFFSET_SPIN)->SetRange(0, zentrim::kRyn412OffsetMax);
    auto* format = FindControl<QComboBox>(this, IDC_DATA_FORMAT);
    FillList(format, kDataFormats);
    format->setCurrentIndex(0);
    return CDlgRynFPGA::OnInitDialog();
}

// ---------------------------------------------------------------------------------------------
// Rules

void CDlgRyn412::LimitField(int id, int32_t limit) {
    auto* edit = FindControl<QLineEdit>(this, id);
    int32_t value = 0;
    if (!LeadingNumber(edit->text().toStdString(), &value)) {
        return;
    }
    // Stored text may be negative though nobody can type it: the field's range starts at 0.
    const int32_t limited = std::clamp(value, 0, limit);
    if (limited != value) {
        edit->setText(QString::number(limited));
        edit->selectAll();
    }
}

void CDlgRyn412::ApplyAd9510Rule() {
    const bool ad9510 = IsButtonChecked(IDC_AD9510);
    EnableControl(IDC_VCXO, ad9510);
    EnableControl(IDC_ADC_FREQUENCY, !ad9510);
    EnableControl(IDC_DAC_FREQUENCY, !ad9510);
}

void CDlgRyn412::ApplyCdcm7005Rule() {
    const bool cdcm = IsButtonChecked(IDC_CDCM7005);
    EnableControl(IDC_VCXO, !cdcm);
    EnableControl(IDC_ADC_FREQUENCY, cdcm);
    EnableControl(IDC_DAC_FREQUENCY, cdcm);
}

void CDlgRyn412::ApplyClockChipRules() {
    ApplyAd9510Rule();
    ApplyCdcm7005Rule();
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn412::ReadParameters() {
    m_control.externalClock = IsChecked(IDC_EXTERNAL_CLOCK) ? 1 : 0;
    m_control.triggerInverting = IsChecked(IDC_TRIGGER_INVERTING) ? 1 : 0;
    m_control.externalTrigger = IsChecked(IDC_EXTERNAL_TRIGGER) ? 1 : 0;
    m_control.channelSelection = ListValueOf(IDC_CHANNEL_SELECTION) + 1;
    m_control.dataFormat = ListValueOf(IDC_DATA_FORMAT) != 0 ? 1 : 0;
    const int32_t gain = GetEditInt(FindControl<QLineEdit>(this, IDC_GAIN), "0");
    const int32_t offset = GetEditInt(FindControl<QLineEdit>(this, IDC_OFFSET), "0");
    m_levels = {offset, gain, offset, gain};
    m_dividers.adcDivider = ListValueOf(IDC_ADC_FREQUENCY);
    m_dividers.dacDivider = ListValueOf(IDC_DAC_FREQUENCY);
    m_testMode = IsChecked(IDC_TEST) ? zentrim::kRyn412TestMode : 0;
    m_vcxo = static_cast<uint32_t>(ListValueOf(IDC_VCXO));
    m_clockChip = IsButtonChecked(IDC_CDCM7005) ? kRyn412ClockChipCdcm7005 : kRyn412ClockChipAd9510;
    m_acquisition.saveFile = ControlText(IDC_SAVE_FILE);
    m_acquisition.hostLink = static_cast<uint32_t>(ListValueOf(IDC_HOST_LINK));
    auto* bytes = FindControl<QLineEdit>(this, IDC_BYTES);
    m_acquisition.bytes = ByteCount(GetEditInt(bytes, "1024"));
    auto* avoid = FindControl<QLineEdit>(this, IDC_BYTES_TO_AVOID);
    m_acquisition.bytesToAvoid = ByteCount(GetEditInt(avoid, "0"));
}

void CDlgRyn412::SetDefaultValues() {
    SelectListValue(FindControl<QComboBox>(this, IDC_HOST_LINK), kDefaultHostLink);
    SelectListValue(FindControl<QComboBox>(this, IDC_VCXO), kDefaultVcxo);
    SelectListValue(FindControl<QComboBox>(this, IDC_CHANNEL_SELECTION), kDefaultChannels);
    SelectListValue(FindControl<QComboBox>(this, IDC_ADC_FREQUENCY), kDefaultAdcDivider);
    SelectListValue(FindControl<QComboBox>(this, IDC_DAC_FREQUENCY), kDefaultDacDivider);
    SetRadioChecked(IDC_CDCM7005, true);
    SetRadioChecked(IDC_AD9510, false);
    ApplyClockChipRules();
    for (int id : {IDC_EXTERNAL_TRIGGER, IDC_TRIGGER_INVERTING, IDC_EXTERNAL_CLOCK, IDC_TEST}) {
        SetChecked(id, false);
    }
    SetEditInt(FindControl<QLineEdit>(this, IDC_GAIN), zentrim::kRyn412GainMax);
    SetEditInt(FindControl<QLineEdit>(this, IDC_OFFSET), 0);
    SetEditInt(FindControl<QLineEdit>(this, IDC_BYTES), 1024);
    SetControlText(IDC_SAVE_FILE, GetCurrentDir() + "data.txt");
    FindControl<QComboBox>(this, IDC_DATA_FORMAT)->setCurrentIndex(0);
    SetControlText(IDC_BYTES_TO_AVOID, "0");
    SetDefaultBitstream(kBitstreamPath);
}

void CDlgRyn412::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
    if (enable) {
        ApplyClockChipRules();
    }
}

void CDlgRyn412::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn412::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSettingsKey);
    SaveTexts(reg, kStoredTexts);
    SaveChecks(reg, kStoredChecks);
    reg.SetDWORD("CDCM7005", IsButtonChecked(IDC_CDCM7005) ? 1 : 0);
    reg.SetDWORD("HostLink", static_cast<uint32_t>(ListValueOf(IDC_HOST_LINK)));
    reg.SetDWORD("ChSel", static_cast<uint32_t>(ListValueOf(IDC_CHANNEL_SELECTION)));
    reg.SetDWORD("VxcoType", static_cast<uint32_t>(ListValueOf(IDC_VCXO)));
    reg.SetDWORD("ADC sampling frequency", static_cast<uint32_t>(ListValueOf(IDC_ADC_FREQUENCY)));
    reg.SetDWORD("DAC sampling frequency", static_cast<uint32_t>(ListValueOf(IDC_DAC_FREQUENCY)));
}

void CDlgRyn412::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSettingsKey);
    LoadTexts(reg, kStoredTexts);  // the gain and offset limits apply here too
    LoadChecks(reg, kStoredChecks);
    uint32_t value = 0;
    if (reg.GetDWORD("CDCM7005", &value) == kRegOk) {
        SetRadioChecked(IDC_CDCM7005, value != 0);
        SetRadioChecked(IDC_AD9510, !IsButtonChecked(IDC_CDCM7005));
        ApplyClockChipRules();
    }
    // A value outside its list (an older or hand-edited store) takes the page's default.
    const struct {
        const char* name;
        int id;
        int defaultValue;
    } lists[] = {
        {"HostLink", IDC_HOST_LINK, kDefaultHostLink},
        {"ChSel", IDC_CHANNEL_SELECTION, kDefaultChannels},
        {"VxcoType", IDC_VCXO, kDefaultVcxo},
        {"ADC sampling frequency", IDC_ADC_FREQUENCY, kDefaultAdcDivider},
        {"DAC sampling frequency", IDC_DAC_FREQUENCY, kDefaultDacDivider},
    };
    for (const auto& list : lists) {
        if (reg.GetDWORD(list.name, &value) == kRegOk) {
            const int selected = value > static_cast<uint32_t>(std::numeric_limits<int>::max())
                                     ? -1
                                     : static_cast<int>(value);
            SelectOrDefault(list.id, selected, list.defaultValue);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Flows

zentrim::Ryn412Parameters CDlgRyn412::Parameters() const {
    zentrim::Ryn412Parameters p;
    p.control = m_control;
    p.levels = m_levels;
    p.dividers = m_dividers;
    p.testMode = m_testMode;
    p.vcxo = m_vcxo;
    p.clockChip = m_clockChip;
    p.acquisition = m_acquisition;
    return p;
}

void CDlgRyn412::OnConfigureAdc() {
    RunAction(kPageConfiguringConverters, zentrim::kRyn412ConfigureHeading,
              [this](zentrim::ActionContext& context) {
                  const int result = zentrim::Ryn412ConfigureModule(
                      m_pModule, context, Parameters(), [](uint32_t ms) { QThread::msleep(ms); });
                  return Outcome(result, zentrim::kRyn412ConfigureFailed,
                                 zentrim::kRyn412Configured);
              });
}

void CDlgRyn412::OnAcquireData() {
    RunAction(kPageAcquiring, zentrim::kRyn412AcquireHeading,
              [this](zentrim::ActionContext& context) {
                  const int result = zentrim::Ryn412AcquireData(m_pModule, context, Parameters());
                  return Outcome(result, zentrim::kRyn412AcquireFailed, zentrim::kRyn412Acquired);
              });
}

// ---------------------------------------------------------------------------------------------
// Control access

void CDlgRyn412::SetRadioChecked(int id, bool checked) {
    if (auto* button = FindControl<QRadioButton>(this, id)) {
        // Unchecking one of an exclusive pair needs the pair's exclusivity lifted for a moment.
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setAutoExclusive(true);
    }
}

int CDlgRyn412::ListValueOf(int id) const {
    return ListValue(FindControl<QComboBox>(this, id));
}

void CDlgRyn412::SelectOrDefault(int id, int value, int defaultValue) {
    auto* list = FindControl<QComboBox>(this, id);
    if (!SelectListValue(list, value)) {
        SelectListValue(list, defaultValue);
    }
}
