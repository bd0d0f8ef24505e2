// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "ControlIds.h"
#include "DialogUnits.h"
#include "ProgramIcon.h"
#include "ProgramInfo.h"

// Shows the program icon, the version and the file description beside an OK button in a fixed-size
// dialog, with every place given in units built from the dialog font.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Zentrim");
    // CustomizeWindowHint keeps only the hints listed, which leaves a title bar, a system menu and
    // a close button with no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    // The units are taken from font() after setFont, so every size below follows the dialog font.
    const DialogUnits units(font());
    setFixedSize(units.X(235), units.Y(55));

    auto* picture = new QLabel(this);
    picture->setObjectName("IconPicture");
    const QRect iconRect = units.ToPixels({8, 8, 21, 20});
    picture->setGeometry(iconRect);
    // The pixmap's side is the smaller side of the rectangle, so the square icon fits inside it.
    picture->setPixmap(ProgramIcon().pixmap(std::min(iconRect.width(), iconRect.height())));

    auto* version = new QLabel(QString("Zentrim Version ") + zentrim::kProductVersion, this);
    version->setGeometry(units.ToPixels({40, 10, 134, 8}));
    // The description takes two lines where one does not hold it.
    auto* second = new QLabel(zentrim::kFileDescription, this);
    second->setWordWrap(true);
    second->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    second->setGeometry(units.ToPixels({40, 22, 134, 26}));

    auto* ok = new QPushButton("OK", this);
    SetControlId(ok, IDOK);
    ok->setGeometry(units.ToPixels({178, 7, 50, 14}));
    // As the default button, OK is pressed by Enter.
    ok->setDefault(true);
    // accept closes the dialog with the Accepted result.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
