// Save Workspace encodes only the fixtures that changed since the file was
// read or last saved and takes the others' records from the file: whatever
// the road of a change, the saved file must be the one that encoding every
// fixture again gives.

#include "Support/LongestGap.h"
#include "Support/ThreadGate.h"
#include "WindowDriver.h"
#include "WorkspaceSaveUtil.h"
#include "WorkspaceTestUtil.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "KSFixtureLib/WorkspaceSave.h"
#include "Support/FileSizeLimit.h"
#include "Support/LargeDefinition.h"
#include "source/FeFingerprint.h"
#include "source/FixtureSaveRegister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ws_test;
using fe_test::Adopt;

// A class with what the editor does not carry (a locked flag, a hidden cell,
// per-cell addressing, the import text, a channel past 511, a history entry
// that is no GUID) and what it does (a list of two gobos with colour, command
// and inversion, a macro, an own list, a name beyond the Basic Multilingual
// Plane), as another program may store it.
constexpr char kOddJson[] = R"({"Id": "{5A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
 "IdHistory": ["{11111111-2222-3333-4444-555555555555}", "no guid"],
 "UserName": "bob@example.com", "Flags": 1, "OriginalData": "<cef/>",
 "Manu": "M\u00e4rk \ud83d\ude00", "Name": "Odd", "AddressMode": "Cell", "NumComp": "4",
 "Attributes": {"Attributes": [{"Name": "Gobo", "Values": [
    {"DmxLo": 0, "DmxHi": 127, "Description": "Open", "Colour": "#ff0000", "CefCommand": 12, "Invert": true},
    {"DmxLo": 128, "DmxHi": 255, "Description": "Dots", "CefCommand": 89, "Invert": false}]}],
  "Modes1": [{"name": "Odd mode", "dmxchannels": 0,
   "FixtureMacros": [{"Name": "KSON", "AttrStates": [{"TypeName": "Intensity", "Value": 100}]}],
   "compartments": [{"cellname": "Hidden", "hidden": true, "attributes": {"Name": "", "Attributes": [
     {"Type": 1, "NumberChans": 2, "Course": 600, "Fine": 3, "DmxLo": 0, "DmxHi": 65535, "AttrName": "Dim",
      "Values": {"AttrRef": "Gobo"}},
     {"Type": 2, "NumberChans": 1, "Course": 5, "Fine": 0, "AttrName": "Own",
      "Values": {"Name": "own", "Values": [{"DmxLo": 0, "DmxHi": 10, "Description": "x"}]}}]}}]}]}})";

COMPtr<lxe::FixtureClass> OddClass()
{
    return Adopt(new lxe::FixtureClass(CAF::String(kOddJson), 0));
}

// The file as the save wrote it when it encoded every fixture again: each
// shown fixture, temporary ones left out, made into a class from its editable
// copy.
std::string EncodedAgain(TreeWorkSpaceModel& model)
{
    utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
    for (FixtureNode* node : model.GetFixtureNodes()) {
        if (!node->IsTemporary())
            classes.Add(ClassOf(node->GetEditFixture()).Get());
    }
    return lxe::WorkspaceFile::Encode(classes);
}

// Each fixture of the workspace file as "name:modes".
std::vector<std::string> SavedSummary(QString const& path)
{
    QFile file(path);
    std::vector<std::string> summary;
    if (!file.open(QIODevice::ReadOnly))
        return summary;
    const QByteArray bytes = file.readAll();
    for (COMPtr<lxe::FixtureClass> const& fixtureClass :
         lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size())).mClasses)
        summary.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString() + ":"
                          + std::to_string(fixtureClass->mDefn.GetModeCount()));
    return summary;
}

class WorkspaceSaveTest : public ::testing::Test {
protected:
    // A workspace of the sample fixtures and the odd class, saved once as the
    // program saves it, then read into a new tree.
    void StartFromASavedWorkspace()
    {
        QFile::remove(StoredWorkspacePath());
        mTree.reset();
        mLibrary = std::make_unique<lxe::KSFixtureLib>(mManager);
        {
            WorkspaceTree tree(nullptr, *mLibrary);
            for (char const* name : {"One", "Two", "Three"})
                tree.mModel->AddWsEntryAndSelect(CheckedClass(name).Get(), nullptr, false);
            tree.mModel->AddWsEntryAndSelect(OddClass().Get(), nullptr, false);
            ASSERT_TRUE(SaveWorkspace(tree, *mLibrary));
        }
        mTree = std::make_unique<WorkspaceTree>(nullptr, *mLibrary);
        ASSERT_EQ(Model().GetFixtureNodes().size(), 4u);
    }

    TreeWorkSpaceModel& Model() { return *mTree->mModel; }
    FixtureNode& Node(int row) { return *Model().GetFixtureNodes()[std::size_t(row)]; }
    Fe::Fixture& Fixture(int row) { return Node(row).GetEditFixture(); }

    // Saves and checks the file against encoding every fixture again.
    void SaveAndCompare()
    {
        const std::string expected = EncodedAgain(Model());
        ASSERT_TRUE(SaveWorkspace(*mTree, *mLibrary));
        EXPECT_EQ(WorkspaceBytes(), expected);
    }

    DataFolder mFolder;
    QNetworkAccessManager mManager;
    std::unique_ptr<lxe::KSFixtureLib> mLibrary;
    std::unique_ptr<WorkspaceTree> mTree;
};

// A session's changes by every road that reaches a fixture, each followed by
// a save.
TEST_F(WorkspaceSaveTest, EverySaveHoldsWhatEncodingEveryFixtureAgainGives)
{
    StartFromASavedWorkspace();
    const std::string read = WorkspaceBytes();
    struct Step {
        char const* name;
        std::function<void()> change;
    };
    const Step kSteps[] = {
        {"nothing", [] {}},
        {"a range edited in its table",
         [this] {
             Fixture(3).GetMode(0)->GetCell(0)->mAttributes[1].mValues.mRanges[0].SetDescription(
                 CAF::String("y"));
         }},
        {"a mode pasted", [this] { Node(0).PasteItem(new Fe::Mode(*Fixture(1).GetMode(0))); }},
        {"a wheel renamed", [this] { Fixture(3).RenameWheel(Fixture(3).mWheels[0], CAF::String("Gobos")); }},
        {"a library preview", [this] { Model().AddWsEntryAndSelect(OddClass().Get(), nullptr, true); }},
        {"the preview kept unedited", [this] { Node(4).SetTemporaryState(false); }},
        {"a fixture removed", [this] { Model().GetRootItem()->removeRow(1); }},
        {"a copy with a new identity",
         [this] {
             FixtureNode* copy = Model().AddWsEntryAndSelect(ClassOf(Fixture(0)).Get(), nullptr, false);
             copy->GetEditFixture().InitNewFixture();
         }},
    };
    for (Step const& step : kSteps) {
        SCOPED_TRACE(step.name);
        step.change();
        SaveAndCompare();
    }
    EXPECT_NE(WorkspaceBytes(), read);
}

// Each field of the document reaches the file when it alone changes, however
// it was written: no panel signal tells the save of these edits.
TEST_F(WorkspaceSaveTest, AChangeOfAnyOneFieldIsSaved)
{
    StartFromASavedWorkspace();
    using Edit = std::function<void(Fe::Fixture&)>;
    auto attribute = [](Fe::Fixture& fixture) -> Fe::Attribute& {
        return fixture.GetMode(0)->GetCell(0)->mAttributes[1];
    };
    auto range = [attribute](Fe::Fixture& fixture) -> lxe::AttrValueRange& {
        return attribute(fixture).mValues.mRanges[0];
    };
    struct Case {
        char const* name;
        Edit edit;
    };
    const Case kCases[] = {
        {"name", [](Fe::Fixture& f) { f.mName += "!"; }},
        {"manufacturer", [](Fe::Fixture& f) { f.mManufacturer += "!"; }},
        {"owner", [](Fe::Fixture& f) { f.mOwner += "!"; }},
        {"identity", [](Fe::Fixture& f) { f.InitNewFixture(); }},
        {"mode name", [](Fe::Fixture& f) { f.GetMode(0)->mName += "!"; }},
        {"mode channels", [](Fe::Fixture& f) { f.GetMode(0)->mNumChannels = 40; }},
        {"macro",
         [](Fe::Fixture& f) {
             lxe::FixtureMacro macro;
             macro.SetName(CAF::String("KSON"));
             macro.Add(lxe::AttributeState(1, 7));
             f.GetMode(0)->mMacros.Add(macro);
         }},
        {"cell name", [](Fe::Fixture& f) { f.GetMode(0)->GetCell(0)->mName += "!"; }},
        {"attribute type", [attribute](Fe::Fixture& f) { attribute(f).mType = 9; }},
        {"channel count", [attribute](Fe::Fixture& f) { attribute(f).mNumChannels = 2; }},
        {"coarse channel", [attribute](Fe::Fixture& f) { attribute(f).mCoarse = 30; }},
        {"fine channel", [attribute](Fe::Fixture& f) { attribute(f).mFine = 31; }},
        {"range start", [attribute](Fe::Fixture& f) { attribute(f).mRangeStart = 3; }},
        {"range end", [attribute](Fe::Fixture& f) { attribute(f).mRangeEnd = 99; }},
        {"own list name", [attribute](Fe::Fixture& f) { attribute(f).mValues.mName += "!"; }},
        {"value low", [range](Fe::Fixture& f) { range(f).SetDmxLo(1); }},
        {"value high", [range](Fe::Fixture& f) { range(f).SetDmxHi(9); }},
        {"value text", [range](Fe::Fixture& f) { range(f).SetDescription(CAF::String("z")); }},
        {"value colour", [range](Fe::Fixture& f) { range(f).SetColour(utl::Colour(0x00ff00)); }},
        {"value command",
         [range](Fe::Fixture& f) { range(f).SetCefCommand(lxe::ChannelFunctionCommandType(3)); }},
        {"value inverted", [range](Fe::Fixture& f) { range(f).SetInvert(true); }},
        {"value added",
         [attribute](Fe::Fixture& f) {
             attribute(f).mValues.mRanges.push_back(lxe::AttrValueRange(11, 20, CAF::String("w")));
         }},
        {"wheel slot", [](Fe::Fixture& f) { f.mWheels[0].mRanges[0].SetDescription(CAF::String("v")); }},
        {"wheel added", [](Fe::Fixture& f) { f.Add(fe_test::Wheel("Prism")); }},
        {"attribute added",
         [](Fe::Fixture& f) {
             f.GetMode(0)->GetCell(0)->mAttributes.push_back(fe_test::Channels(5, 1, 20));
         }},
        {"wheel reference", [attribute](Fe::Fixture& f) { attribute(f).mWheelRef = CAF::String("Gobo"); }},
        {"mode removed", [](Fe::Fixture& f) { f.RemoveMode(0); }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string before = WorkspaceBytes();
        c.edit(Fixture(3));
        SaveAndCompare();
        EXPECT_NE(WorkspaceBytes(), before);
    }
}

// A failed save leaves the old file whole, and what it did not save goes
// with the next one.
TEST_F(WorkspaceSaveTest, AfterAFailedSaveTheNextOneHoldsEveryChange)
{
    StartFromASavedWorkspace();
    const std::string read = WorkspaceBytes();
    const QString aside = StoredWorkspacePath() + ".aside";
    Fixture(0).mName = CAF::String("Changed before");
    ASSERT_TRUE(QFile::rename(StoredWorkspacePath(), aside));
    ASSERT_TRUE(QDir().mkdir(StoredWorkspacePath()));
    EXPECT_FALSE(SaveWorkspace(*mTree, *mLibrary));
    ASSERT_TRUE(QDir().rmdir(StoredWorkspacePath()));
    ASSERT_TRUE(QFile::rename(aside, StoredWorkspacePath()));
    EXPECT_EQ(WorkspaceBytes(), read);

    Fixture(2).mName = CAF::String("Changed after");
    SaveAndCompare();
}

// A save given up while its copies are taken (the window closed under it)
// loses nothing: the fixtures it took copies of, and one changed after, go
// with the next save, whether it takes copies between events or, at an
// ending, all at once.
TEST_F(WorkspaceSaveTest, ASaveGivenUpWhileItsCopiesAreTakenLosesNothing)
{
    struct Case {
        char const* name;
        std::function<bool()> save;
    };
    const Case kCases[] = {
        {"Save Workspace", [this] { return SaveWorkspace(*mTree, *mLibrary); }},
        {"an ending's save", [this] { return WorkspaceSaving(Model(), *mLibrary).SaveAtEnding(); }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        StartFromASavedWorkspace();
        Fixture(0).mName = CAF::String("Copied");
        Fixture(2).mName = CAF::String("Copied too");
        {
            SliceWatch watch({2});
            WorkspaceSaving saving(Model(), *mLibrary);
            saving.Start();
            ASSERT_TRUE(watch.WaitHolding());
            ASSERT_TRUE(saving.IsUnderWay());
        }
        Fixture(2).mName = CAF::String("Changed after");
        ASSERT_TRUE(c.save());
        // Compared after the save: taking every fixture's document marks it.
        EXPECT_EQ(WorkspaceBytes(), EncodedAgain(Model()));
        EXPECT_EQ(SavedSummary(StoredWorkspacePath())[0], "Copied:1");
    }
}

// The file changed under the program (another copy of it saved, or a backup
// copied over it in place): what it holds now is no record of this
// workspace's fixtures, which are encoded again.
TEST_F(WorkspaceSaveTest, RecordsNoLongerInTheFileAreEncodedAgain)
{
    struct Case {
        char const* name;
        std::function<void(std::string&)> change;
    };
    const Case kCases[] = {
        {"a record overwritten in place", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 1; }},
        {"records moved", [](std::string& bytes) { bytes.insert(8, "0"); }},
        {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() / 3); }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        StartFromASavedWorkspace();
        std::string bytes = WorkspaceBytes();
        c.change(bytes);
        // In place: the file the program read is the one changed.
        OverwriteWorkspace(bytes);
        SaveAndCompare();
    }
}

class WorkspaceSaveWindowTest : public window_test::WindowTest {
protected:
    // Fixtures that were never saved: the save encodes every one of them.
    void AddFixtures(int count)
    {
        for (int number = 1; number <= count; ++number)
            AddFixture(CheckedClass(("Fixture " + std::to_string(number)).c_str()).Get());
    }

    std::vector<std::string> SavedNames() const
    {
        const std::string bytes = ReadBytes(WorkspacePath());
        std::vector<std::string> names;
        for (COMPtr<lxe::FixtureClass> const& fixtureClass :
             lxe::WorkspaceFile::Decode(bytes.data(), bytes.size()).mClasses)
            names.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
        return names;
    }

    // What saves left, or still write, beside the workspace file.
    QStringList NewFiles() const
    {
        return QDir(QFileInfo(WorkspacePath()).absolutePath())
            .entryList({"Workspace.db.velmora-saving-*"}, QDir::Files);
    }

    static std::string ReadBytes(QString const& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
};

// A save of a few hundred changed fixtures read from the workspace file
// takes their copies in slices between events, and the worker makes each
// one's class and writes the file: from Save Workspace until the save has
// ended, the window's own work inside any one pause stays under what a user
// notices, in every save, while making those classes and encoding them on
// the window would take it far longer. After them the store holds every
// class with its record in the new file, in order: a save with none changed
// copies no fixture and takes every record from the file rather than
// encoding it again.
TEST_F(WorkspaceSaveWindowTest, TheWindowAnswersWhileTheWorkspaceIsWritten)
{
    constexpr int kFixtures = 300;
    constexpr int kSaves = 2;
    const COMPtr<lxe::FixtureClass> large = ks::test::LargeClass(ks::test::LargeShape::kManyModes, 8 << 10);
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int number = 1; number <= kFixtures; ++number) {
        stored.push_back(Adopt(new lxe::FixtureClass(*large)));
        stored.back()->mClassId = sys::ClassId(sys::ClassId::Generate);
    }
    StoreWorkspaceFile(stored);
    Open();
    ASSERT_EQ(Fixtures().size(), std::size_t(kFixtures));
    Settle();
    for (int save = 1; save <= kSaves; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        for (FixtureNode* node : Fixtures())
            node->GetEditFixture().mName = CAF::String("Save " + std::to_string(save));
        const SliceWatch watch;
        ks::test::LongestGap gap;
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
        const double gapMs = gap.CpuMs();
        // Their copies were taken between events, none in the step that made the list.
        EXPECT_EQ(watch.CopiedInSlices(), kFixtures);
        const std::vector<std::string> names = SavedNames();
        ASSERT_EQ(names.size(), std::size_t(kFixtures));
        EXPECT_EQ(names.back(), "Save " + std::to_string(save));
#ifndef __SANITIZE_THREAD__
        // ThreadSanitizer weighs the copies taken on the window's thread far
        // above the classes' making: there the saves are checked for races alone.
        EXPECT_LT(gapMs, ks::test::LongestGap::kNoticedCpuMs) << "the window worked " << gapMs << " ms in one pause";
#else
        (void)gapMs;
#endif
    }
    ASSERT_TRUE(mWindow->GetFixtureLibrary().WorkspaceHoldsItsFile());
    const std::string saved = ReadBytes(WorkspacePath());
    const SliceWatch watch;
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(watch.CopiedInSlices(), 0);
    EXPECT_EQ(Model().GetSaveRegister().LastAsked(), 0u);
    EXPECT_EQ(ReadBytes(WorkspacePath()), saved);
    EXPECT_TRUE(mWindow->GetFixtureLibrary().WorkspaceHoldsItsFile());
}

// A save of every fixture of a workspace of two thousand, all of them new:
// their copies are taken a slice at a time, none in the step that makes the
// list, and the window's own work inside any one pause stays under what a
// user notices.
TEST_F(WorkspaceSaveWindowTest, EveryFixtureOfALargeWorkspaceIsCopiedInSlices)
{
    Open();
    constexpr int kFixtures = 2000;
    AddFixtures(kFixtures);
    Settle();
    const SliceWatch watch;
    ks::test::LongestGap gap;
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    const double gapMs = gap.CpuMs();
    EXPECT_EQ(watch.CopiedInSlices(), kFixtures);
    const std::vector<std::string> names = SavedNames();
    ASSERT_EQ(names.size(), std::size_t(kFixtures));
    EXPECT_EQ(names.back(), "Fixture " + std::to_string(kFixtures));
#ifndef __SANITIZE_THREAD__
    EXPECT_LT(gapMs, ks::test::LongestGap::kNoticedCpuMs) << "the window worked " << gapMs << " ms in one pause";
#else
    (void)gapMs;
#endif
}

// A close right after Save Workspace, with a fixture renamed meanwhile,
// waits for the write under way and saves what changed since: nothing is
// lost, and nothing is left beside the file.
TEST_F(WorkspaceSaveWindowTest, AClosedWindowWaitsForTheSaveUnderWayAndLosesNothing)
{
    Open();
    AddFixtures(1000);
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(mWindow->IsSavingWorkspace());
    FixtureNode* last = Fixtures().back();
    last->GetEditFixture().mName = CAF::String("Renamed while saved");
    last->OnDataChanged();
    EXPECT_TRUE(mWindow->close());
    EXPECT_FALSE(mWindow->IsSavingWorkspace());
    const std::vector<std::string> names = SavedNames();
    ASSERT_EQ(names.size(), 1000u);
    EXPECT_EQ(names.front(), "Fixture 1");
    EXPECT_EQ(names.back(), "Renamed while saved");
    EXPECT_TRUE(NewFiles().isEmpty()) << NewFiles().join(' ').toStdString();
}

// A close whose save finds the disk full shows the box that says why, and
// the file is as it was, with nothing left beside it.
TEST_F(WorkspaceSaveWindowTest, AFullDiskShowsTheBoxAndKeepsTheFileWhole)
{
    StoreWorkspaceFile({CheckedClass("Stored")});
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    AddFixtures(20);
    const std::string stored = ReadBytes(WorkspacePath());
    QString text;
    shell_test::ModalScript script;
    script.Then([&text](QWidget& box) {
        text = static_cast<QMessageBox&>(box).text();
        shell_test::PressButton(box, QStringLiteral("Cancel"));
    });
    {
        const ks::test::FileSizeLimit limit(stored.size());
        EXPECT_FALSE(mWindow->close());
    }
    EXPECT_TRUE(script.WaitDone());
    EXPECT_TRUE(text.contains("could not be saved")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(std::strerror(EFBIG)))) << text.toStdString();
    EXPECT_TRUE(mWindow->isVisible());
    EXPECT_EQ(ReadBytes(WorkspacePath()), stored);
    EXPECT_TRUE(NewFiles().isEmpty()) << NewFiles().join(' ').toStdString();
}

// A save looks only at the fixtures something could have changed since the
// last save: none after a read, the one renamed, or the one whose panel is
// shown, and the file holds its change. The panel writes into the fixture's copy through its own
// reference, with no signal: while it stays open, every save looks again.
TEST_F(WorkspaceSaveWindowTest, ASaveLooksOnlyAtTheFixturesThatMayHaveChanged)
{
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int number = 1; number <= 200; ++number)
        stored.push_back(CheckedClass(("Stored " + std::to_string(number)).c_str()));
    StoreWorkspaceFile(stored);
    Open();
    ASSERT_EQ(Fixtures().size(), 200u);
    std::uint64_t taken = Fe::FingerprintsTaken();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(Fe::FingerprintsTaken() - taken, 0u);
    EXPECT_EQ(Model().GetSaveRegister().LastAsked(), 0u);

    // One renamed: the save asks that one node what to write, not every row.
    Fixtures()[7]->GetEditFixture().mName = CAF::String("Renamed");
    taken = Fe::FingerprintsTaken();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(Fe::FingerprintsTaken() - taken, 1u);
    EXPECT_EQ(Model().GetSaveRegister().LastAsked(), 1u);
    EXPECT_EQ(SavedNames()[7], "Renamed");

    FixtureNode* shown = Fixtures()[100];
    ClickTree(shown);
    ASSERT_EQ(mWindow->GetPanelNode(), shown);
    // What the panel holds.
    auto& document = const_cast<Fe::Fixture&>(shown->ReadEditFixture());
    for (char const* name : {"Changed in its panel", "Changed again after the save"}) {
        SCOPED_TRACE(name);
        document.mName = CAF::String(name);
        taken = Fe::FingerprintsTaken();
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
        EXPECT_EQ(Fe::FingerprintsTaken() - taken, 1u);
        EXPECT_EQ(Model().GetSaveRegister().LastAsked(), 1u);
        EXPECT_EQ(SavedNames()[100], name);
    }
}

// A fixture read from the workspace file and saved unchanged, then given a
// value still being typed: Save Workspace by its key takes the value before
// it tells which fixtures changed.
TEST_F(WorkspaceSaveWindowTest, AValueBeingTypedIntoAFixtureOfTheFileIsSaved)
{
    utl::InterfaceArray<IFixtureClass> classes(4, 0, 4, true, true);
    classes.Add(CheckedClass().Get());
    QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
    QFile file(WorkspacePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(lxe::WorkspaceFile::Encode(classes)));
    file.close();
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    FixtureNode& fixture = *Fixtures().front();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }));

    Tree().expandAll();
    Tree().selectionModel()->select(fixture.child(0)->index(),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Settle();
    auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
    ASSERT_NE(count, nullptr);
    count->setFocus();
    ASSERT_TRUE(shell_test::WaitFor([&] { return count->hasFocus(); }, 2000));
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, QStringLiteral("20"));
    ASSERT_NE(fixture.GetEditFixture().GetMode(0)->mNumChannels, 20u);
    QTest::keyClick(count, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }));

    QFile saved(WorkspacePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const lxe::WorkspaceFileContent content =
        lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size()));
    ASSERT_EQ(content.mClasses.size(), 1u);
    EXPECT_EQ(Fe::Fixture(*content.mClasses.front()).GetMode(0)->mNumChannels, 20u);
}

// What a hold keeps under way: each workspace write before it begins, or
// what each save lets go of once the window has taken its end.
enum class Held { kWrite, kRelease };

// Holds every workspace write (or release) started while it lives, until
// Release or a wait for the worker: the save (or its release) stays under
// way for as long as a test needs. It must outlive what it holds.
class WriteHold : public lxe::WorkspaceWriteHold {
public:
    explicit WriteHold(Held held = Held::kWrite) : mHeld(held) { lxe::MemBasedFixtureStore::SetHold(this); }
    ~WriteHold() override
    {
        lxe::MemBasedFixtureStore::SetHold(nullptr);
        Release();
    }
    WriteHold(WriteHold const&) = delete;
    WriteHold& operator=(WriteHold const&) = delete;

    void BeforeWrite(std::atomic<bool> const& waitedFor) override
    {
        if (mHeld == Held::kWrite)
            mGate.Stop(waitedFor);
    }
    void BeforeRelease(std::atomic<bool> const& waitedFor) override
    {
        if (mHeld == Held::kRelease)
            mGate.Stop(waitedFor);
    }
    void Release() { mGate.Release(); }
    // True once a write (or release) stands at the hold. A write comes once
    // the window has taken the copies, a release once it has taken the end of
    // the write: the event loop turns meanwhile.
    bool WaitHolding()
    {
        return shell_test::WaitFor([this] { return mGate.IsHolding(); }, 60000);
    }

private:
    const Held mHeld;
    ws_test::ThreadGate mGate;
};

// Where the class below was destroyed, once it was.
std::atomic<bool> gNotedGone{false};
std::atomic<std::thread::id> gNotedGoneOn;

class NotedFixtureClass : public lxe::FixtureClass {
public:
    explicit NotedFixtureClass(lxe::FixtureClass const& other) : lxe::FixtureClass(other) {}
    ~NotedFixtureClass() override
    {
        gNotedGoneOn = std::this_thread::get_id();
        gNotedGone = true;
    }
};

// A class that a changed fixture took while its save was written (as Save
// Fixture As gives it one made from its editable copy), and that only the
// fixture holds, is let go once the save has ended on the worker, not the
// window's thread.
TEST_F(WorkspaceSaveWindowTest, TheClassAFixtureHeldUntilItsSaveEndedGoesOffTheWindowsThread)
{
    StoreWorkspaceFile({CheckedClass("One")});
    WriteHold hold;
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    FixtureNode* node = Fixtures()[0];
    node->GetEditFixture().mName = CAF::String("Renamed");
    node->OnDataChanged();
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(hold.WaitHolding());
    gNotedGone = false;
    node->SetFixture(Adopt(new NotedFixtureClass(*CheckedClass("Held"))).Get());
    hold.Release();
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
    ASSERT_TRUE(shell_test::WaitFor([] { return gNotedGone.load(); }, 60000));
    EXPECT_NE(gNotedGoneOn.load(), std::this_thread::get_id());
    EXPECT_EQ(SavedNames(), std::vector<std::string>{"Renamed"});
    Close();
}

// A save asked while the last one's release is under way on the worker
// takes its copies meanwhile, and its write follows that release: the save
// ends once the release has, and the file holds both saves' changes.
TEST_F(WorkspaceSaveWindowTest, ASaveAskedDuringTheLastSavesReleaseFollowsIt)
{
    StoreWorkspaceFile({CheckedClass("One"), CheckedClass("Two")});
    WriteHold hold(Held::kRelease);
    Open();
    ASSERT_EQ(Fixtures().size(), 2u);
    const auto rename = [](FixtureNode* node, char const* name) {
        node->GetEditFixture().mName = CAF::String(name);
        node->OnDataChanged();
    };
    rename(Fixtures()[0], "First");
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(hold.WaitHolding());
    const SliceWatch watch;
    rename(Fixtures()[1], "Second");
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(shell_test::WaitFor([&] { return watch.CopiedInSlices() == 1; }, 60000));
    EXPECT_TRUE(mWindow->IsSavingWorkspace());
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"First", "Two"}));
    hold.Release();
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"First", "Second"}));
    Close();
}

// While the worker makes no class (the last save's release holds it), a
// save's copies go on until it has the most classes to make that it may,
// and then wait for it however often the window's loop turns: the copies
// held in memory stay bounded. Once the worker goes on, so do they, and
// the file holds every fixture's change.
TEST_F(WorkspaceSaveWindowTest, TheCopiesWaitWhileTheWorkerHasTheMostClassesToMake)
{
    constexpr int kFixtures = 2 * WorkspaceSaving::kMostMadeAhead + 10;
    constexpr int kTurns = 50;
    WriteHold hold(Held::kRelease);
    Open();
    AddFixtures(kFixtures);
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(hold.WaitHolding());
    const SliceWatch watch;
    for (FixtureNode* node : Fixtures())
        node->GetEditFixture().mName = CAF::String("Renamed");
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(shell_test::WaitFor([&] { return watch.CopiedInSlices() >= WorkspaceSaving::kMostMadeAhead; }, 60000));
    int turns = 0;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    turn.start(1);
    ASSERT_TRUE(shell_test::WaitFor([&] { return turns >= kTurns; }, 60000));
    EXPECT_EQ(watch.CopiedInSlices(), WorkspaceSaving::kMostMadeAhead);
    hold.Release();
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
    EXPECT_EQ(watch.CopiedInSlices(), kFixtures);
    EXPECT_EQ(SavedNames(), std::vector<std::string>(kFixtures, "Renamed"));
    Close();
}

// A large fixture's copy is taken a piece at a time, between events: a
// rename of the fixture between two of its pieces begins its copy anew, and
// the file holds the rename; a fixture deleted while its copy is taken is
// not saved.
TEST_F(WorkspaceSaveWindowTest, AFixtureEditedWhileItsCopyIsTakenIsCopiedAnew)
{
    struct Case {
        char const* name;
        std::function<void(FixtureNode&)> edit;
        std::vector<std::string> saved;
    };
    const Case kCases[] = {
        {"renamed",
         [](FixtureNode& node) {
             node.GetEditFixture().mName = CAF::String("Renamed meanwhile");
             node.OnDataChanged();
         },
         {"Small", "Renamed meanwhile"}},
        {"deleted", [this](FixtureNode& node) { Tree().deleteNode(&node); }, {"Small"}},
    };
    const COMPtr<lxe::FixtureClass> large = ks::test::LargeClass(ks::test::LargeShape::kManyModes, 256 << 10);
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        StoreWorkspaceFile({CheckedClass("Small"), large});
        Open();
        ASSERT_EQ(Fixtures().size(), 2u);
        FixtureNode& node = *Fixtures()[1];
        node.GetEditFixture().mName = CAF::String("Copied");
        {
            SliceWatch watch({-1, 2, -1, true});
            ASSERT_TRUE(mWindow->OnSaveWorkspace());
            ASSERT_TRUE(watch.WaitHolding());
            EXPECT_EQ(watch.CopiedInSlices(), 0) << "the copy is whole already";
            c.edit(node);
            watch.Release();
            ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
        }
        EXPECT_EQ(SavedNames(), c.saved);
        Close();
    }
}

// Once the write has ended the fixtures take the classes made for them a
// slice at a time: between two slices some have, the others still wait, the
// save is under way, and a fixture changed meanwhile goes with the next save.
TEST_F(WorkspaceSaveWindowTest, BetweenTwoSlicesOfTheHandOverSomeFixturesHoldTheirNewClass)
{
    StoreWorkspaceFile({CheckedClass("One"), CheckedClass("Two"), CheckedClass("Three")});
    Open();
    ASSERT_EQ(Fixtures().size(), 3u);
    std::vector<FixtureNode*> const fixtures = Fixtures();
    for (FixtureNode* node : fixtures)
        node->GetEditFixture().mName += "!";
    {
        SliceWatch watch({-1, -1, 1, true});
        ASSERT_TRUE(mWindow->OnSaveWorkspace());
        ASSERT_TRUE(watch.WaitHolding());
        const auto taken = std::count_if(
            fixtures.begin(), fixtures.end(), [](FixtureNode* node) { return node->GetSavedClass() != nullptr; });
        EXPECT_EQ(taken, 1);
        EXPECT_TRUE(mWindow->IsSavingWorkspace());
        EXPECT_EQ(SavedNames(), (std::vector<std::string>{"One!", "Two!", "Three!"}));
        fixtures[2]->GetEditFixture().mName = CAF::String("Renamed meanwhile");
        fixtures[2]->OnDataChanged();
        watch.Release();
        ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
    }
    for (FixtureNode* node : fixtures)
        EXPECT_EQ(node->GetSavedClass(), node->GetFixture());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"One!", "Two!", "Renamed meanwhile"}));
    Close();
}

// Every action a user can take while a save is under way (the first and the
// last fixture renamed before it), taken while the copies are taken (the
// first one whole), within a fixture's copy, while the write is held, once it
// has been written while the fixtures are still to take the classes it made,
// between two slices of that hand-over, or while what the save let go of is
// still being released: the file then holds the workspace before the action
// or after it (after it, when the list was still to be made), the next save
// (or the action's own) holds its result, and so does the workspace after a
// restart.
TEST_F(WorkspaceSaveWindowTest, EveryActionDuringASaveKeepsItsResultAfterTheNextSaveAndARestart)
{
    const auto rename = [](FixtureNode* node, char const* name) {
        node->GetEditFixture().mName = CAF::String(name);
        node->OnDataChanged();
    };
    struct Case {
        char const* name;
        std::function<void()> action;
        // The action saves, or ends the window: no next save.
        bool savesItself;
        std::vector<std::string> saved;
    };
    const Case kCases[] = {
        {"rename", [&] { rename(Fixtures()[1], "Renamed"); }, false, {"Saved first:1", "Renamed:1", "Saved last:1"}},
        {"the fixture saved renamed again",
         [&] { rename(Fixtures()[0], "Renamed again"); },
         false,
         {"Renamed again:1", "Two:1", "Saved last:1"}},
        {"delete", [&] { Tree().deleteNode(Fixtures()[1]); }, false, {"Saved first:1", "Saved last:1"}},
        {"delete the fixture saved", [&] { Tree().deleteNode(Fixtures()[0]); }, false, {"Two:1", "Saved last:1"}},
        {"paste a mode",
         [&] { Fixtures()[2]->PasteItem(new Fe::Mode(*Fixtures()[0]->ReadEditFixture().GetMode(0))); },
         false,
         {"Saved first:1", "Two:1", "Saved last:2"}},
        {"Ctrl+N",
         [&] { shell_test::Action(*mWindow, "mActionNew")->trigger(); },
         false,
         {"Saved first:1", "Two:1", "Saved last:1", "New Fixture 1:0"}},
        {"a dragged fixture dropped",
         [&] {
             const std::vector<unsigned char> bytes = CheckedClass("Dropped")->AsKSFIX();
             QMimeData data;
             data.setData("kestravo/fixture",
                          QByteArray(reinterpret_cast<char const*>(bytes.data()), int(bytes.size())));
             EXPECT_TRUE(Model().dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
         },
         false,
         {"Saved first:1", "Two:1", "Saved last:1", "Dropped:1"}},
        {"a second Save",
         [&] {
             rename(Fixtures()[2], "Before the second save");
             EXPECT_TRUE(mWindow->OnSaveWorkspace());
         },
         true,
         {"Saved first:1", "Two:1", "Before the second save:1"}},
        {"Change User",
         [&] {
             rename(Fixtures()[1], "Before Change User");
             shell_test::ModalScript script;
             script.Allow(QStringLiteral("Saving the Workspace"));
             script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
             script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
             shell_test::Action(*mWindow, "mChangeUserAction")->trigger();
             EXPECT_TRUE(script.WaitDone());
         },
         true,
         {"Saved first:1", "Before Change User:1", "Saved last:1"}},
        {"close",
         [&] {
             rename(Fixtures()[1], "Before closing");
             EXPECT_TRUE(mWindow->close());
         },
         true,
         {"Saved first:1", "Before closing:1", "Saved last:1"}},
    };
    const std::vector<std::string> before = {"Saved first:1", "Two:1", "Saved last:1"};
    enum class At { kCopies, kWrite, kHandOver, kRelease };
    struct Stage {
        char const* name;
        At at;
        SliceWatch::Holds holds;
    };
    const Stage kStages[] = {
        {"while the copies are taken", At::kCopies, {1}},
        {"within a fixture's copy", At::kCopies, {-1, 1, -1, true}},
        {"while the file is written", At::kWrite, {}},
        {"while the fixtures take the classes made", At::kHandOver, {-1, -1, 0}},
        {"between two slices of that hand-over", At::kHandOver, {-1, -1, 1, true}},
        {"while what it let go of is released", At::kRelease, {}},
    };
    for (Stage const& stage : kStages) {
        for (Case const& c : kCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(stage.name);
            StoreWorkspaceFile({CheckedClass("One"), CheckedClass("Two"), CheckedClass("Three")});
            WriteHold hold(stage.at == At::kRelease ? Held::kRelease : Held::kWrite);
            SliceWatch watch(stage.holds);
            if (stage.at == At::kCopies || stage.at == At::kHandOver)
                hold.Release();
            Open();
            ASSERT_EQ(Fixtures().size(), 3u);
            rename(Fixtures()[0], "Saved first");
            rename(Fixtures()[2], "Saved last");
            ASSERT_TRUE(mWindow->OnSaveWorkspace());
            ASSERT_TRUE(stage.at == At::kWrite || stage.at == At::kRelease ? hold.WaitHolding()
                                                                            : watch.WaitHolding());
            // An action that waits for the save lets it go on from its own event loop.
            QObject releaser;
            QTimer::singleShot(50, &releaser, [&] {
                watch.Release();
                hold.Release();
            });
            c.action();
            watch.Release();
            hold.Release();
            ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
            const std::vector<std::string> first = SavedSummary(WorkspacePath());
            if (stage.at == At::kCopies)
                EXPECT_EQ(first, c.saved);
            else
                EXPECT_TRUE(first == before || first == c.saved) << ::testing::PrintToString(first);
            if (!c.savesItself) {
                ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
            }
            EXPECT_EQ(SavedSummary(WorkspacePath()), c.saved);
            Close();
            Open();
            std::vector<std::string> restarted;
            for (FixtureNode* node : Fixtures())
                restarted.push_back(Fe::ToQString(node->ReadEditFixture().mName).toStdString() + ":"
                                    + std::to_string(node->ReadEditFixture().GetModeCount()));
            EXPECT_EQ(restarted, c.saved);
            Close();
        }
    }
}
} // namespace
