// The base of every module page: the page operations that the main window calls, the page
// states, the controls and handlers that every page shares, and the main window's services
// passed on to the page.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "DialogUnits.h"

class CRegEdit;
class CZentrimDlg;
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

// A value of a page's settings and the control it belongs to.
struct StoredControl {
    const char* name;
    int id;
};

class CDlgRynFPGA : public QWidget {
    Q_OBJECT
public:
    CDlgRynFPGA(uint32_t templateId, CZentrimDlg* mainWindow);
    ~CDlgRynFPGA() override;

    // Makes the page's window from its template as a child of parent, then runs OnInitDialog.
    bool Create(QWidget* parent);
    uint32_t TemplateId() const { return m_nTemplateId; }

    virtual void SaveSettings() {}
    virtual void LoadSettings() {}
    virtual void SetDefaultValues() {}
    virtual void ReadParameters() {}
    virtual void EnableParameters(bool enable) { (void)enable; }
    virtual void EnableActions(bool enable) { (void)enable; }
    virtual void SetPageState(uint32_t state);

    // The control with the given id, or null.
    QWidget* GetDlgItem(int id) const;

    // Services of the main window; without one they do nothing and return the failure value.
    int ConfigureFPGA(const char* bitstreamPath, bool quick);
    int ReadData(void* buffer, uint32_t bytes, uint32_t link);
    int StoreData(const char* file, const void* buffer, uint32_t bytes, uint32_t bitsPerSample);
    void ClearLog();
    void AddLog(const std::string& text);
    std::string BrowseBitstream();
    std::string BrowseTextFile();
    int32_t GetEditInt(QLineEdit* edit, const std::string& defaultText);
    float GetEditFloat(QLineEdit* edit, const std::string& defaultText);
    void SetEditInt(QLineEdit* edit, int32_t value);
    void SetEditFloat(QLineEdit* edit, float value);
    std::string GetCurrentDir();
    std::string GetInstallDir();
    void InstallCallback(uint32_t moduleIndex);
    void RemoveCallback(uint32_t moduleIndex);

    // Handlers every page shares (also reached by clicking their buttons).
    void OnConfigureFPGA();
    void OnBrowseBitstream();
    void OnBrowseSaveFile();
    void OnDefaultValues();

protected:
    // Adds the page's controls, at their template positions.
    virtual void BuildTemplate() = 0;
    // Page start-up: fill lists, SetPageState(0), SetDefaultValues(), ReadParameters().
    virtual bool OnInitDialog();

    // One page action at a time in the whole window: a page action begins only when no other
    // operation runs, and holds the window's operation until it ends.
    class CAction {
    public:
        explicit CAction(CDlgRynFPGA& page);
        ~CAction();
        CAction(const CAction&) = delete;
        CAction& operator=(const CAction&) = delete;
        explicit operator bool() const { return m_bStarted; }

    private:
        CDlgRynFPGA& m_page;
        bool m_bStarted;
    };

    // A page flow as one page action: on a cleared log under its heading, with the page in
    // `state` and its parameters read afresh. The line `flow` returns (none when null) is logged
    // once the page is idle again.
    void RunAction(uint32_t state, const char* heading, const std::function<const char*()>& flow);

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
    // Lists whose entries are stored by position.
    uint32_t ListPosition(int id) const;
    // A stored list position; one outside the list selects fallback.
    void SelectStored(int id, uint32_t position, int fallback);
    // The bitstream field shows this file below the installation directory, when there is one.
    void SetDefaultBitstream(const char* relative);

    // A stored value applied to its control; false, and the control left as it is, when the
    // store has none.
    bool LoadText(CRegEdit& reg, const char* name, int id);
    bool LoadCheck(CRegEdit& reg, const char* name, int id);
    bool LoadListPosition(CRegEdit& reg, const char* name, int id, int fallback);
    // Texts of edits, and states of check boxes stored as 1 or 0, in the order given.
    void SaveTexts(CRegEdit& reg, std::span<const StoredControl> values);
    void LoadTexts(CRegEdit& reg, std::span<const StoredControl> values);
    void SaveChecks(CRegEdit& reg, std::span<const StoredControl> values);
    void LoadChecks(CRegEdit& reg, std::span<const StoredControl> values);

    CZentrimDlg* const m_pMainDlg;

private:
    void ConnectSharedHandlers();

    const uint32_t m_nTemplateId;
    DialogUnits m_units;
};

// A file below the installation directory, whether or not the directory ends in a separator.
std::string InstallPath(const std::string& installDir, const char* relative);
