/*
 * Runs the filter tool built at KS_FILTER_TOOL as a separate process on a temporary folder, then
 * checks the cache file it writes and the exit codes it returns. WriteAmberFilter puts one filter
 * file into the folder. Each test then passes the folder and a cache path to RunTool and reads the
 * cache back as bytes.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Waits up to 30 seconds. A crash or kill gives -1, so it cannot be taken for the 0, 1 or 2 the
// tests expect.
int RunTool(QStringList const& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(KS_FILTER_TOOL), arguments);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// One filter file, "amber.cef", of one amber filter.
void WriteAmberFilter(QTemporaryDir const& dir)
{
    QFile filter(dir.filePath(QStringLiteral("amber.cef")));
    ASSERT_TRUE(filter.open(QIODevice::WriteOnly));
    filter.write(
        R"(<Filters><Filter Identifier="{01020304-0506-0708-090a-0b0c0d0e0f10}" Brand="Lee"><Color>ffbf00</Color></Filter></Filters>)");
}

TEST(FilterToolTest, WritesTheCacheFromAFolderOfFilterFiles)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAmberFilter(dir));
    QString const cache = dir.filePath(QStringLiteral("KSColourMap.bin"));

    ASSERT_EQ(RunTool({dir.path(), cache}), 0);
    QFile written(cache);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The whole cache is compared byte for byte in hex. The 16 bytes after the first four are the
    // filter's Identifier bytes, in the order they are written in the GUID.
    EXPECT_EQ(written.readAll().toHex(),
              QByteArray("00000001"
                         "0102030405060708090a0b0c0d0e0f10"
                         "0000000e"
                         "0023006600660062006600300030"));
}

// A deeply nested filter file is passed over; the others still make the cache.
TEST(FilterToolTest, DeepFilterFileIsPassedOver)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAmberFilter(dir));
    QFile deep(dir.filePath(QStringLiteral("deep.cef")));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.write("<Filters><Filter Identifier=\"{01020304-0506-0708-090a-0b0c0d0e0f11}\" Brand=\"Lee\"><Color>");
    // 25000 nested elements inside Color make this file far deeper than the amber one.
    deep.write(QByteArray("<a>").repeated(25000) + QByteArray("</a>").repeated(25000));
    deep.write("</Color></Filter></Filters>");
    deep.close();
    QString const cache = dir.filePath(QStringLiteral("KSColourMap.bin"));

    ASSERT_EQ(RunTool({dir.path(), cache}), 0);
    QFile written(cache);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the first 20 bytes are checked. They must match the amber-only cache, whose identifier
    // ends in 10, not the deep file's 11.
    EXPECT_EQ(written.readAll().left(20).toHex(), QByteArray("00000001"
                                                             "0102030405060708090a0b0c0d0e0f10"));
}

TEST(FilterToolTest, ReportsWhatItCannotDo)
{
    QTemporaryDir dir;
    // No arguments must give exit code 2. A missing source folder, or a cache path inside a
    // missing folder, must give 1.
    EXPECT_EQ(RunTool({}), 2);
    EXPECT_EQ(RunTool({dir.filePath(QStringLiteral("no such folder"))}), 1);
    EXPECT_EQ(RunTool({dir.path(), dir.filePath(QStringLiteral("no/such/folder/cache.bin"))}), 1);
}

} // namespace
