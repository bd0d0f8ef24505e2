// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace zentrim {

namespace {

// "Desc (*.x)|*.x|..." as the file dialog's name filters.
QStringList NameFilters(const char* filter) {
    QStringList filters;
    // Parts come in pairs of description and pattern. The trailing "|" leaves a last part with no
    // partner, which the loop bound skips. Descriptions already containing "(" are kept; otherwise
    // the pattern is appended with ';' turned to spaces: "Text|*.txt;*.log|" gives "Text (*.txt
    // *.log)".
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            continue;
        }
        filters << (parts[i].contains('(')
                        ? parts[i]
                        : parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")");
    }
    return filters;
}

}  // namespace

std::string ChooseFile(QWidget* parent, const char* filter, bool save) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, even in open mode.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return "";
    }
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace zentrim
