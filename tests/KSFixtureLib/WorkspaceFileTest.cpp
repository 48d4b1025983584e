#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "KSFixtureLib/ClassFacts.h"
#include "StoreTestUtil.h"
#include "Support/FifoWatchdog.h"
#include "Support/FileKinds.h"
#include "Support/FileSizeLimit.h"
#include "WorkspaceTestUtil.h"
#include "sys/ReplaceFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>

namespace {

using namespace store_test;
using namespace workspace_test;

constexpr char kGuidA[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
constexpr char kGuidB[] = "{11111111-2222-3333-4444-555555555555}";
constexpr char kGuidC[] = "{22222222-3333-4444-5555-666666666666}";

std::vector<std::string> NamesOf(lxe::MemBasedFixtureStore& store)
{
    std::vector<std::string> names;
    for (IFixtureClass* fixtureClass : store.GetClasses())
        names.push_back(lxe::LightNameOf(fixtureClass).utf8StdString());
    return names;
}

// The record the encoder writes for the class.
std::string EncodedText(IFixtureClass* fixtureClass)
{
    return dynamic_cast<lxe::FixtureClass*>(fixtureClass)->AsEncryptedHex().utf8StdString();
}

// The backups beside the workspace file.
QStringList Backups(QTemporaryDir const& dir)
{
    return QDir(dir.path()).entryList({"Workspace.db.*.bak"}, QDir::Files);
}

// A child of this program that saves a workspace and holds its save.
constexpr char kSaveChildVariable[] = "KS_WORKSPACE_SAVE_CHILD";

bool WaitForFile(QString const& path)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(path)) {
        if (waited.elapsed() > 120000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The new files that saves of the workspace left, or still write, beside it.
QStringList NewFiles(QString const& folder)
{
    return QDir(folder).entryList({"Workspace.db.velmora-saving-*"},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

class WorkspaceFileTest : public ::testing::Test {
protected:
    QTemporaryDir mDir;
    QString mPath = mDir.filePath("Workspace.db");
    std::string mTextA = Encipher(ClassJson(kGuidA, "Spot", "Acme"));
    std::string mTextB = Encipher(ClassJson(kGuidB, "Wash", "Brite"));
};

TEST_F(WorkspaceFileTest, ReadsAFileMadeByHand)
{
    ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA, mTextB})));
    lxe::MemBasedFixtureStore store;
    EXPECT_TRUE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Spot", "Wash"}));
    EXPECT_EQ(store.GetFixturesClassIds(),
              (std::vector<sys::ClassId>{sys::ClassId(kGuidA), sys::ClassId(kGuidB)}));
    EXPECT_EQ(lxe::ManufacturerOf(store.GetClasses()[1]), CAF::String("Brite"));
    EXPECT_FALSE(store.GetReadReport().IsLossy());
    EXPECT_TRUE(Backups(mDir).isEmpty());
}

TEST_F(WorkspaceFileTest, WritesTheLayoutByteForByte)
{
    lxe::MemBasedFixtureStore store;
    const auto first = MakeClass("One", "Acme", {4}, sys::ClassId(kGuidA));
    const auto second = MakeClass("Two", "Acme", {8, 16}, sys::ClassId(kGuidB));
    const auto third = MakeClass("Three", "Brite", {1}, sys::ClassId(kGuidC));
    for (auto const& fixtureClass : {first, second, third})
        store.Add(fixtureClass.Get());
    ASSERT_TRUE(store.Write(Caf(mPath)));

    const std::vector<std::string> texts = {first->AsEncryptedHex().utf8StdString(),
                                            second->AsEncryptedHex().utf8StdString(),
                                            third->AsEncryptedHex().utf8StdString()};
    const std::string bytes = ReadBytes(mPath);
    EXPECT_EQ(bytes, File(1, texts));
    EXPECT_EQ(bytes.size(), 8 + 12 + texts[0].size() + texts[1].size() + texts[2].size());
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x03\0\0\0", 8));

    lxe::MemBasedFixtureStore back;
    ASSERT_TRUE(back.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(back), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(Ids(back.GetIndex()), (std::vector<std::uint64_t>{0, 1, 1, 2}));
    EXPECT_EQ(back.GetFixturesClassIds(), store.GetFixturesClassIds());
}

TEST_F(WorkspaceFileTest, EmptyWorkspaceAndMissingFile)
{
    lxe::MemBasedFixtureStore store;
    const auto kept = MakeClass("Kept", "Acme", {1});
    store.Add(kept.Get());
    EXPECT_FALSE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Kept"}));

    ASSERT_TRUE(WriteBytes(mPath, File(1, {})));
    EXPECT_TRUE(store.Read(Caf(mPath)));
    EXPECT_TRUE(store.GetClasses().GetCount() == 0);
    EXPECT_FALSE(store.GetReadReport().IsLossy());
    EXPECT_TRUE(Backups(mDir).isEmpty());
}

// Each damaged file is read without a crash, keeps what is good, is copied
// to a backup before anything can overwrite it, and its loss is reported.
TEST_F(WorkspaceFileTest, DamagedFilesKeepTheGoodRecordsAndAreBackedUp)
{
    const std::string good = File(1, {mTextA, mTextB});
    const std::string head = Le32(1) + Le32(2) + Record(mTextA);
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        std::vector<std::string> kept;
        std::uint32_t refused;
        bool truncated;
    };
    const Case kCases[] = {
        {"truncated in the version", good.substr(0, 3), false, {"Before"}, 0, true},
        {"truncated in the count", good.substr(0, 6), true, {}, 0, true},
        {"truncated in a length", head + Le32(40).substr(0, 2), true, {"Spot"}, 0, true},
        {"truncated in a record", good.substr(0, good.size() - 5), true, {"Spot"}, 0, true},
        {"length 0xFFFFFFFF", head + Le32(0xFFFFFFFF) + mTextB, true, {"Spot"}, 0, true},
        {"count beyond the records",
         Le32(1) + Le32(0xFFFFFFFF) + Record(mTextA) + Record(mTextB),
         true,
         {"Spot", "Wash"},
         0,
         true},
        {"non-hex record", File(1, {"zz" + mTextA, mTextB}), true, {"Wash"}, 1, false},
        {"odd hex digits", File(1, {mTextA.substr(1), mTextB}), true, {"Wash"}, 1, false},
        {"hex that deciphers to non-JSON",
         File(1, {"00112233445566778899aabbccddeeff", mTextB}),
         true,
         {"Wash"},
         1,
         false},
        {"JSON without a class", File(1, {mTextA, Encipher(R"({"Name": "x"})")}), true, {"Spot"}, 1, false},
        {"empty record", File(1, {"", mTextB}), true, {"Wash"}, 1, false},
        {"version 2", File(2, {mTextA, mTextB}), false, {"Before"}, 0, false},
        {"version 0", File(0, {}), false, {"Before"}, 0, false},
        {"bytes after the last record", good + "junk", true, {"Spot", "Wash"}, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Workspace.db");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        lxe::MemBasedFixtureStore store;
        const auto before = MakeClass("Before", "Acme", {1});
        store.Add(before.Get());

        EXPECT_EQ(store.Read(Caf(path)), c.read);
        EXPECT_EQ(NamesOf(store), c.kept);
        lxe::WorkspaceReadReport const& report = store.GetReadReport();
        EXPECT_TRUE(report.IsLossy());
        EXPECT_EQ(report.mRefusedRecords, c.refused);
        EXPECT_EQ(report.mTruncated, c.truncated);
        const QStringList backups = Backups(dir);
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(ReadBytes(dir.filePath(backups[0])), c.bytes);
        EXPECT_EQ(report.mBackupPath, dir.filePath(backups[0]).toStdString());
        EXPECT_NE(report.Describe("W").find(report.mBackupPath), std::string::npos);
    }
}

// A read stopped part way (the window closed while it ran) reports nothing
// and copies nothing aside, whatever the rest of the file would have shown.
TEST_F(WorkspaceFileTest, AReadStoppedPartWayReportsAndCopiesNothing)
{
    ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA, mTextB, mTextA}) + "junk"));
    std::atomic<bool> stop{false};
    int read = 0;
    const lxe::WorkspaceFileRead outcome = lxe::MemBasedFixtureStore::ReadFile(
        mPath,
        [&](COMPtr<lxe::FixtureClass>, lxe::StoredRecord const&) {
            ++read;
            stop = true;
        },
        {},
        &stop);
    EXPECT_EQ(read, 1);
    EXPECT_FALSE(outcome.mTaken);
    EXPECT_FALSE(outcome.mReport.IsLossy());
    EXPECT_FALSE(outcome.mCopyPending);
    EXPECT_TRUE(Backups(mDir).isEmpty());
}

TEST_F(WorkspaceFileTest, TextEndsAtAZeroByte)
{
    ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA + std::string("\0zz", 3)})));
    lxe::MemBasedFixtureStore store;
    EXPECT_TRUE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Spot"}));
}

TEST_F(WorkspaceFileTest, SavingAfterALossyReadKeepsTheBackup)
{
    const std::string damaged = File(1, {"zz", mTextB});
    ASSERT_TRUE(WriteBytes(mPath, damaged));
    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath)));
    ASSERT_TRUE(store.Write(Caf(mPath)));
    lxe::MemBasedFixtureStore back;
    ASSERT_TRUE(back.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(back), (std::vector<std::string>{"Wash"}));
    EXPECT_FALSE(back.GetReadReport().IsLossy());
    const QStringList backups = Backups(mDir);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(ReadBytes(mDir.filePath(backups[0])), damaged);
}

TEST_F(WorkspaceFileTest, ASecondLossyReadMakesAnotherBackup)
{
    ASSERT_TRUE(WriteBytes(mPath, File(2, {})));
    lxe::MemBasedFixtureStore store;
    EXPECT_FALSE(store.Read(Caf(mPath)));
    EXPECT_FALSE(store.Read(Caf(mPath)));
    EXPECT_EQ(Backups(mDir).size(), 2);
}

TEST_F(WorkspaceFileTest, FailedSaveKeepsTheOldFile)
{
    const std::string old = File(1, {mTextA});
    lxe::MemBasedFixtureStore store;
    const auto big = MakeClass("Big", "Acme", {1, 2, 3, 4, 5, 6, 7, 8});
    store.Add(big.Get());
    {
        ASSERT_TRUE(WriteBytes(mPath, old));
        ks::test::FileSizeLimit limit(old.size());
        EXPECT_FALSE(store.Write(Caf(mPath)));
    }
    EXPECT_EQ(ReadBytes(mPath), old);
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"Workspace.db"});
}

TEST_F(WorkspaceFileTest, SaveIntoAReadOnlyFolderKeepsTheOldFile)
{
    const std::string old = File(1, {mTextA});
    ASSERT_TRUE(WriteBytes(mPath, old));
    QFile::setPermissions(mDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFile probe(mDir.filePath("probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(mDir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    lxe::MemBasedFixtureStore store;
    const auto other = MakeClass("Other", "Acme", {1});
    store.Add(other.Get());
    EXPECT_FALSE(store.Write(Caf(mPath)));
    QFile::setPermissions(mDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadBytes(mPath), old);
}

// A damaged file that could not be copied is not overwritten until it is.
TEST_F(WorkspaceFileTest, DamagedFileIsNotOverwrittenWithoutABackup)
{
    const std::string damaged = File(1, {mTextA, "zz"});
    ASSERT_TRUE(WriteBytes(mPath, damaged));
    lxe::MemBasedFixtureStore store;
    {
        ks::test::FileSizeLimit limit(16);
        ASSERT_TRUE(store.Read(Caf(mPath)));
        EXPECT_TRUE(store.GetReadReport().mBackupPath.empty());
        EXPECT_FALSE(store.Write(Caf(mPath)));
    }
    EXPECT_EQ(ReadBytes(mPath), damaged);
    EXPECT_TRUE(Backups(mDir).isEmpty());

    ASSERT_TRUE(store.Write(Caf(mPath)));
    const QStringList backups = Backups(mDir);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(ReadBytes(mDir.filePath(backups[0])), damaged);
    // The record read is kept as it stands.
    EXPECT_EQ(ReadBytes(mPath), File(1, {mTextA}));
}

// The texts made by hand are not what the encoder writes for their classes:
// a record taken from the file shows as its own bytes. It is taken only while
// the file still holds it as it was read or written.
TEST_F(WorkspaceFileTest, ASaveTakesTheRecordsTheFileStillHolds)
{
    const auto added = MakeClass("Added", "Acme", {4});
    {
        ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA, mTextB})));
        lxe::MemBasedFixtureStore store;
        ASSERT_TRUE(store.Read(Caf(mPath)));
        EXPECT_NE(EncodedText(store.GetClasses()[0]), mTextA);
        store.Add(added.Get());
        const std::string saved = File(1, {mTextA, mTextB, EncodedText(added.Get())});
        ASSERT_TRUE(store.Write(Caf(mPath)));
        EXPECT_EQ(ReadBytes(mPath), saved);
        // Again from the file the first save wrote, and into another one.
        const QString other = mDir.filePath("Other.db");
        ASSERT_TRUE(store.Write(Caf(other)));
        EXPECT_EQ(ReadBytes(other), saved);
    }

    struct Case {
        char const* name;
        // Changes the file between the read and the save; true where the
        // second record still stands as it was.
        std::function<bool(QString const&)> change;
    };
    const Case kCases[] = {
        {"first record changed in place",
         [](QString const& path) {
             QFile file(path);
             file.open(QIODevice::ReadWrite);
             file.seek(12);
             file.write("zz");
             return true;
         }},
        {"replaced by a file of the same size",
         [this](QString const& path) {
             const QString fresh = mDir.filePath("fresh");
             WriteBytes(fresh, File(1, {mTextB, mTextA}));
             QFile::remove(path);
             QFile::rename(fresh, path);
             return false;
         }},
        {"removed", [](QString const& path) { return QFile::remove(path) && false; }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA, mTextB})));
        lxe::MemBasedFixtureStore store;
        ASSERT_TRUE(store.Read(Caf(mPath)));
        const bool secondStands = c.change(mPath);
        ASSERT_TRUE(store.Write(Caf(mPath)));
        const std::string second = secondStands ? mTextB : EncodedText(store.GetClasses()[1]);
        EXPECT_EQ(ReadBytes(mPath), File(1, {EncodedText(store.GetClasses()[0]), second}));
    }
}

// A save that fails while it copies records from the file (the disk full)
// leaves the file whole and the records where they were: the next save
// still takes them from there.
TEST_F(WorkspaceFileTest, AFailedSaveKeepsTheFileAndItsRecords)
{
    const std::string old = File(1, {mTextA, mTextB});
    const auto added = MakeClass("Added", "Acme", {1, 2, 3, 4});
    for (char const* target : {"Workspace.db", "Other.db"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(WriteBytes(mPath, old));
        lxe::MemBasedFixtureStore store;
        ASSERT_TRUE(store.Read(Caf(mPath)));
        store.Add(added.Get());
        {
            // Room for the kept records, not for the one encoded after them.
            ks::test::FileSizeLimit limit(old.size());
            EXPECT_FALSE(store.Write(Caf(mDir.filePath(target))));
        }
        EXPECT_EQ(ReadBytes(mPath), old);
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"Workspace.db"});
        ASSERT_TRUE(store.Write(Caf(mPath)));
        EXPECT_EQ(ReadBytes(mPath), File(1, {mTextA, mTextB, EncodedText(added.Get())}));
    }
}

// The file goes and comes record by record: the writer hands the header and
// then each record's length and text, the reader tells its progress after
// each record.
TEST_F(WorkspaceFileTest, ReadsAndWritesRecordByRecord)
{
    utl::InterfaceArray<IFixtureClass> classes(4, 0, 4, true, true);
    const auto first = MakeClass("One", "Acme", {4});
    const auto second = MakeClass("Two", "Acme", {8, 16});
    classes.Add(first.Get());
    classes.Add(second.Get());
    std::vector<std::string> pieces;
    ASSERT_TRUE(lxe::WorkspaceFile::Encode(classes, [&pieces](char const* bytes, std::size_t count) {
        pieces.emplace_back(bytes, count);
        return true;
    }));
    const std::string textOne = first->AsEncryptedHex().utf8StdString();
    const std::string textTwo = second->AsEncryptedHex().utf8StdString();
    EXPECT_EQ(pieces,
              (std::vector<std::string>{
                  Le32(1) + Le32(2), Le32(textOne.size()), textOne, Le32(textTwo.size()), textTwo}));

    int calls = 0;
    EXPECT_FALSE(lxe::WorkspaceFile::Encode(classes, [&calls](char const*, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    ASSERT_TRUE(WriteBytes(mPath, File(1, {textOne, "zz", textTwo})));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath), [&progress](std::uint32_t done, std::uint32_t declared) {
        progress.emplace_back(done, declared);
    }));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

// Where the file replaced is proven unchanged, its kept records go across in
// runs, one copy for each run of records that follow each other there as
// they do in the new file, and none is read back; else each is read back and
// checked. Either way the new file is the same, record by record.
TEST_F(WorkspaceFileTest, KeptRecordsAreCopiedInRunsWhereTheFileIsProven)
{
    const std::string old = File(1, {mTextA, mTextB, Encipher(ClassJson(kGuidC, "Beam", "Acme"))});
    const lxe::WorkspaceFileContent read = lxe::WorkspaceFile::Decode(old.data(), old.size());
    ASSERT_EQ(read.mClasses.size(), 3u);
    const auto added = MakeClass("Added", "Acme", {4});
    struct Case {
        char const* name;
        std::vector<int> order; // positions in the file read; -1 for the class added
        bool proven;
        int copies;
        int reads;
    };
    const Case kCases[] = {
        {"one added between, proven", {0, 1, -1, 2}, true, 2, 0},
        {"one added between, not proven", {0, 1, -1, 2}, false, 0, 3},
        {"the last moved first, proven", {2, 0, 1}, true, 2, 0},
        {"nothing changed, proven", {0, 1, 2}, true, 1, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::InterfaceArray<IFixtureClass> classes(4, 0, 4, true, true);
        std::vector<lxe::StoredRecord const*> stored;
        std::vector<std::string> texts;
        for (int position : c.order) {
            classes.Add(position < 0 ? static_cast<IFixtureClass*>(added.Get())
                                     : read.mClasses[std::size_t(position)].Get());
            stored.push_back(position < 0 ? nullptr : &read.mRecords[std::size_t(position)]);
            texts.push_back(position < 0 ? EncodedText(added.Get())
                                         : old.substr(read.mRecords[std::size_t(position)].mOffset,
                                                      read.mRecords[std::size_t(position)].mLength));
        }
        std::string file;
        int copies = 0;
        int reads = 0;
        lxe::WorkspaceFile::KeptSource kept;
        kept.read = [&](std::uint64_t offset, char* bytes, std::size_t count) {
            ++reads;
            old.copy(bytes, count, offset);
            return true;
        };
        if (c.proven)
            kept.copy = [&](std::uint64_t offset, std::uint64_t count) {
                ++copies;
                file += old.substr(offset, count);
                return true;
            };
        const auto sink = [&file](char const* bytes, std::size_t count) {
            file.append(bytes, count);
            return true;
        };
        std::vector<lxe::StoredRecord> written;
        ASSERT_TRUE(lxe::WorkspaceFile::Encode(classes, stored, kept, sink, written));
        EXPECT_EQ(file, File(1, texts));
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(reads, c.reads);
        // Where the new file holds each record, for the save after.
        ASSERT_EQ(written.size(), texts.size());
        for (std::size_t index = 0; index < texts.size(); ++index)
            EXPECT_EQ(file.substr(written[index].mOffset, written[index].mLength), texts[index]);
    }
}

// A class that a save makes on its writing thread, while something else
// happens meanwhile; it notes the class the store gives back.
class MakerMeanwhile : public lxe::ClassMaker {
public:
    MakerMeanwhile(COMPtr<lxe::FixtureClass> made, std::function<void()> meanwhile, IFixtureClass*& kept)
        : mMade(std::move(made)), mMeanwhile(std::move(meanwhile)), mKept(kept)
    {
    }
    COMPtr<IFixtureClass> Make() override
    {
        mMeanwhile();
        return COMPtr<IFixtureClass>(mMade.Get());
    }
    void Keep(IFixtureClass* made) override { mKept = made; }

private:
    COMPtr<lxe::FixtureClass> mMade;
    std::function<void()> mMeanwhile;
    IFixtureClass*& mKept;
};

// Another program rewrites the workspace file in place, to the same size,
// after the save proved it unchanged and before it copies the kept records
// from it: the copies took that program's bytes, which the save finds once
// they are copied; it writes every record from its class instead.
TEST_F(WorkspaceFileTest, AFileRewrittenInPlaceDuringASaveGivesNoneOfItsBytes)
{
    ASSERT_TRUE(WriteBytes(mPath, File(1, {mTextA, mTextB})));
    // Written long ago: the rewrite shows in the file's time.
    {
        QFile file(mPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath)));
    const std::string other = File(1, {mTextB, mTextA});
    const auto rewrite = [this, &other] {
        QFile file(mPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(other.data(), qint64(other.size())), qint64(other.size()));
    };
    const auto added = MakeClass("Added", "Acme", {4});
    IFixtureClass* kept = nullptr;
    lxe::WorkspaceSaveList fixtures;
    fixtures.push_back({COMPtr<IFixtureClass>(), std::make_unique<MakerMeanwhile>(added, rewrite, kept)});
    for (IFixtureClass* fixtureClass : store.GetClasses())
        fixtures.push_back({COMPtr<IFixtureClass>(fixtureClass), nullptr});
    store.StartWrite(Caf(mPath), std::move(fixtures));
    store.WaitForWrite();
    ASSERT_TRUE(store.FinishWrite());
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Added", "Spot", "Wash"}));
    EXPECT_EQ(kept, static_cast<IFixtureClass*>(added.Get()));
    EXPECT_EQ(ReadBytes(mPath),
              File(1, {EncodedText(added.Get()), EncodedText(store.GetClasses()[1]),
                       EncodedText(store.GetClasses()[2])}));
}

// A record the reader takes in a form the file does not allow (upper-case
// digits, or a zero byte and more after it) is written in the file's own
// form by the next save, and decodes to the same class; one in that form is
// copied as it stands, also from a file written since.
TEST_F(WorkspaceFileTest, ARecordInAnotherFormIsSavedInTheFilesOwnForm)
{
    std::string upper = mTextA;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    const std::string trailing = mTextB + std::string("\0ZZ 12", 6);
    ASSERT_TRUE(WriteBytes(mPath, File(1, {upper, trailing})));
    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Spot", "Wash"}));
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(store.Write(Caf(mPath)));
        EXPECT_EQ(ReadBytes(mPath), File(1, {mTextA, mTextB}));
    }
    lxe::MemBasedFixtureStore back;
    ASSERT_TRUE(back.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(back), (std::vector<std::string>{"Spot", "Wash"}));
}

// A source that fails part-way (a file that shrinks while it is read) reads
// as a file that ends there: the records before it stay.
TEST_F(WorkspaceFileTest, FailingSourceReadsAsTruncated)
{
    const std::string bytes = File(1, {mTextA, mTextB});
    const std::size_t failAt = bytes.size() - 10;
    std::size_t position = 0;
    const lxe::WorkspaceFileContent content =
        lxe::WorkspaceFile::Decode(bytes.size(), [&](char* into, std::size_t count) {
            if (position + count > failAt)
                return false;
            std::copy_n(bytes.data() + position, count, into);
            position += count;
            return true;
        });
    EXPECT_TRUE(content.mVersionAccepted);
    ASSERT_EQ(content.mClasses.size(), 1u);
    EXPECT_EQ(lxe::LightNameOf(content.mClasses[0].Get()), CAF::String("Spot"));
    EXPECT_TRUE(content.mReport.mTruncated);
    EXPECT_FALSE(content.mReport.mTrailingBytes);
}

// Only what a save ended half-way leaves is cut short: the file's start, in
// its own form, up to any byte but its last. A whole file, one with bytes
// after it, one of another version or form, or another file is none, nor is
// a file that cannot be read.
TEST_F(WorkspaceFileTest, OnlyTheStartOfAFileInItsOwnFormIsCutShort)
{
    const auto isCutShort = [](std::string const& bytes) {
        std::size_t position = 0;
        return lxe::WorkspaceFile::IsCutShort(bytes.size(), [&](char* into, std::size_t count) {
            std::copy_n(bytes.data() + position, count, into);
            position += count;
            return true;
        });
    };
    const std::string whole = File(1, {mTextA, mTextB});
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_TRUE(isCutShort(whole.substr(0, length))) << length;

    std::string upperCase = File(1, {mTextA, mTextB});
    upperCase[upperCase.find_first_of("abcdef", 12)] = 'A';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"whole", whole},
        {"whole without records", File(1, {})},
        {"a byte after it", whole + '\0'},
        {"a start of another version", File(2, {mTextA}).substr(0, 20)},
        {"a start of another version's first byte", std::string("\x02", 1)},
        {"an upper-case digit before the cut", upperCase.substr(0, upperCase.size() - 1)},
        {"a zero byte in a cut record", File(1, {mTextA}).substr(0, 20) + '\0'},
        {"text", "notes on my moving heads"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(isCutShort(c.bytes)) << c.name;
    EXPECT_FALSE(lxe::WorkspaceFile::IsCutShort(whole.size() - 1, [](char*, std::size_t) { return false; }));
}

// Whatever stands where the workspace file belongs and is no file to read is
// refused at once with its own reason, the store stays as it was, and a save
// names the real reason: the file it would replace is kept, and no folder,
// FIFO or link is replaced by a file.
TEST_F(WorkspaceFileTest, WhatIsNoReadableFileIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        std::function<bool(QString const&)> make;
        const char* readReason;
        const char* writeReason;
        bool keptAsFile;
    };
    const bool rootReadsAll = ::geteuid() == 0;
    const Case cases[] = {
        {"folder", [](QString const& path) { return QDir().mkpath(path); }, "Is a directory", "Is a directory",
         false},
        {"FIFO",
         [](QString const& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "named pipe (FIFO)", "it is a named pipe (FIFO)", false},
        {"socket",
         [](QString const& path) { return ks::test::MakeSocketFile(QFile::encodeName(path).toStdString()); },
         "it is a socket, not a file",
         "it is a socket, not a file",
         false},
        {"link to a missing folder",
         [](QString const& path) { return QFile::link(path + ".gone/Workspace.db", path); },
         "which does not exist", "No such file or directory", false},
        {"unreadable file",
         [this](QString const& path) {
             return WriteBytes(path, File(1, {mTextA})) && QFile::setPermissions(path, QFileDevice::WriteOwner);
         },
         "Permission denied", "Permission denied; the file there is kept", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keptAsFile && rootReadsAll)
            continue;
        QTemporaryDir dir;
        const QString path = dir.filePath("Workspace.db");
        ASSERT_TRUE(c.make(path));
        const QFileInfo before(path);
        lxe::MemBasedFixtureStore store;
        const auto kept = MakeClass("Before", "Acme", {1});
        store.Add(kept.Get());
        {
            ks::test::FifoWatchdog watchdog(QFile::encodeName(path).toStdString());
            EXPECT_FALSE(store.Read(Caf(path)));
            EXPECT_FALSE(watchdog.Fired()) << "the read waited";
        }
        EXPECT_EQ(NamesOf(store), std::vector<std::string>{"Before"});
        lxe::WorkspaceReadReport const& report = store.GetReadReport();
        EXPECT_TRUE(report.mUnreadable);
        const std::string text = report.Describe("W");
        EXPECT_NE(text.find(c.readReason), std::string::npos) << text;
        EXPECT_EQ(text.find("no copy") != std::string::npos, c.keptAsFile) << text;

        EXPECT_FALSE(store.Write(Caf(path)));
        EXPECT_TRUE(store.GetWriteError().startsWith(QString::fromLatin1(c.writeReason)))
            << store.GetWriteError().toStdString();
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"Workspace.db"});
        if (c.keptAsFile) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(ReadBytes(path), File(1, {mTextA}));
        }
    }
}

// A workspace kept on a synced drive through a link: both saves reach the
// file the link leads to, the link stays, and the next read finds the last save.
TEST_F(WorkspaceFileTest, ALinkedWorkspaceIsSavedThroughItsLink)
{
    QTemporaryDir synced;
    const QString target = synced.filePath("Workspace.db");
    ASSERT_TRUE(WriteBytes(target, File(1, {mTextA})));
    ASSERT_TRUE(QFile::link(target, mPath));
    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath)));
    const auto added = MakeClass("Added", "Acme", {1});
    for (int save = 0; save < 2; ++save) {
        if (save == 1)
            store.Add(added.Get());
        ASSERT_TRUE(store.Write(Caf(mPath)));
        EXPECT_EQ(QFileInfo(mPath).symLinkTarget(), target);
    }
    lxe::MemBasedFixtureStore back;
    ASSERT_TRUE(back.Read(Caf(target)));
    EXPECT_EQ(NamesOf(back), (std::vector<std::string>{"Spot", "Added"}));
    EXPECT_EQ(QDir(synced.path()).entryList(QDir::Files), QStringList{"Workspace.db"});
}

// Saves three classes into the workspace file the parent names; once part of
// the file is written it says so, and holds the rest until the parent lets it
// go (or kills it).
TEST(WorkspaceSaveChild, DISABLED_HoldsItsSave)
{
    const QStringList parts = qEnvironmentVariable(kSaveChildVariable).split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 3);
    utl::InterfaceArray<IFixtureClass> classes(4, 0, 4, true, true);
    std::vector<COMPtr<lxe::FixtureClass>> made;
    for (char const* name : {"One", "Two", "Three"}) {
        made.push_back(MakeClass(name, "Acme", {4, 8}));
        classes.Add(made.back().Get());
    }
    bool held = false;
    EXPECT_TRUE(sys::ReplaceFile(parts[0].toStdString(), [&](sys::FileSink const& sink) {
        return lxe::WorkspaceFile::Encode(classes, [&](char const* bytes, std::size_t count) {
            if (!sink(bytes, count))
                return false;
            if (!held) {
                held = true;
                WriteBytes(parts[1], "ready");
                EXPECT_TRUE(WaitForFile(parts[2]));
            }
            return true;
        });
    }));
}

// SIGKILL during a save leaves its half-written new file beside the
// workspace: nothing of the program runs. The next start removes it, and
// keeps the new file of another instance still saving, whose save then goes
// through.
TEST_F(WorkspaceFileTest, AStartRemovesWhatAKilledSaveLeftAndKeepsASaveUnderWay)
{
    const std::string old = File(1, {mTextA});
    ASSERT_TRUE(WriteBytes(mPath, old));
    const auto startChild = [this](QString const& name, QProcess& child) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kSaveChildVariable,
                           mPath + "|" + mDir.filePath(name + ".ready") + "|" + mDir.filePath(name + ".go"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
            {"--gtest_filter=WorkspaceSaveChild.DISABLED_HoldsItsSave", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted(30000));
        ASSERT_TRUE(WaitForFile(mDir.filePath(name + ".ready")));
    };
    QProcess killed;
    startChild("killed", killed);
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    const QStringList left = NewFiles(mDir.path());
    ASSERT_EQ(left.size(), 1);
    QProcess saving;
    startChild("saving", saving);
    ASSERT_EQ(NewFiles(mDir.path()).size(), 2);

    lxe::MemBasedFixtureStore store;
    ASSERT_TRUE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"Spot"}));
    EXPECT_EQ(store.GetReadReport().mKeptBeside, std::vector<std::string>());
    const QStringList stillWritten = NewFiles(mDir.path());
    ASSERT_EQ(stillWritten.size(), 1);
    EXPECT_NE(stillWritten.front(), left.front());

    ASSERT_TRUE(WriteBytes(mDir.filePath("saving.go"), "go"));
    ASSERT_TRUE(saving.waitForFinished(120000));
    EXPECT_EQ(saving.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saving.exitCode(), 0);
    EXPECT_TRUE(NewFiles(mDir.path()).isEmpty());
    ASSERT_TRUE(store.Read(Caf(mPath)));
    EXPECT_EQ(NamesOf(store), (std::vector<std::string>{"One", "Two", "Three"}));
}

} // namespace
