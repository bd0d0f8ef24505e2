// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every module page: the page operations that the main window calls, the page
// states, the controls and handlers that every page shares, and its host's services (the session's
// actions, the log) passed on to the page.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "DialogUnits.h"
#include "PageHost.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

inline constexpr const char* kBitstreamFilter =
    "Diamond Application (*.app)|*.app|Bitstream (*.bit)|*.bit|All files (*.*)|*.*|";
inline constexpr const char* kTextFilter = "Text (*.txt)|*.txt|All files (*.*)|*.*|";

// Page states.
inline constexpr uint32_t kPageIdle = 0;
inline constexpr uint32_t kPageConfiguringFpga = 1;
inline constexpr uint32_t kPageConfiguringConverters = 2;
inline constexpr uint32_t kPageAcquiring = 3;

class CDlgRynFPGA : public QWidget {
    Q_OBJECT
public:
    CDlgRynFPGA(uint32_t templateId, IPageHost* host);
    ~CDlgRynFPGA() override;

    // Makes the page's window from its template as a child of parent, then runs OnInitDialog.
    bool Create(QWidget* parent);
    uint32_t TemplateId() const { return m_nTemplateId; }

    virtual void SaveSettings() {}
    virtual void LoadSettings() {}
    virtual void SetDefaultValues() {}
    virtual void ReadParameters() {}
    // The lines of the fields the last ReadParameters did not take as typed.
    virtual std::vector<std::string> ReplacedFields() const { return {}; }
    virtual void EnableParameters(bool enable) { (void)enable; }
    virtual void EnableActions(bool enable) { (void)enable; }
    virtual void SetPageState(uint32_t state);

    // The control with the given id, or null.
    QWidget* GetDlgItem(int id) const;

    // Services of the host; without one they do nothing and return the failure value.
    void ClearLog();
    void AddLog(const std::string& text);
    std::string BrowseBitstream();
    std::string BrowseTextFile();
    std::string GetCurrentDir();
    std::string GetInstallDir();
    bool IsBusy() const;

    // Number fields: an empty field shows and reads as its default text; the leading number
    // counts (saturating, "." as decimal point in every locale).
    static int32_t GetEditInt(QLineEdit* edit, const std::string& defaultText);
    static float GetEditFloat(QLineEdit* edit, const std::string& defaultText);
    static void SetEditInt(QLineEdit* edit, int32_t value);
    static void SetEditFloat(QLineEdit* edit, float value);

    // Handlers every page shares (also reached by clicking their buttons).
    void OnConfigureFPGA();
    void OnBrowseBitstream();
    void OnBrowseSaveFile();
    void OnDefaultValues();

protected:
    // Adds the page's controls, at their template positions.
    virtual void BuildTemplate() = 0;
    // Once the template's controls exist, before OnInitDialog.
    virtual void OnTemplateBuilt() {}
    // Page start-up: fill lists, SetPageState(0), SetDefaultValues(), ReadParameters().
    virtual bool OnInitDialog();

    // How a page flow ended, as it returns it on the worker: 0 or 1, and its closing line (none
    // when null).
    struct PageOutcome {
        int status = 0;
        const char* line = nullptr;
    };
    // The outcome of a flow that returned `result`, with the line for either case.
    static PageOutcome Outcome(int result, const char* failed, const char* done) {
        return {result != 0 ? 1 : 0, result != 0 ? failed : done};
    }
    using PageWork = std::function<PageOutcome(zentrim::ActionContext& context)>;
    // A page flow as the window's one operation: on a cleared log under its heading, with the
    // page in `state` and its parameters read afresh, the work runs on the session's worker.
    // Once it has ended, on the window's thread, the page is idle again, `after` runs (to show
    // what the flow found), and the closing line is logged. False when another operation runs.
    bool RunAction(uint32_t state, const char* heading, PageWork work,
                   std::function<void()> after = {});

    // Template building.
    QLineEdit* AddEdit(int id, const DuRect& rect);
    QPushButton* AddButton(int id, const QString& text, const DuRect& rect);
    QCheckBox* AddCheckBox(int id, const QString& text, const DuRect& rect);
    QRadioButton* AddRadioButton(int id, const QString& text, const DuRect& rect);
    QComboBox* AddComboBox(int id, const DuRect& rect);
    QLabel* AddStatic(const QString& text, const DuRect& rect);
    QGroupBox* AddGroupBox(const QString& text, const DuRect& rect);
    void Place(QWidget* control, int id, const DuRect& rect);

    void EnableControl(int id, bool enable);
    void EnableControls(std::span<const int> ids, bool enable);
    std::string ControlText(int id) const;
    void SetControlText(int id, const std::string& text);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    IPageHost* const m_pHost;

private:
    void ConnectSharedHandlers();

    const uint32_t m_nTemplateId;
    DialogUnits m_units;
};
