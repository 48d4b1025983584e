/*
 * Tests a fixture library, here a MemoryFixtureLib, through its lookups, index queries, engine
 * fixture creation, file exports and reading classes back. Before every test, the test fixture
 * adds a two-mode class Alpha and then a one-mode class Beta. It also keeps a class id that is
 * never added, for the not-found cases, and gives each test a temporary folder for the files it
 * writes. Written files are read back with FixtureClass::ReadKSFIX, the library's own readers or
 * the workspace helpers' ReadBytes, and compared.
 */
#include "KSFixtureLib/FixtureLibrary.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/MemoryFixtureLib.h"
#include "StoreTestUtil.h"
#include "WorkspaceTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace store_test;
using workspace_test::Caf;
using workspace_test::ReadBytes;
using workspace_test::WriteBytes;

// Returns the light names of an array of classes in array order, for comparing with a list of
// strings.
std::vector<std::string> NamesOf(utl::InterfaceArray<IFixtureClass> const& classes)
{
    std::vector<std::string> names;
    for (IFixtureClass* fixtureClass : classes)
        names.push_back(lxe::LightNameOf(fixtureClass).utf8StdString());
    return names;
}

// A two-mode class A and a one-mode class B in a library of its own store.
class FixtureLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mLibrary.Add(mA.Get());
        mLibrary.Add(mB.Get());
    }

    // A fresh id that no class in the library has.
    sys::ClassId mMissing{sys::ClassId::Generate};
    COMPtr<lxe::FixtureClass> mA = MakeClass("Alpha", "Acme", {4, 8});
    COMPtr<lxe::FixtureClass> mB = MakeClass("Beta", "Brite", {2});
    lxe::MemoryFixtureLib mLibrary;
    QTemporaryDir mDir;
};

TEST_F(FixtureLibraryTest, Lookups)
{
    EXPECT_EQ(mLibrary.GetClass(lxe::ClassIdOf(mB.Get())).Get(), mB.Get());
    EXPECT_EQ(mLibrary.GetClass(lxe::ClassIdOf(mB.Get()).GetGuid()).Get(), mB.Get());
    // FixtureId 1 gives Beta, the second class added.
    EXPECT_EQ(mLibrary.GetClass(lxe::FixtureId(1)).Get(), mB.Get());
    EXPECT_FALSE(mLibrary.GetClass(mMissing).IsValid());

    // The missing id is dropped, and the rest come back in the order they were asked for.
    const auto classes = mLibrary.GetClasses({lxe::ClassIdOf(mA.Get()), mMissing, lxe::ClassIdOf(mB.Get())});
    EXPECT_EQ(NamesOf(classes), (std::vector<std::string>{"Alpha", "Beta"}));
    // AddRef returning 4 counts the test's own reference, the new one, and two more held while
    // classes lives. Release gives back the one just added.
    EXPECT_EQ(mB->AddRef(), 4u);
    mB->Release();
}

TEST_F(FixtureLibraryTest, IndexOfAGuidListKeepsIndexOrder)
{
    // Entries come back in index order, Alpha's two modes before Beta, whatever order the ids are
    // asked in. The missing id adds nothing.
    EXPECT_EQ(
        Names(mLibrary.GetIndex({lxe::ClassIdOf(mB.Get()), mMissing, lxe::ClassIdOf(mA.Get())})),
        (std::vector<std::string>{"Alpha (Mode 1) (Chn = 4)", "Alpha (Mode 2) (Chn = 8)", "Beta (Chn = 2)"}));
    EXPECT_EQ(Names(mLibrary.GetIndex({lxe::ClassIdOf(mB.Get())})),
              (std::vector<std::string>{"Beta (Chn = 2)"}));
    EXPECT_TRUE(mLibrary.GetIndex({}).empty());
}

TEST_F(FixtureLibraryTest, EngineFixtures)
{
    EXPECT_TRUE(mLibrary.CreateFixture(mA.Get()).IsValid());
    // Alpha has modes 0 and 1, so mode 1 makes a fixture and mode 2 does not.
    EXPECT_TRUE(mLibrary.CreateFixture(lxe::ClassIdOf(mA.Get()), 1).IsValid());
    EXPECT_FALSE(mLibrary.CreateFixture(lxe::ClassIdOf(mA.Get()), 2).IsValid());
    EXPECT_FALSE(mLibrary.CreateFixture(static_cast<IFixtureClass*>(nullptr)).IsValid());
    EXPECT_FALSE(mLibrary.CreateFixture(mMissing).IsValid());

    utl::InterfaceArray<IFixture> fixtures;
    // A failed call must leave the array empty. A count of 0 succeeds and adds nothing.
    EXPECT_FALSE(mLibrary.CreateFixtures(2, 3, fixtures));
    EXPECT_EQ(fixtures.GetCount(), 0u);
    EXPECT_TRUE(mLibrary.CreateFixtures(1, 0, fixtures));
    EXPECT_EQ(fixtures.GetCount(), 0u);
    EXPECT_TRUE(mLibrary.CreateFixtures(1, 2, fixtures));
    EXPECT_EQ(fixtures.GetCount(), 2u);
    // The overload without an array returns the fixtures it made.
    EXPECT_EQ(mLibrary.CreateFixtures(0, 3).GetCount(), 3u);
}

TEST_F(FixtureLibraryTest, ExportedFileNamesStayInsideTheFolder)
{
    struct Case {
        const char* name;
        bool ownName;
    };
    // ownName marks names that may stand as file names. The others must fall back to the class id:
    // path parts, dots, the empty name, a backslash and a second 'Spot 1'.
    const Case kCases[] = {{"Spot 1", true},
                           {"../a", false},
                           {"x/y", false},
                           {"..", false},
                           {".", false},
                           {"", false},
                           {"back\\slash", false},
                           {"Spot 1", false},
                           {"Ünïcode", true}};
    QDir(mDir.path()).mkdir("out");
    const QString folder = mDir.filePath("out");
    lxe::MemoryFixtureLib library;
    std::vector<sys::ClassId> ids;
    std::vector<COMPtr<lxe::FixtureClass>> classes;
    for (const Case& c : kCases) {
        classes.push_back(MakeClass(c.name, "Acme", {1}));
        library.Add(classes.back().Get());
        ids.push_back(lxe::ClassIdOf(classes.back().Get()));
    }
    // Named like the second "Spot 1"'s fallback file, which it must not take.
    classes.push_back(MakeClass(ids[7].c_str(), "Acme", {1}));
    library.Add(classes.back().Get());
    ids.push_back(lxe::ClassIdOf(classes.back().Get()));
    // The missing id is asked for too, and it must be the only one reported back as not exported.
    ids.push_back(mMissing);

    EXPECT_EQ(library.ExportFixtures(ids, Caf(folder), lxe::FixtureLibrary::kFileFormatJson),
              std::vector<sys::ClassId>{mMissing});
    QStringList want;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        // Each file is read back to show it holds the class whose name or id it bears.
        const QString file = kCases[i].ownName ? QString::fromUtf8(kCases[i].name) : QString(ids[i].c_str());
        want << file + ".ksfix";
        const COMPtr<lxe::FixtureClass> back(
            lxe::FixtureClass::ReadKSFIX(Caf(QDir(folder).filePath(file + ".ksfix"))));
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(back->mClassId, ids[i]);
    }
    // The class named like the second 'Spot 1''s fallback is expected under its own id instead.
    want << QString(ids[std::size(kCases)].c_str()) + ".ksfix";
    want.sort();
    // The folder must hold exactly these files, and the parent folder none, so no name led outside
    // the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), want);
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(FixtureLibraryTest, ExportIntoAMissingFolderReportsEveryClass)
{
    const std::vector<sys::ClassId> ids = {lxe::ClassIdOf(mA.Get()), lxe::ClassIdOf(mB.Get())};
    // Into a folder that does not exist nothing is written, and every id comes back as not
    // exported.
    EXPECT_EQ(mLibrary.ExportFixtures(ids, Caf(mDir.filePath("none")), lxe::FixtureLibrary::kFileFormatKsfix),
              ids);
}

TEST_F(FixtureLibraryTest, JsonExports)
{
    const std::string a = mA->JsonText(), b = mB->JsonText();
    const QString whole = mDir.filePath("all.json");
    ASSERT_TRUE(WriteBytes(whole, "old"));
    EXPECT_TRUE(mLibrary.ExportFixtureLibraryAsJson(Caf(whole)));
    // The old content is replaced. Alpha, with two modes, is written twice, before Beta's text
    // once.
    EXPECT_EQ(ReadBytes(whole), a + a + b);
    EXPECT_FALSE(mLibrary.ExportFixtureLibraryAsJson(Caf(mDir.filePath("none/all.json"))));

    EXPECT_TRUE(mLibrary.ExportFixturesLibraryAsJsonFiles(Caf(mDir.path())));
    // The per-entry export writes one file per entry, numbered from 0 in the same order.
    EXPECT_EQ(ReadBytes(mDir.filePath("Fixture-0.txt")), a);
    EXPECT_EQ(ReadBytes(mDir.filePath("Fixture-1.txt")), a);
    EXPECT_EQ(ReadBytes(mDir.filePath("Fixture-2.txt")), b);
    EXPECT_FALSE(mLibrary.ExportFixturesLibraryAsJsonFiles(Caf(mDir.filePath("none"))));
}

TEST_F(FixtureLibraryTest, ReadsAClassFromAJsonFile)
{
    const QString path = mDir.filePath("a.json");
    ASSERT_TRUE(mA->WriteJSON(Caf(path)));
    // The file is made read-only for its owner, and reading it must still succeed.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const COMPtr<IFixtureClass> back = lxe::FixtureLibrary::ReadFixtureClassFromFile(Caf(path));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(lxe::ClassIdOf(back.Get()), lxe::ClassIdOf(mA.Get()));
    EXPECT_EQ(lxe::LightNameOf(back.Get()), CAF::String("Alpha"));
    EXPECT_EQ(lxe::ManufacturerOf(back.Get()), CAF::String("Acme"));

    EXPECT_FALSE(lxe::FixtureLibrary::ReadFixtureClassFromFile(Caf(mDir.filePath("none.json"))).IsValid());
    ASSERT_TRUE(WriteBytes(mDir.filePath("bad.json"), "not json"));
    // A missing file gives an invalid pointer, but content that is not JSON throws.
    EXPECT_ANY_THROW(lxe::FixtureLibrary::ReadFixtureClassFromFile(Caf(mDir.filePath("bad.json"))));
}

TEST_F(FixtureLibraryTest, ReportsNames)
{
    std::ostringstream report;
    mLibrary.ReportFixtureNames({lxe::ClassIdOf(mB.Get()), mMissing}, report);
    // Each id is followed by its light name, or by nothing when not found, and then CRLF.
    EXPECT_EQ(report.str(),
              std::string(lxe::ClassIdOf(mB.Get()).c_str()) + "Beta\r\n" + mMissing.c_str() + "\r\n");
}

TEST_F(FixtureLibraryTest, MemoryLibraryReadsAndWritesTheWorkspaceFile)
{
    const std::string path = mDir.filePath("Workspace.db").toStdString();
    // Reading before the workspace file exists fails.
    EXPECT_FALSE(mLibrary.Read(path.c_str()));
    ASSERT_TRUE(mLibrary.Write(path.c_str()));
    lxe::MemoryFixtureLib back;
    ASSERT_TRUE(back.Read(path.c_str()));
    // A second library reads back both classes in their order.
    EXPECT_EQ(NamesOf(back.GetStore().GetClasses()), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_FALSE(mLibrary.Write(mDir.filePath("none/Workspace.db").toStdString().c_str()));
}

TEST(FixtureLibraryDeathTest, NeedsAStore)
{
    // A null store must stop the process with the store assertion.
    EXPECT_DEATH(lxe::FixtureLibrary(nullptr, false), "store != nullptr");
}

} // namespace
