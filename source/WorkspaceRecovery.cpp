#include "source/WorkspaceRecovery.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/AppMainWindow.h"
#include "sys/ReplaceFile.h"
#include "utils/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

namespace velmora {

namespace {

constexpr char kRecoveryFilesKey[] = "WorkspaceRecoveryFiles";
constexpr char kRecoveryShownKey[] = "WorkspaceRecoveryFilesShown";

QString Tr(const char* text)
{
    return QCoreApplication::translate("WorkspaceRecovery", text);
}

QString WorkspacePath()
{
    return lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
}

// Beside the workspace, else in the data root, else in the temporary folder.
QStringList RecoveryFolders()
{
    QStringList folders;
    const QString workspace = WorkspacePath();
    if (!workspace.isEmpty())
        folders << QFileInfo(workspace).absolutePath();
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) << QDir::tempPath();
    return folders;
}

// A new name, never that of an earlier recovery file.
QString NewRecoveryPath(QString const& folder)
{
    const QString stem =
        folder + "/Workspace.recovered-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString path = stem + ".db";
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + "-" + QString::number(n) + ".db";
    return path;
}

bool WriteClasses(QString const& path, utl::InterfaceArray<IFixtureClass> const& classes)
{
    return sys::ReplaceFile(QFile::encodeName(path).toStdString(), [&classes](sys::FileSink const& sink) {
        return lxe::WorkspaceFile::Encode(classes, sink);
    });
}

} // namespace

QString WriteWorkspaceRecovery(lxe::KSFixtureLib& library)
{
    for (QString const& folder : RecoveryFolders()) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        const QString path = NewRecoveryPath(folder);
        if (!WriteClasses(path, library.GetLocalFixtures()))
            continue;
        QStringList files = GlobalSettings::getValue<QStringList>(kRecoveryFilesKey);
        files << path;
        GlobalSettings::setValue<QStringList>(kRecoveryFilesKey, files);
        return path;
    }
    return QString();
}

void ReportWorkspaceRecovery(AppMainWindow& window)
{
    QStringList kept;
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryFilesKey))
        if (QFileInfo(path).isFile())
            kept << path;
    QStringList shown;
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryShownKey))
        if (kept.contains(path))
            shown << path;
    QStringList fresh;
    for (QString const& path : kept) {
        window.AddString(Tr("The workspace could not be saved when the program was last ended; its content "
                            "is in the recovery file %1. To take it up, quit the program and put that file in "
                            "place of %2. It stays until you move or delete it.")
                             .arg(path, WorkspacePath())
                             .toStdString(),
                         true,
                         false);
        if (!shown.contains(path))
            fresh << path;
    }
    GlobalSettings::setValue<QStringList>(kRecoveryFilesKey, kept);
    GlobalSettings::setValue<QStringList>(kRecoveryShownKey, shown + fresh);
    if (fresh.isEmpty())
        return;
    // Once the window is on screen, over it.
    QTimer::singleShot(0, &window, [&window, fresh] {
        auto* box = new QMessageBox(QMessageBox::Warning,
                                    Tr("Velmora"),
                                    Tr("The workspace could not be saved when the program was last ended. Its "
                                       "content was kept in:\n%1")
                                        .arg(fresh.join('\n')),
                                    QMessageBox::Ok,
                                    &window);
        box->setInformativeText(Tr("To take it up, quit the program and put that file in place of %1. The "
                                   "Status Output names it at every start until you move or delete it.")
                                    .arg(WorkspacePath()));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

} // namespace velmora
