#include "source/WorkspaceRecovery.h"

#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "sys/ReplaceFile.h"
#include "utils/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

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

// The temporary folder, when that is none of the others; else empty.
QString RestartEmptiedFolder()
{
    const QStringList folders = RecoveryFolders();
    const QString temporary = QDir::cleanPath(QDir::tempPath());
    return folders.indexOf(temporary) == folders.size() - 1 ? temporary : QString();
}

bool IsIn(QString const& path, QString const& folder)
{
    return !folder.isEmpty() && QDir::cleanPath(QFileInfo(path).absolutePath()) == folder;
}

bool GoesAtRestart(QString const& path)
{
    return IsIn(path, RestartEmptiedFolder());
}

QString RestartNote(QString const& path)
{
    return GoesAtRestart(path) ? Tr(" A restart of the computer removes it: move it elsewhere before that.")
                               : QString();
}

// The local date and time, as "20240102-030405". By the C library: at an
// exit() Qt's date and locale statics may already be gone.
QString NameStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = {};
    if (::localtime_r(&now, &local) == nullptr
        || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
        return QStringLiteral("00000000-000000");
    return QString::fromLatin1(stamp);
}

// Made for this file alone, never through a link or over another file: an
// instance that ends in the same second takes the next name. Its path, or
// empty when the folder takes none.
QString WriteRecoveryFile(QString const& folder, utl::InterfaceArray<IFixtureClass> const& classes)
{
    constexpr int kMostNames = 100;
    constexpr unsigned kOwnerOnly = 0600;
    const QString stem = folder + "/Workspace.recovered-" + NameStamp();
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
bool IsOwnRecoveryFile(QFileInfo const& info)
{
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
}

struct RecoveryFile {
    QString path;
    QDateTime modified;
};

// Those the settings remember, and those in any folder a recovery file goes
// to: the settings may not have taken the path when it was written. The
// newest first.
std::vector<RecoveryFile> FoundRecoveryFiles()
{
    std::vector<RecoveryFile> found;
    QSet<QString> seen;
    const auto take = [&](QString const& path) {
        const QString clean = QDir::cleanPath(path);
        if (seen.contains(clean))
            return;
        seen.insert(clean);
        const QFileInfo info(clean);
        if (IsOwnRecoveryFile(info))
            found.push_back({clean, info.lastModified()});
    };
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryFilesKey))
        take(path);
    // Named as they are written: "Workspace.recovereD-1.db" is a file of the user's own.
    for (QString const& folder : RecoveryFolders())
        for (QString const& name :
             QDir(folder).entryList({QStringLiteral("Workspace.recovered-*.db")},
                                    QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive,
                                    QDir::Name))
            take(folder + "/" + name);
    std::sort(found.begin(), found.end(), [](RecoveryFile const& a, RecoveryFile const& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path > b.path;
    });
    return found;
}

QStringList PathsOf(std::vector<RecoveryFile> const& files)
{
    QStringList paths;
    for (RecoveryFile const& file : files)
        paths << file.path;
    return paths;
}

// The folders, the one of the newest file first, each with how many it holds.
QString FoldersText(std::vector<RecoveryFile> const& files)
{
    QStringList folders;
    QMap<QString, int> counts;
    for (RecoveryFile const& file : files) {
        const QString folder = QFileInfo(file.path).absolutePath();
        if (counts[folder]++ == 0)
            folders << folder;
    }
    QStringList texts;
    for (QString const& folder : folders)
        texts << QStringLiteral("%1 (%2)").arg(folder).arg(counts.value(folder));
    return texts.join(QStringLiteral(", "));
}

// Named one by one: the newest few.
constexpr std::size_t kNamedFiles = 5;

QStringList NewestPaths(std::vector<RecoveryFile> const& files)
{
    return PathsOf({files.begin(), files.begin() + std::min(files.size(), kNamedFiles)});
}

QString ManyRestartNote(std::vector<RecoveryFile> const& files)
{
    const QString folder = RestartEmptiedFolder();
    const auto going = std::count_if(
        files.begin(), files.end(), [&folder](RecoveryFile const& file) { return IsIn(file.path, folder); });
    if (going == 0)
        return QString();
    return Tr(" A restart of the computer removes the %1 in %2: move them elsewhere before that.")
        .arg(going)
        .arg(folder);
}

// One message however many there are: how many, where, and the newest by name.
QString ReportText(std::vector<RecoveryFile> const& files)
{
    if (files.size() == 1)
        return Tr("The workspace could not be saved when the program was last ended; its content "
                  "is in the recovery file %1. To take it up, quit the program and put that file "
                  "in place of %2. It stays until you move or delete it.")
                   .arg(files.front().path, WorkspacePath())
            + RestartNote(files.front().path);
    return Tr("%1 recovery files hold workspaces that could not be saved when the program was ended, in "
              "%2. The newest: %3. To take one up, quit the program and put that file in place of %4. "
              "They stay until you move or delete them.")
               .arg(files.size())
               .arg(FoldersText(files), NewestPaths(files).join(QStringLiteral(", ")), WorkspacePath())
        + ManyRestartNote(files);
}

QString BoxText(std::vector<RecoveryFile> const& fresh)
{
    if (fresh.size() == 1)
        return Tr("The workspace could not be saved when the program was last ended. Its content was kept "
                  "in:\n%1")
            .arg(fresh.front().path);
    return Tr("%1 recovery files hold workspaces that could not be saved when the program was ended, in "
              "%2; the newest:\n%3")
        .arg(fresh.size())
        .arg(FoldersText(fresh), NewestPaths(fresh).join('\n'));
}

// Nothing is written when there is nothing to remember or to forget, nor
// when the same files are remembered in another order: with thousands of
// them each write is a large file flushed to disk.
void Remember(const char* key, QStringList const& paths)
{
    if (paths.isEmpty()) {
        if (GlobalSettings::hasValue(key))
            GlobalSettings::removeValue(key);
        return;
    }
    const QStringList stored = GlobalSettings::getValue<QStringList>(key);
    if (GlobalSettings::hasValue(key) && stored.size() == paths.size()
        && QSet<QString>(stored.begin(), stored.end()) == QSet<QString>(paths.begin(), paths.end()))
        return;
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

void ReportWorkspaceRecovery(lxe::MessageLog& log, QWidget& window)
{
    const std::vector<RecoveryFile> kept = FoundRecoveryFiles();
    const QStringList keptPaths = PathsOf(kept);
    const QSet<QString> keptSet(keptPaths.begin(), keptPaths.end());
    QStringList shown;
    for (QString const& path : GlobalSettings::getValue<QStringList>(kRecoveryShownKey))
        if (keptSet.contains(QDir::cleanPath(path)))
            shown << QDir::cleanPath(path);
    const QSet<QString> shownSet(shown.begin(), shown.end());
    std::vector<RecoveryFile> fresh;
    for (RecoveryFile const& file : kept)
        if (!shownSet.contains(file.path))
            fresh.push_back(file);
    Remember(kRecoveryFilesKey, keptPaths);
    Remember(kRecoveryShownKey, shown + PathsOf(fresh));
    if (kept.empty())
        return;
    log.AddString(ReportText(kept).toStdString(), true, false);
    if (fresh.empty())
        return;
    // Once the window is on screen, over it.
    QWidget* parent = &window;
    const QString text = BoxText(fresh);
    const bool one = fresh.size() == 1;
    QTimer::singleShot(0, parent, [parent, text, one] {
        auto* box = new QMessageBox(QMessageBox::Warning, Tr("Velmora"), text, QMessageBox::Ok, parent);
        box->setInformativeText(
            (one ? Tr("To take it up, quit the program and put that file in place of %1. The Status Output "
                      "names it at every start until you move or delete it.")
                 : Tr("To take one up, quit the program and put that file in place of %1. The Status Output "
                      "tells of them at every start until you move or delete them."))
                .arg(WorkspacePath()));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

} // namespace velmora
