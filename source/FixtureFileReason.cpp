#include "source/FixtureFileReason.h"

#include "sys/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/vfs.h>

#include <cstring>

namespace {

// The framework stream's version word, which a fixture file (.ksfix)
// starts with: AA AA, the version, 55.
constexpr quint32 kVersionWordMask = 0xFF00FFFFu;
constexpr quint32 kVersionWord = 0x5500AAAAu;
// How far blanks before a JSON text are looked through on the window's
// thread, a piece at a time; a file blank so far is left to the JSON reader.
constexpr qint64 kBlanksLookedAt = 64 * 1024;
constexpr qint64 kHeadPiece = 4 * 1024;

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

namespace {

FileKind KindOfHead(QFile& file)
{
    QByteArray head = file.read(kHeadPiece);
    if (head.size() >= 4) {
        const auto* bytes = reinterpret_cast<uchar const*>(head.constData());
        if ((qFromLittleEndian<quint32>(bytes) & kVersionWordMask) == kVersionWord)
            return FileKind::kBinary;
    }
    for (qint64 looked = 0;;) {
        for (char const first : head)
            if (!QChar::isSpace(static_cast<unsigned char>(first)))
                return first == '{' ? FileKind::kJson : FileKind::kNeither;
        looked += head.size();
        if (head.size() < kHeadPiece)
            return FileKind::kNeither;
        if (looked >= kBlanksLookedAt)
            return FileKind::kJson;
        head = file.read(kHeadPiece);
    }
}

} // namespace

Head Judge(QString const& path)
{
    Head head;
    const QFileInfo info(path);
    if (!info.exists()) {
        head.reason = Tr("the file does not exist");
        return head;
    }
    if (info.isDir()) {
        head.reason = Tr("it is a folder");
        return head;
    }
    QFile file;
    if (!OpenRegularFile(path, file, head.reason))
        return head;
    head.size = file.size();
    if (head.size == 0) {
        head.reason = Tr("the file is empty");
        return head;
    }
    head.kind = KindOfHead(file);
    if (head.kind == FileKind::kNeither)
        head.reason = Tr("neither a fixture file (.ksfix) nor a fixture in JSON");
    else if (head.size > kMaxBytes)
        head.reason = TooLargeReason();
    return head;
}

QString NotJsonReason(std::size_t endedAt, bool atTheEnd)
{
    return (atTheEnd ? Tr("not valid JSON (cut short at byte %1)") : Tr("not valid JSON (unreadable at byte %1)"))
        .arg(endedAt);
}

QString TooDenseReason()
{
    return Tr("JSON, but not a fixture definition (its values lie more densely than a fixture's)");
}

QString NotAFixtureReason()
{
    return Tr("JSON, but not a fixture definition");
}

QString DamagedReason()
{
    return Tr("the fixture data is damaged or cut short");
}

QString NoMemoryReason()
{
    return Tr("there is not enough memory to read it");
}

QString TooLargeReason()
{
    return Tr("larger than a fixture file may be (%1 MiB)").arg(kMaxBytes >> 20);
}

bool IsCefFile(QString const& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("cef"), Qt::CaseInsensitive) == 0;
}

QString UnreadableMessage(QString const& path, QString const& reason)
{
    const QString clean = QDir::cleanPath(path);
    if (IsCefFile(path))
        return Tr("CEF files do not open in the workspace; administrators convert them with "
                  "Fixtures > Upload Cef: %1")
            .arg(clean);
    return Tr("Unable to read fixture file: %1: %2").arg(clean, reason);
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
