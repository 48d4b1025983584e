#include "source/FixtureFileReason.h"

#include "sys/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sys/vfs.h>

#include <cstring>

namespace {

// The stream version word a fixture file (.ksfix) starts with.
const QByteArray kFixtureFileStart("\xAA\xAA\x09\x55", 4);

QString Tr(char const* text)
{
    return QCoreApplication::translate("FixtureFileReason", text);
}

// Opens what is at the path only when it is a file: a FIFO would hold the
// window until some program wrote to it. The reason when it is not.
bool OpenRegularFile(QString const& path, QFile& file, QString& reason)
{
    std::string why;
    const int fd = sys::OpenFileToRead(QFile::encodeName(path).toStdString(), why);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        return false;
    }
    return true;
}

// The kernel's file systems that hold no files of their own, by statfs type.
struct PseudoFileSystem {
    long type;
    char const* name;
};
const PseudoFileSystem kPseudoFileSystems[] = {
    {0x9fa0, "proc"},
    {0x62656572, "sysfs"},
    {0x1cd1, "devpts"},
    {0x27e0eb, "cgroup"},
    {0x63677270, "cgroup2"},
    {0x64626720, "debugfs"},
    {0x74726163, "tracefs"},
    {0x73636673, "securityfs"},
    {0x62656570, "configfs"},
    {0xcafe4a11, "bpf"},
    {0x6165676c, "pstore"},
    {0xde5e81e4, "efivarfs"},
};

// The pseudo file system the folder of the path lies on; none: null.
char const* PseudoFileSystemOf(QString const& path)
{
    struct statfs status {};
    if (::statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &status) != 0)
        return nullptr;
    for (PseudoFileSystem const& system : kPseudoFileSystems)
        if (static_cast<unsigned long>(status.f_type) == static_cast<unsigned long>(system.type))
            return system.name;
    return nullptr;
}

} // namespace

namespace fixture_file {

bool IsJsonFile(QString const& path)
{
    QFile file;
    QString reason;
    if (!OpenRegularFile(path, file, reason))
        return false;
    char first = 0;
    while (file.getChar(&first))
        if (!QChar::isSpace(static_cast<unsigned char>(first)))
            return first == '{';
    return false;
}

QString UnreadableReason(QString const& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Tr("the file does not exist");
    if (info.isDir())
        return Tr("it is a folder");
    QFile file;
    QString reason;
    if (!OpenRegularFile(path, file, reason))
        return reason;
    if (file.size() == 0)
        return Tr("the file is empty");
    if (IsJsonFile(path)) {
        QJsonParseError error{};
        QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            return Tr("not valid JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return Tr("JSON, but not a fixture definition");
    }
    // Only its start tells: a large file that is no fixture is not read whole.
    if (file.read(kFixtureFileStart.size()) == kFixtureFileStart)
        return Tr("the fixture data is damaged or cut short");
    return Tr("neither a fixture file (.ksfix) nor a fixture in JSON");
}

bool IsCefFile(QString const& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("cef"), Qt::CaseInsensitive) == 0;
}

QString UnreadableMessage(QString const& path)
{
    const QString clean = QDir::cleanPath(path);
    if (IsCefFile(path))
        return Tr("CEF files do not open in the workspace; administrators convert them with "
                  "Fixtures > Upload Cef: %1")
            .arg(clean);
    return Tr("Unable to read fixture file: %1: %2").arg(clean, UnreadableReason(path));
}

QString UnwritableReason(QString const& path, int error)
{
    if (char const* system = PseudoFileSystemOf(path))
        return Tr("its folder belongs to the kernel's %1 file system, which takes no files")
            .arg(QString::fromLatin1(system));
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return Tr("the fixture could not be encoded");
}

} // namespace fixture_file
