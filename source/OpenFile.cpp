/*
 * Opens Qt's file and folder dialogs in one remembered folder, which falls back to the current
 * directory. A new folder is stored only when the user picks something, that is, when the path is
 * not null.
 */
#include "source/OpenFile.h"

#include "utils/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const char* const kPathKey = "fixtureFilePath";

QString StartFolder()
{
    return GlobalSettings::getValue<QString>(kPathKey, QDir::currentPath());
}

} // namespace

QString OpenFile::Open(QWidget* parent, const QString& caption, const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(parent, caption, StartFolder(), filter);
    // A chosen file stores its parent folder, so the next dialog opens beside it.
    if (!path.isNull())
        GlobalSettings::setValue<QString>(kPathKey, QFileInfo(path).absolutePath());
    return path;
}

QString OpenFile::OpenDir(QWidget* parent, const QString& caption)
{
    const QString folder =
        QFileDialog::getExistingDirectory(parent, caption, StartFolder(), QFileDialog::ShowDirsOnly);
    if (!folder.isNull())
        GlobalSettings::setValue<QString>(kPathKey, folder);
    return folder;
}
