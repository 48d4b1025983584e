/*
 * Turns a fixture class into the bytes of a .ksfix file or a JSON text, refuses bytes above
 * kMaxBytes so that every written file opens again, and hands the rest to sys::ReplaceFile, whose
 * errno becomes the reason shown.
 */
#include "source/FixtureFileWrite.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "sys/ReplaceFile.h"

#include <QFile>

#include <cerrno>
#include <string>
#include <vector>

namespace fixture_file {

bool Write(lxe::FixtureClass const& fixtureClass, QString const& path, FileKind kind, QString& reason)
{
    std::string bytes;
    if (kind == FileKind::kBinary) {
        const std::vector<unsigned char> record = fixtureClass.AsKSFIX();
        bytes.assign(record.begin(), record.end());
    } else {
        fixtureClass.JsonText(bytes);
    }
    if (qint64(bytes.size()) > kMaxBytes) {
        reason = TooLargeReason();
        return false;
    }
    // The file is replaced through a new file beside it: errno says why that failed.
    errno = 0;
    // Empty bytes are never handed to ReplaceFile; they fall through to the reason with errno
    // still 0.
    if (!bytes.empty() && sys::ReplaceFile(QFile::encodeName(path).toStdString(), bytes))
        return true;
    reason = UnwritableReason(path, errno);
    return false;
}

} // namespace fixture_file
