// What a file's head and size make of it, and why a fixture file could not be
// written: the kernel's own folders are named as such, any other failure by
// the error the write left.

#include "source/FixtureFileReason.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Judged by the first bytes and the size alone: the stream's version word
// (any version) or "{" after blanks; blanks beyond what is looked at are left
// to the JSON reader. A file of either kind larger than a fixture file may be
// is refused by its size, one of neither kind by its first bytes.
TEST(FixtureFileReasonTest, TheHeadAndTheSizeTellTheKindOrTheRefusal)
{
    using fixture_file::FileKind;
    QTemporaryDir folder;
    const QString neither = QStringLiteral("neither a fixture file (.ksfix) nor a fixture in JSON");
    const QString tooLarge = QStringLiteral("larger than a fixture file may be (64 MiB)");
    struct Case {
        const char* name;
        QByteArray bytes;
        // The file grows to this size, the rest of it a hole; 0 leaves it as written.
        qint64 size;
        FileKind kind;
        QString reason;
    };
    const Case kCases[] = {
        {"stream version 9", QByteArray("\xAA\xAA\x09\x55\x03\x00", 6), 0, FileKind::kBinary, QString()},
        {"stream version 5", QByteArray("\xAA\xAA\x05\x55", 4), 0, FileKind::kBinary, QString()},
        {"three bytes of a version word", QByteArray("\xAA\xAA\x09", 3), 0, FileKind::kNeither, neither},
        {"almost a version word", QByteArray("\xAA\xAB\x09\x55", 4), 0, FileKind::kNeither, neither},
        {"JSON after blanks", " \r\n\t{\"Id\": 1}", 0, FileKind::kJson, QString()},
        {"a JSON array", "[{}]", 0, FileKind::kNeither, neither},
        {"only a few blanks", "  \n", 0, FileKind::kNeither, neither},
        {"blanks past the look", QByteArray(64 * 1024, ' ') + "{}", 0, FileKind::kJson, QString()},
        {"other bytes", QByteArray("\x13\x99garbage", 9), 0, FileKind::kNeither, neither},
        {"empty", QByteArray(), 0, FileKind::kNeither, QStringLiteral("the file is empty")},
        {"JSON at the bound", "{", fixture_file::kMaxBytes, FileKind::kJson, QString()},
        {"JSON above the bound", "{", fixture_file::kMaxBytes + 1, FileKind::kJson, tooLarge},
        {"a version word above the bound", QByteArray("\xAA\xAA\x09\x55", 4), qint64(1) << 32,
         FileKind::kBinary, tooLarge},
        {"other bytes above the bound", "PK", qint64(1) << 32, FileKind::kNeither, neither},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("file"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        if (c.size > 0)
            ASSERT_TRUE(file.resize(c.size));
        file.close();
        const fixture_file::Head head = fixture_file::Judge(path);
        EXPECT_EQ(head.kind, c.kind);
        EXPECT_EQ(head.reason.toStdString(), c.reason.toStdString());
    }
    EXPECT_EQ(fixture_file::Judge(folder.path()).reason.toStdString(), "it is a folder");
    EXPECT_EQ(fixture_file::Judge(folder.filePath(QStringLiteral("missing"))).reason.toStdString(),
              "the file does not exist");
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
