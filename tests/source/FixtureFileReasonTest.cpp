// What a file's head makes of it, and why a fixture file could not be
// written: the kernel's own folders are named as such, any other failure by
// the error the write left.

#include "source/FixtureFileReason.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Judged by the first bytes alone: the stream's version word (any version)
// or "{" after blanks; blanks beyond what is looked at are left to the
// JSON reader.
TEST(FixtureFileReasonTest, TheHeadTellsTheKind)
{
    using fixture_file::FileKind;
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        FileKind kind;
    };
    const Case kCases[] = {
        {"stream version 9", QByteArray("\xAA\xAA\x09\x55\x03\x00", 6), FileKind::kBinary},
        {"stream version 5", QByteArray("\xAA\xAA\x05\x55", 4), FileKind::kBinary},
        {"three bytes of a version word", QByteArray("\xAA\xAA\x09", 3), FileKind::kNeither},
        {"almost a version word", QByteArray("\xAA\xAB\x09\x55", 4), FileKind::kNeither},
        {"JSON after blanks", " \r\n\t{\"Id\": 1}", FileKind::kJson},
        {"a JSON array", "[{}]", FileKind::kNeither},
        {"only a few blanks", "  \n", FileKind::kNeither},
        {"blanks past the look", QByteArray(64 * 1024, ' ') + "{}", FileKind::kJson},
        {"other bytes", QByteArray("\x13\x99garbage", 9), FileKind::kNeither},
        {"empty", QByteArray(), FileKind::kNeither},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("file"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        EXPECT_EQ(fixture_file::KindOf(path), c.kind);
    }
    EXPECT_EQ(fixture_file::KindOf(folder.path()), FileKind::kNeither);
    EXPECT_EQ(fixture_file::KindOf(folder.filePath(QStringLiteral("missing"))), FileKind::kNeither);
}

TEST(FixtureFileReasonTest, AFailedWriteIsNamedByItsFolderOrItsError)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QString path;
        int error;
        const char* reason;
    };
    const Case kCases[] = {
        {"proc", QStringLiteral("/proc/Spot.ksfix"), ENOENT,
         "its folder belongs to the kernel's proc file system, which takes no files"},
        {"sysfs", QStringLiteral("/sys/Spot.ksfix"), EACCES,
         "its folder belongs to the kernel's sysfs file system, which takes no files"},
        {"a full disk", folder.path() + QStringLiteral("/Spot.ksfix"), ENOSPC, "No space left on device"},
        {"a folder that is not there", folder.path() + QStringLiteral("/gone/Spot.ksfix"), ENOENT,
         "No such file or directory"},
        {"nothing written", folder.path() + QStringLiteral("/Spot.ksfix"), 0, "the fixture could not be encoded"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture_file::UnwritableReason(c.path, c.error).toStdString(), c.reason);
    }
}

} // namespace
