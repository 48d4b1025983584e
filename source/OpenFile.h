#pragma once

// OpenFile: the open-file and open-folder dialogs of the shell. Both start in
// the folder remembered in the preference "fixtureFilePath" and remember the
// folder of what the user chose; a cancelled dialog changes nothing.

#include <QString>

class QWidget;

class OpenFile {
public:
    // The chosen file, or a null string on cancel.
    static QString Open(QWidget* parent, const QString& caption, const QString& filter);
    // The chosen folder, or a null string on cancel.
    static QString OpenDir(QWidget* parent, const QString& caption);

    OpenFile() = delete;
};
