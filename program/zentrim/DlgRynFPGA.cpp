// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRynFPGA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

#include <cstdlib>

#include "ControlIds.h"
#include "NumberText.h"

// The units take the same font the page is given, so dialog-unit rectangles become pixels in that
// font's measure. A null host is allowed: every service below then does nothing and returns its
// failure value.
CDlgRynFPGA::CDlgRynFPGA(uint32_t templateId, IPageHost* host)
    : QWidget(nullptr), m_pHost(host), m_nTemplateId(templateId), m_units(DialogFont()) {
    setFont(DialogFont());
}

CDlgRynFPGA::~CDlgRynFPGA() = default;

// The order matters: the controls must exist before the shared handlers look their buttons up by
// id and before OnTemplateBuilt hooks its fields. OnInitDialog comes last, since it fills those
// controls. The result is OnInitDialog's.
bool CDlgRynFPGA::Create(QWidget* parent) {
    setParent(parent);
    BuildTemplate();
    ConnectSharedHandlers();
    OnTemplateBuilt();
    return OnInitDialog();
}

// The defaults must be in the fields before ReadParameters takes them into the page's parameters.
bool CDlgRynFPGA::OnInitDialog() {
    SetPageState(kPageIdle);
    SetDefaultValues();
    ReadParameters();
    return true;
}

// While the FPGA is being configured, only the bitstream path, the quick flag and the actions are
// locked; the parameters stay editable. Default Values is enabled after EnableActions(false), so
// it stays usable whatever the page's EnableActions did. During converter configuration or a
// capture everything is locked. An unknown state changes nothing.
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
    // A button is connected only if the page's template has it, so a page without one simply lacks
    // that handler.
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
    // Refused with no host or while another operation runs. Unlike RunAction, the log is neither
    // cleared nor written here.
    if (m_pHost == nullptr || m_pHost->IsBusy()) {
        return;
    }
    const std::string path = ControlText(IDC_BITSTREAM);
    const bool quick = IsChecked(IDC_QUICK_CONFIGURATION);
    // The path and flag are captured by value, so the work never reads the controls. The page
    // enters the configuring state only if the action started. The completion returns it to idle.
    const bool started = m_pHost->StartAction(
        [path, quick](zentrim::ActionContext& context) {
            return context.ConfigureFpga(path, quick);
        },
        [this](const zentrim::ActionResult&) { SetPageState(kPageIdle); });
    if (started) {
        SetPageState(kPageConfiguringFpga);
    }
}

void CDlgRynFPGA::OnBrowseBitstream() {
    const std::string path = BrowseBitstream();
    // An empty path means the dialog was cancelled or there is no host; the field keeps its text.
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
    // Ignored while an operation runs, so defaults never overwrite fields mid-flow.
    if (IsBusy()) {
        return;
    }
    SetDefaultValues();
}

bool CDlgRynFPGA::RunAction(uint32_t state, const char* heading, PageWork work,
                            std::function<void()> after) {
    // Refused before touching the log or the page when there is no host or it is busy.
    if (m_pHost == nullptr || m_pHost->IsBusy()) {
        return false;
    }
    ClearLog();
    AddLog(heading);
    // The state is set before the parameters are read, and each field ReadParameters replaced is
    // logged under the heading before the work starts.
    SetPageState(state);
    ReadParameters();
    for (const std::string& line : ReplacedFields()) {
        AddLog(line);
    }
    // The closing line travels from the worker to the window's thread with the action's end.
    auto outcome = std::make_shared<PageOutcome>();
    // Both callbacks share the outcome, so it lives until both are gone. The worker writes it; the
    // completion reads it on the window's thread. The closing line is logged after `after`, below
    // whatever `after` shows.
    const bool started = m_pHost->StartAction(
        [work = std::move(work), outcome](zentrim::ActionContext& context) {
            *outcome = work(context);
            return outcome->status;
        },
        [this, outcome, after = std::move(after)](const zentrim::ActionResult&) {
            SetPageState(kPageIdle);
            if (after) {
                after();
            }
            if (outcome->line != nullptr) {
                AddLog(outcome->line);
            }
        });
    // When the host refuses, the page goes back to idle, but the cleared log and heading remain.
    if (!started) {
        SetPageState(kPageIdle);
    }
    return started;
}

// ---------------------------------------------------------------------------------------------
// Services

void CDlgRynFPGA::ClearLog() {
    if (m_pHost) {
        m_pHost->ClearLog();
    }
}

void CDlgRynFPGA::AddLog(const std::string& text) {
    if (m_pHost) {
        m_pHost->AddLog(text);
    }
}

std::string CDlgRynFPGA::BrowseBitstream() {
    // Bitstreams are chosen in an open dialog, text files in a save dialog.
    return m_pHost ? m_pHost->BrowseFile(kBitstreamFilter, false) : "";
}

std::string CDlgRynFPGA::BrowseTextFile() {
    return m_pHost ? m_pHost->BrowseFile(kTextFilter, true) : "";
}

// False without a host.
bool CDlgRynFPGA::IsBusy() const {
    return m_pHost != nullptr && m_pHost->IsBusy();
}

// An empty field gets its default text written back, so it shows the value used. With default
// "100", an empty field shows "100" and returns 100.
int32_t CDlgRynFPGA::GetEditInt(QLineEdit* edit, const std::string& defaultText) {
    std::string text = edit->text().toStdString();
    if (text.empty()) {
        edit->setText(QString::fromStdString(defaultText));
        text = defaultText;
    }
    return zentrim::ParseLeadingInt(text);
}

float CDlgRynFPGA::GetEditFloat(QLineEdit* edit, const std::string& defaultText) {
    std::string text = edit->text().toStdString();
    if (text.empty()) {
        edit->setText(QString::fromStdString(defaultText));
        text = defaultText;
    }
    return zentrim::ParseLeadingFloat(text);
}

void CDlgRynFPGA::SetEditInt(QLineEdit* edit, int32_t value) {
    edit->setText(QString::fromStdString(zentrim::FormatInt(value)));
}

void CDlgRynFPGA::SetEditFloat(QLineEdit* edit, float value) {
    edit->setText(QString::fromStdString(zentrim::FormatFloat2(value)));
}

std::string CDlgRynFPGA::GetCurrentDir() {
    // Without a host this returns "" even though the host is not used below.
    if (m_pHost == nullptr) {
        return "";
    }
    std::string dir;
    // getcwd with a null buffer allocates the string, which is freed with free. On failure dir
    // stays empty and the result is "/". For "/tmp" the result is "/tmp/".
    if (char* cwd = ::getcwd(nullptr, 0)) {
        dir = cwd;
        std::free(cwd);
    }
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string CDlgRynFPGA::GetInstallDir() {
    return m_pHost ? m_pHost->GetInstallDir() : "";
}

// ---------------------------------------------------------------------------------------------
// Template building and control access

void CDlgRynFPGA::Place(QWidget* control, int id, const DuRect& rect) {
    // A negative id leaves the control without an id, so statics and group boxes are never found
    // by id.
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
    // Not auto-default, so pressing Enter in a field does not press this button.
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
    // Lowered beneath its siblings, so controls placed inside the group stay on top and clickable
    // even if added before it.
    group->lower();
    return group;
}

void CDlgRynFPGA::EnableControl(int id, bool enable) {
    // An unknown id is ignored.
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(enable);
    }
}

std::string CDlgRynFPGA::ControlText(int id) const {
    // Only line edits are read; another control type or an unknown id gives "".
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
    // False for an unknown id or for a control that is not a QCheckBox, including radio buttons.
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
