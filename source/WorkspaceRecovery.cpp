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

#include <unistd.h>

#include <cerrno>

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

// Beside the workspace, else in the data root, else in the home folder, and
// only then in the temporary folder, which a restart of the computer empties.
QStringList RecoveryFolders()
{
    QStringList folders;
    const QString workspace = WorkspacePath();
    if (!workspace.isEmpty())
        folders << QFileInfo(workspace).absolutePath();
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) << QDir::homePath()
            << QDir::tempPath();
    QStringList distinct;
    for (QString const& folder : folders)
        if (!folder.isEmpty() && !distinct.contains(QDir::cleanPath(folder)))
            distinct << QDir::cleanPath(folder);
    return distinct;
}

// In the temporary folder, when that is none of the others.
bool GoesAtRestart(QString const& path)
{
    const QStringList folders = RecoveryFolders();
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    return folder == QDir::cleanPath(QDir::tempPath()) && folders.indexOf(folder) == folders.size() - 1;
}

QString RestartNote(QString const& path)
{
    return GoesAtRestart(path) ? Tr(" A restart of the computer removes it: move it elsewhere before that.")
                               : QString();
}

// Made for this file alone, never through a link or over another file: an
// instance that ends in the same second takes the next name. Its path, or
// empty when the folder takes none.
QString WriteRecoveryFile(QString const& folder, utl::InterfaceArray<IFixtureClass> const& classes)
{
    constexpr int kMostNames = 100;
    constexpr unsigned kOwnerOnly = 0600;
    const QString stem =
        folder + "/Workspace.recovered-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    for (int n = 1; n <= kMostNames; ++n) {
        const QString path = n == 1 ? stem + ".db" : stem + "-" + QString::number(n) + ".db";
        const bool written = sys::WriteNewFile(
            QFile::encodeName(path).toStdString(), kOwnerOnly, [&classes](sys::FileSink const& sink) {
                return lxe::WorkspaceFile::Encode(classes, sink);
            });
        if (written)
            return path;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// The recovery files this user made: a file of another in a shared folder, or
// a link, is none of them.
bool IsOwnRecoveryFile(QString const& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
}

// Those the settings remember, and those in any folder a recovery file goes
// to: the settings may not have taken the path when it was written.
QStringList FoundRecoveryFiles()
{
    QStringList found;
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryFilesKey))
        if (!found.contains(QDir::cleanPath(path)) && IsOwnRecoveryFile(path))
            found << QDir::cleanPath(path);
    for (QString const& folder : RecoveryFolders())
        for (QString const& name : QDir(folder).entryList({QStringLiteral("Workspace.recovered-*.db")},
                                                          QDir::Files | QDir::Hidden | QDir::System,
                                                          QDir::Name)) {
            const QString path = QDir::cleanPath(folder + "/" + name);
            if (!found.contains(path) && IsOwnRecoveryFile(path))
                found << path;
        }
    return found;
}

// Nothing is written when there is nothing to remember or to forget.
void Remember(const char* key, QStringList const& paths)
{
    if (paths.isEmpty()) {
        if (GlobalSettings::hasValue(key))
            GlobalSettings::removeValue(key);
        return;
    }
    GlobalSettings::setValue<QStringList>(key, paths);
}

} // namespace

QString WriteWorkspaceRecovery(lxe::KSFixtureLib& library, bool remember)
{
    for (QString const& folder : RecoveryFolders()) {
        if (!QDir().mkpath(folder))
            continue;
        const QString path = WriteRecoveryFile(folder, library.GetLocalFixtures());
        if (path.isEmpty())
            continue;
        if (!remember)
            return path;
        QStringList files = GlobalSettings::getValue<QStringList>(kRecoveryFilesKey);
        files << path;
        GlobalSettings::setValue<QStringList>(kRecoveryFilesKey, files);
        return path;
    }
    return QString();
}

QString RecoveryWrittenText(QString const& path)
{
    if (path.isEmpty())
        return Tr("The workspace could not be saved, and no recovery file could be written: the changes of "
                  "this session are lost.");
    return Tr("The workspace could not be saved; its content was written to %1.").arg(path)
        + RestartNote(path);
}

void ReportWorkspaceRecovery(AppMainWindow& window)
{
    const QStringList kept = FoundRecoveryFiles();
    QStringList shown;
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryShownKey))
        if (kept.contains(QDir::cleanPath(path)))
            shown << QDir::cleanPath(path);
    QStringList fresh;
    for (QString const& path : kept) {
        const QString text =
            Tr("The workspace could not be saved when the program was last ended; its content "
               "is in the recovery file %1. To take it up, quit the program and put that file "
               "in place of %2. It stays until you move or delete it.")
                .arg(path, WorkspacePath())
            + RestartNote(path);
        window.AddString(text.toStdString(), true, false);
        if (!shown.contains(path))
            fresh << path;
    }
    Remember(kRecoveryFilesKey, kept);
    Remember(kRecoveryShownKey, shown + fresh);
    if (fresh.isEmpty())
        return;
    // Once the window is on screen, over it.
    QTimer::singleShot(0, &window, [&window, fresh] {
        auto* box =
            new QMessageBox(QMessageBox::Warning,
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
