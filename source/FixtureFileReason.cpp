#include "source/FixtureFileReason.h"

#include "sys/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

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

} // namespace fixture_file
