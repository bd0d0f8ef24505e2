// SPDX-License-Identifier: GPL-3.0-or-later
// Control ids of the dialog templates. A control carries its id as its object name, so that it
// can be found by id (FindControl).
#pragma once

#include <QString>
#include <QWidget>

#include "PageControlIds.h"

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_TAB_PAGES = 1000;
inline constexpr int IDC_LOG = 1035;
inline constexpr int IDC_HELP_BUTTON = 1059;
inline constexpr int IDC_RESET = 1060;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ZENTRIM_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 139;
inline constexpr int IDM_ABOUTBOX = 0x0010;

inline void SetControlId(QWidget* control, int id) {
    control->setObjectName(QString::number(id));
}

template <typename T = QWidget>
T* FindControl(const QWidget* parent, int id) {
    return parent->findChild<T*>(QString::number(id));
}
