#include "DlgRynFPGA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ControlIds.h"
#include "RegEdit.h"
#include "ZentrimDlg.h"

CDlgRynFPGA::CDlgRynFPGA(uint32_t templateId, CZentrimDlg* mainWindow)
    : QWidget(nullptr), m_pMainDlg(mainWindow), m_nTemplateId(templateId), m_units(DialogFont()) {
    setFont(DialogFont());
}

CDlgRynFPGA::~CDlgRynFPGA() = default;

bool CDlgRynFPGA::Create(QWidget* parent) {
    setParent(parent);
    BuildTemplate();
    ConnectSharedHandlers();
    return OnInitDialog();
}

bool CDlgRynFPGA::OnInitDialog() {
    SetPageState(kPageIdle);
    SetDefaultValues();
    ReadParameters();
    return true;
}

void CDlgRynFPGA::SetPageState(uint32_t state) {
    switch (state) {
        case kPageIdle:
            EnableParameters(true);
            EnableActions(true);
            break;
        case kPageConfiguringFpga:
            EnableParameters(true);
            EnableActions(false);
            EnableControl(IDC_BITSTREAM, false);
            EnableControl(IDC_QUICK_CONFIGURATION, false);
            EnableControl(IDC_DEFAULT_VALUES, true);
            break;
        case kPageConfiguringConverters:
        case kPageAcquiring:
            EnableParameters(false);
            EnableActions(false);
            break;
        default:
            break;
    }
}

QWidget* CDlgRynFPGA::GetDlgItem(int id) const {
    return FindControl<QWidget>(this, id);
}

void CDlgRynFPGA::ConnectSharedHandlers() {
    if (auto* button = FindControl<QPushButton>(this, IDC_CONFIGURE_FPGA)) {
        connect(button, &QPushButton::clicked, this, &CDlgRynFPGA::OnConfigureFPGA);
    }
    if (auto* button = FindControl<QPushButton>(this, IDC_BROWSE_BITSTREAM)) {
        connect(button, &QPushButton::clicked, this, &CDlgRynFPGA::OnBrowseBitstream);
    }
    if (auto* button = FindControl<QPushButton>(this, IDC_BROWSE_SAVE_FILE)) {
        connect(button, &QPushButton::clicked, this, &CDlgRynFPGA::OnBrowseSaveFile);
    }
    if (auto* button = FindControl<QPushButton>(this, IDC_DEFAULT_VALUES)) {
        connect(button, &QPushButton::clicked, this, &CDlgRynFPGA::OnDefaultValues);
    }
}

// ---------------------------------------------------------------------------------------------
// Shared handlers

void CDlgRynFPGA::OnConfigureFPGA() {
    CAction action(*this);
    if (!action) {
        return;
    }
    SetPageState(kPageConfiguringFpga);
    const std::string path = ControlText(IDC_BITSTREAM);
    ConfigureFPGA(path.c_str(), IsChecked(IDC_QUICK_CONFIGURATION));
    SetPageState(kPageIdle);
}

void CDlgRynFPGA::OnBrowseBitstream() {
    const std::string path = BrowseBitstream();
    if (!path.empty()) {
        SetControlText(IDC_BITSTREAM, path);
    }
}

void CDlgRynFPGA::OnBrowseSaveFile() {
    const std::string path = BrowseTextFile();
    if (!path.empty()) {
        SetControlText(IDC_SAVE_FILE, path);
    }
}

void CDlgRynFPGA::OnDefaultValues() {
    CAction action(*this);
    if (!action) {
        return;
    }
    SetDefaultValues();
}

void CDlgRynFPGA::RunAction(uint32_t state, const char* heading,
                            const std::function<const char*()>& flow) {
    CAction action(*this);
    if (!action) {
        return;
    }
    ClearLog();
    AddLog(heading);
    SetPageState(state);
    ReadParameters();
    const char* outcome = flow();
    SetPageState(kPageIdle);
    if (outcome != nullptr) {
        AddLog(outcome);
    }
}

CDlgRynFPGA::CAction::CAction(CDlgRynFPGA& page)
    : m_page(page), m_bStarted(page.m_pMainDlg == nullptr || page.m_pMainDlg->BeginOperation()) {}

CDlgRynFPGA::CAction::~CAction() {
    if (m_bStarted && m_page.m_pMainDlg != nullptr) {
        m_page.m_pMainDlg->EndOperation();
    }
}

// ---------------------------------------------------------------------------------------------
// Services

int CDlgRynFPGA::ConfigureFPGA(const char* bitstreamPath, bool quick) {
    return m_pMainDlg ? m_pMainDlg->ConfigureFPGA(bitstreamPath, quick) : 1;
}

int CDlgRynFPGA::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    return m_pMainDlg ? m_pMainDlg->ReadData(buffer, bytes, link) : 1;
}

int CDlgRynFPGA::StoreData(const char* file, const void* buffer, uint32_t bytes,
                           uint32_t bitsPerSample) {
    return m_pMainDlg ? m_pMainDlg->StoreData(file, buffer, bytes, bitsPerSample) : 1;
}

void CDlgRynFPGA::ClearLog() {
    if (m_pMainDlg) {
        m_pMainDlg->ClearLog();
    }
}

void CDlgRynFPGA::AddLog(const std::string& text) {
    if (m_pMainDlg) {
        m_pMainDlg->AppendLog(text);
    }
}

std::string CDlgRynFPGA::BrowseBitstream() {
    return m_pMainDlg ? m_pMainDlg->BrowseFile(kBitstreamFilter) : "";
}

std::string CDlgRynFPGA::BrowseTextFile() {
    return m_pMainDlg ? m_pMainDlg->BrowseFile(kTextFilter) : "";
}

int32_t CDlgRynFPGA::GetEditInt(QLineEdit* edit, const std::string& defaultText) {
    return m_pMainDlg ? m_pMainDlg->GetEditInt(edit, defaultText) : 0;
}

float CDlgRynFPGA::GetEditFloat(QLineEdit* edit, const std::string& defaultText) {
    return m_pMainDlg ? m_pMainDlg->GetEditFloat(edit, defaultText) : 0.0f;
}

void CDlgRynFPGA::SetEditInt(QLineEdit* edit, int32_t value) {
    if (m_pMainDlg) {
        m_pMainDlg->SetEditInt(edit, value);
    }
}

void CDlgRynFPGA::SetEditFloat(QLineEdit* edit, float value) {
    if (m_pMainDlg) {
        m_pMainDlg->SetEditFloat(edit, value);
    }
}

std::string CDlgRynFPGA::GetCurrentDir() {
    return m_pMainDlg ? m_pMainDlg->GetCurrentDir() : "";
}

std::string CDlgRynFPGA::GetInstallDir() {
    return m_pMainDlg ? m_pMainDlg->GetInstallDir() : "";
}

void CDlgRynFPGA::InstallCallback(uint32_t moduleIndex) {
    if (m_pMainDlg) {
        m_pMainDlg->InstallCallback(moduleIndex);
    }
}

void CDlgRynFPGA::RemoveCallback(uint32_t moduleIndex) {
    if (m_pMainDlg) {
        m_pMainDlg->RemoveCallback(moduleIndex);
    }
}

// ---------------------------------------------------------------------------------------------
// Template building and control access

void CDlgRynFPGA::Place(QWidget* control, int id, const DuRect& rect) {
    if (id >= 0) {
        SetControlId(control, id);
    }
    control->setGeometry(m_units.ToPixels(rect));
}

QLineEdit* CDlgRynFPGA::AddEdit(int id, const DuRect& rect) {
    auto* edit = new QLineEdit(this);
    Place(edit, id, rect);
    return edit;
}

QPushButton* CDlgRynFPGA::AddButton(int id, const QString& text, const DuRect& rect) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    Place(button, id, rect);
    return button;
}

QCheckBox* CDlgRynFPGA::AddCheckBox(int id, const QString& text, const DuRect& rect) {
    auto* box = new QCheckBox(text, this);
    Place(box, id, rect);
    return box;
}

QRadioButton* CDlgRynFPGA::AddRadioButton(int id, const QString& text, const DuRect& rect) {
    auto* button = new QRadioButton(text, this);
    Place(button, id, rect);
    return button;
}

QComboBox* CDlgRynFPGA::AddComboBox(int id, const DuRect& rect) {
    auto* box = new QComboBox(this);
    Place(box, id, rect);
    return box;
}

QLabel* CDlgRynFPGA::AddStatic(const QString& text, const DuRect& rect) {
    auto* label = new QLabel(text, this);
    Place(label, -1, rect);
    return label;
}

QGroupBox* CDlgRynFPGA::AddGroupBox(const QString& text, const DuRect& rect) {
    auto* group = new QGroupBox(text, this);
    Place(group, -1, rect);
    group->lower();
    return group;
}

void CDlgRynFPGA::EnableControl(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(enable);
    }
}

std::string CDlgRynFPGA::ControlText(int id) const {
    if (auto* edit = FindControl<QLineEdit>(this, id)) {
        return edit->text().toStdString();
    }
    return "";
}

void CDlgRynFPGA::SetControlText(int id, const std::string& text) {
    if (auto* edit = FindControl<QLineEdit>(this, id)) {
        edit->setText(QString::fromStdString(text));
    }
}

bool CDlgRynFPGA::IsChecked(int id) const {
    auto* box = FindControl<QCheckBox>(this, id);
    return box != nullptr && box->isChecked();
}

void CDlgRynFPGA::SetChecked(int id, bool checked) {
    if (auto* box = FindControl<QCheckBox>(this, id)) {
        box->setChecked(checked);
    }
}

void CDlgRynFPGA::EnableControls(std::span<const int> ids, bool enable) {
    for (const int id : ids) {
        EnableControl(id, enable);
    }
}

uint32_t CDlgRynFPGA::ListPosition(int id) const {
    return static_cast<uint32_t>(FindControl<QComboBox>(this, id)->currentIndex());
}

void CDlgRynFPGA::SelectStored(int id, uint32_t position, int fallback) {
    if (auto* list = FindControl<QComboBox>(this, id)) {
        list->setCurrentIndex(position < static_cast<uint32_t>(list->count())
                                  ? static_cast<int>(position)
                                  : fallback);
    }
}

void CDlgRynFPGA::SetDefaultBitstream(const char* relative) {
    const std::string installDir = GetInstallDir();
    if (!installDir.empty()) {
        SetControlText(IDC_BITSTREAM, InstallPath(installDir, relative));
    }
}

bool CDlgRynFPGA::LoadText(CRegEdit& reg, const char* name, int id) {
    std::string text;
    if (reg.GetString(name, &text) != kRegOk) {
        return false;
    }
    SetControlText(id, text);
    return true;
}

bool CDlgRynFPGA::LoadCheck(CRegEdit& reg, const char* name, int id) {
    uint32_t value = 0;
    if (reg.GetDWORD(name, &value) != kRegOk) {
        return false;
    }
    SetChecked(id, value != 0);
    return true;
}

bool CDlgRynFPGA::LoadListPosition(CRegEdit& reg, const char* name, int id, int fallback) {
    uint32_t position = 0;
    if (reg.GetDWORD(name, &position) != kRegOk) {
        return false;
    }
    SelectStored(id, position, fallback);
    return true;
}

void CDlgRynFPGA::SaveTexts(CRegEdit& reg, std::span<const StoredControl> values) {
    for (const StoredControl& value : values) {
        reg.SetString(value.name, ControlText(value.id));
    }
}

void CDlgRynFPGA::LoadTexts(CRegEdit& reg, std::span<const StoredControl> values) {
    for (const StoredControl& value : values) {
        LoadText(reg, value.name, value.id);
    }
}

void CDlgRynFPGA::SaveChecks(CRegEdit& reg, std::span<const StoredControl> values) {
    for (const StoredControl& value : values) {
        reg.SetDWORD(value.name, IsChecked(value.id) ? 1 : 0);
    }
}

void CDlgRynFPGA::LoadChecks(CRegEdit& reg, std::span<const StoredControl> values) {
    for (const StoredControl& value : values) {
        LoadCheck(reg, value.name, value.id);
    }
}

std::string InstallPath(const std::string& installDir, const char* relative) {
    if (!installDir.empty() && installDir.back() == '/') {
        return installDir + relative;
    }
    return installDir + "/" + relative;
}
