// Why a fixture file could not be written: the kernel's own folders are
// named as such, any other failure by the error the write left.

#include "source/FixtureFileReason.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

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
