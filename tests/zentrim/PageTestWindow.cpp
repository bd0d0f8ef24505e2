// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageTestWindow.h"

#include <QDir>
#include <QFile>

// The settings path is built from the temporary directory's full path before changing into it, so
// ZENTRIM_REGISTRY stays valid after the switch. m_dir is declared before m_home, so the directory
// already exists when the old working directory is saved.
CPageTestPlace::CPageTestPlace() : m_home(QDir::currentPath()) {
    qputenv("ZENTRIM_REGISTRY", Path("RYN7712.reg").toUtf8());
    QDir::setCurrent(m_dir.path());
}

// Leaves the temporary directory before m_dir is destroyed after this body runs, so the directory
// is not removed while it is still the working directory.
CPageTestPlace::~CPageTestPlace() {
    QDir::setCurrent(m_home);
    qunsetenv("ZENTRIM_REGISTRY");
}

// The comparison is case-sensitive and needs the exact "Sending to <model>: " prefix, so any other
// line is kept.
QStringList LinesWithout(const QStringList& lines, const QString& model) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.startsWith("Sending to " + model + ": ")) {
            kept << line;
        }
    }
    return kept;
}

std::vector<uint32_t> SentWords(const QStringList& lines, const QString& model) {
    std::vector<uint32_t> words;
    const QString prefix = "Sending to " + model + ": 0x";
    for (const QString& line : lines) {
        if (line.startsWith(prefix)) {
            // Only the text after "0x" is parsed as hex. Because the ok flag is ignored, a
            // malformed tail becomes 0 instead of being skipped.
            words.push_back(line.mid(prefix.size()).toUInt(nullptr, 16));
        }
    }
    return words;
}

// A file that cannot be opened gives an empty vector. Blank lines are skipped, and any other line
// that does not parse as a decimal becomes 0.
std::vector<int64_t> FileValues(const QString& path) {
    std::vector<int64_t> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return values;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            values.push_back(line.trimmed().toLongLong());
        }
    }
    return values;
}
