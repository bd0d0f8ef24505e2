// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window with its own pages, on the simulated carrier, for page tests: the
// process is not ended on a start-up failure and no message box opens.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "ActionWait.h"
#include "ControlIds.h"
#include "LogPane.h"
#include "RegEdit.h"
#include "ZentrimDlg.h"

class CPageTestWindow : public CZentrimDlg {
public:
    CPageTestWindow() = default;
    int m_nEndStatus = -1;
    std::string m_strStartupError;

protected:
    void EndProcess(int status) override { m_nEndStatus = status; }
    void ShowStartupError(const std::string& text) override { m_strStartupError = text; }
};

// A settings file and a working directory of its own for each test.
class CPageTestPlace {
public:
    CPageTestPlace();
    ~CPageTestPlace();
    QString Path(const QString& name) const { return m_dir.path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    QString m_home;
};

template <typename T = QAbstractButton>
T* PageControl(const QWidget* page, int id) {
    T* control = FindControl<T>(page, id);
    if (control == nullptr) {
        qFatal("no control %d", id);
    }
    return control;
}

inline QStringList PaneLines(const CZentrimDlg& window) {
    return window.LogPane()->Text().split('\n');
}

// The log lines that are not send notifications of the named model.
QStringList LinesWithout(const QStringList& lines, const QString& model);
// The send notifications of the named model, as their words.
std::vector<uint32_t> SentWords(const QStringList& lines, const QString& model);
std::vector<int64_t> FileValues(const QString& path);
