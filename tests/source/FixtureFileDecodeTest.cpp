// A fixture file read whole once and decoded from that read: a refusal's
// reason comes from it, and what the read holds at its peak stays a small
// multiple of the file.

#include "source/FixtureFileDecode.h"
#include "source/FixtureFileLoader.h"

#include "Support/AllocationCount.h"
#include "Support/ManyModesFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr qint64 kMiB = 1 << 20;

void Write(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A JSON text of about that many bytes whose values lie as densely as values can.
QByteArray Zeros(qint64 bytes)
{
    QByteArray text = "{\"a\": [";
    text.reserve(int(bytes + 8));
    while (text.size() < bytes)
        text += "0,";
    return text + "0]}";
}

// The file is gone once its last piece is read: a reason found by reading it
// again would say so, or say nothing. Pieces are read in order, each once.
TEST(FixtureFileDecodeTest, ARefusalsReasonComesFromItsOneRead)
{
    using fixture_file::FileKind;
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        FileKind kind;
        QString reason;
    };
    const Case kCases[] = {
        {"cut short", "{\"name\": ", FileKind::kJson, QStringLiteral("not valid JSON (cut short at byte 9)")},
        {"unreadable", "{\"a\": 1 \"b\": 2}", FileKind::kJson,
         QStringLiteral("not valid JSON (unreadable at byte 8)")},
        {"no fixture", "{\"colour\": \"red\"}", FileKind::kJson, fixture_file::NotAFixtureReason()},
        {"denser than a fixture", Zeros(8 * kMiB), FileKind::kJson, fixture_file::TooDenseReason()},
        {"damaged", QByteArray("\xAA\xAA\x09\x55\x03\x00\x00\x00", 8), FileKind::kBinary,
         fixture_file::DamagedReason()},
        {"a fixture", QByteArray::fromStdString(ks::test::ManyModesJson(20)), FileKind::kJson, QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        Write(path, c.bytes);
        ASSERT_EQ(fixture_file::Judge(path).kind, c.kind);
        std::vector<std::uint64_t> done;
        const fixture_file::Decoded decoded =
            fixture_file::ReadAndDecode(path, c.kind, [&](std::uint64_t read, std::uint64_t size) {
                done.push_back(read);
                if (read == size)
                    QFile::remove(path);
                return true;
            });
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(decoded.reason.toStdString(), c.reason.toStdString());
        EXPECT_EQ(decoded.fixtureClass.IsValid(), c.reason.isEmpty());
        ASSERT_FALSE(done.empty());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        EXPECT_EQ(std::adjacent_find(done.begin(), done.end()), done.end());
        EXPECT_EQ(done.back(), std::uint64_t(c.bytes.size()));
    }
}

// A file judged by its head and size that grows past the bound before its
// read, or while it is read, is refused by the read itself: no more than the
// bound and a piece is read of it, and nothing is decoded.
TEST(FixtureFileDecodeTest, AFileThatGrowsPastTheBoundAfterItsCheckIsRefusedByItsRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("growing.ksfix"));
    // The rest of it a hole: as large, and no disk taken.
    const qint64 grown = 2 * fixture_file::kMaxBytes;
    struct Case {
        const char* name;
        bool whileRead;
    };
    const Case kCases[] = {{"grown before its read", false}, {"grown while it is read", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write(path, QByteArray::fromStdString(ks::test::ManyModesJson(20)));
        const fixture_file::Head head = fixture_file::Judge(path);
        ASSERT_EQ(head.kind, fixture_file::FileKind::kJson);
        ASSERT_TRUE(head.reason.isEmpty());
        if (!c.whileRead) {
            ASSERT_TRUE(QFile::resize(path, grown));
        }
        std::uint64_t mostRead = 0;
        const fixture_file::Decoded decoded =
            fixture_file::ReadAndDecode(path, head.kind, [&](std::uint64_t read, std::uint64_t) {
                if (c.whileRead && mostRead == 0)
                    EXPECT_TRUE(QFile::resize(path, grown));
                mostRead = std::max(mostRead, read);
                return true;
            });
        EXPECT_FALSE(decoded.fixtureClass.IsValid());
        EXPECT_FALSE(decoded.reason.isEmpty());
        EXPECT_LE(mostRead, std::uint64_t(fixture_file::kMaxBytes));
    }
}

// The most a file's read, decoding and editable copy hold at once: a fixture
// of thousands of modes as the program writes it, and a JSON text of the
// densest values, refused before its tree grows.
TEST(FixtureFileDecodeTest, ThePeakIsASmallMultipleOfTheFile)
{
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "no allocation hooks in this build";
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool fixture;
        // The peak's bound, in times the file's size.
        double times;
    };
    const Case kCases[] = {
        {"2,000 modes", QByteArray::fromStdString(ks::test::ManyModesJson(2000)), true, 8},
        {"zeros", Zeros(16 * kMiB), false, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("file.json"));
        Write(path, c.bytes);
        FixtureFileLoader::Read read;
        read.path = path;
        long long peak = 0;
        {
            const ks::test::AllocationCount allocations;
            FixtureFileLoader::ReadNow(read);
            peak = allocations.PeakBytes();
        }
        EXPECT_EQ(read.made.fixtureClass.IsValid(), c.fixture) << read.reason.toStdString();
        const double times = double(peak) / double(c.bytes.size());
        std::printf("%s: %lld bytes, peak %lld bytes held (%.1f times)\n", c.name, qint64(c.bytes.size()), peak,
                    times);
        EXPECT_LT(times, c.times);
    }
}

} // namespace
