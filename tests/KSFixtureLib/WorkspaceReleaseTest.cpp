// The end of a save: what it lets go of (the classes it replaced, the makers
// and what they hold, the classes whose records went) is destroyed on the
// store's worker, never on the window's thread, before the next save's
// write, and is gone once something waits for the worker: a save waited for
// at an ending, the store's end.
// The window's part of a save does no lookup per fixture, and the written
// classes' revision moves exactly when the file's classes change.

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/QtText.h"
#include "LocalDBTestUtil.h"
#include "StoreTestUtil.h"
#include "WorkspaceTestUtil.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {
namespace release_test {

using namespace workspace_test;

// The thread each class of this kind was destroyed on, by name.
class Destructions {
public:
    static Destructions& Get()
    {
        static Destructions destructions;
        return destructions;
    }
    void Note(std::string const& name)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mThreads[name] = std::this_thread::get_id();
    }
    std::optional<std::thread::id> Of(std::string const& name)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mThreads.find(name);
        return found == mThreads.end() ? std::nullopt : std::optional<std::thread::id>(found->second);
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mThreads.clear();
    }

private:
    std::mutex mMutex;
    std::map<std::string, std::thread::id> mThreads;
};

// A fixture class that notes the thread it is destroyed on.
class NotedClass : public lxe::FixtureClass {
public:
    explicit NotedClass(char const* name)
        : lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate), {}, 0, "ann@example.com",
                            CAF::String(std::string(name)), CAF::String("Acme"), OneMode()),
          mNoted(name)
    {
    }
    ~NotedClass() override { Destructions::Get().Note(mNoted); }

private:
    static lxe::FixtureDefn OneMode()
    {
        lxe::FixtureDefn defn;
        defn.Add(new lxe::FixtureModeDefn(CAF::String("Basic"), 4));
        return defn;
    }
    std::string mNoted;
};

COMPtr<IFixtureClass> Noted(char const* name)
{
    return COMPtr<IFixtureClass>(new NotedClass(name));
}

// Stands for a changed fixture: it makes the class given, and once the
// write has ended takes back the class its fixture held before, as the
// workspace tree's maker does, holding it from then on. Each hand-over
// takes `handOverTime`, and counts in `handed`.
class HandingMaker : public lxe::ClassMaker {
public:
    HandingMaker(COMPtr<IFixtureClass> made, COMPtr<IFixtureClass> held,
                 std::chrono::milliseconds handOverTime = std::chrono::milliseconds(0), int* handed = nullptr)
        : mMade(std::move(made)), mFixtureHeld(std::move(held)), mHandOverTime(handOverTime), mHanded(handed)
    {
    }
    COMPtr<IFixtureClass> Make() override { return std::move(mMade); }
    void HandOver(IFixtureClass*) override
    {
        mReplaced = std::move(mFixtureHeld);
        std::this_thread::sleep_for(mHandOverTime);
        if (mHanded != nullptr)
            ++*mHanded;
    }

private:
    COMPtr<IFixtureClass> mMade;
    COMPtr<IFixtureClass> mFixtureHeld;
    std::chrono::milliseconds mHandOverTime;
    int* mHanded;
    COMPtr<IFixtureClass> mReplaced;
};

// Holds every release of a save started while it lives, until Release or a
// wait for the worker: the release stays under way for as long as a test
// needs.
class ReleaseHold : public lxe::WorkspaceWriteHold {
public:
    ReleaseHold() { lxe::MemBasedFixtureStore::SetHold(this); }
    ~ReleaseHold() override { lxe::MemBasedFixtureStore::SetHold(nullptr); }
    ReleaseHold(ReleaseHold const&) = delete;
    ReleaseHold& operator=(ReleaseHold const&) = delete;

    void BeforeWrite(std::atomic<bool> const&) override {}
    void BeforeRelease(std::atomic<bool> const& waitedFor) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        ++mHolding;
        mChanged.notify_all();
        // A wait does not tell: it is looked at between short waits.
        while (!waitedFor && !mReleased)
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        --mHolding;
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
    }
    // True once a release stands at the hold.
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHolding > 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mHolding = 0;
    bool mReleased = false;
};

bool WaitForTheEnd(lxe::MemBasedFixtureStore& store)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!store.HasWriteEnded()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> HeldNames(lxe::MemBasedFixtureStore& store)
{
    std::vector<std::string> names;
    for (IFixtureClass* fixtureClass : store.GetClasses())
        names.push_back(lxe::LightNameOf(fixtureClass).utf8StdString());
    return names;
}

class WorkspaceReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { Destructions::Get().Clear(); }

    // Saved once, whole: the file holds records of "Replaced", "Kept" and
    // "Dropped"; "Added" is added after, and has none. Then a save that
    // changes "Replaced" into "Made", keeps "Kept" and lets go of the rest,
    // whose last references are the test's own until it starts.
    void SaveTwice(lxe::MemBasedFixtureStore& store, bool waited)
    {
        {
            COMPtr<IFixtureClass> replaced = Noted("Replaced");
            mKept = Noted("Kept");
            COMPtr<IFixtureClass> dropped = Noted("Dropped");
            for (IFixtureClass* fixtureClass : {replaced.Get(), mKept.Get(), dropped.Get()})
                store.Add(fixtureClass);
            ASSERT_TRUE(store.Write(Caf(mPath)));
            store.Add(Noted("Added").Get());
            lxe::WorkspaceSaveList fixtures;
            fixtures.push_back(
                {COMPtr<IFixtureClass>(), std::make_unique<HandingMaker>(Noted("Made"), replaced)});
            fixtures.push_back({mKept, nullptr});
            store.StartWrite(Caf(mPath), std::move(fixtures));
        }
        if (waited)
            store.WaitForWrite();
        else
            ASSERT_TRUE(WaitForTheEnd(store));
        ASSERT_TRUE(store.FinishWrite());
        EXPECT_EQ(HeldNames(store), (std::vector<std::string>{"Made", "Kept"}));
        EXPECT_FALSE(Destructions::Get().Of("Made").has_value());
    }

    QTemporaryDir mDir;
    QString mPath = mDir.filePath("Workspace.db");
    COMPtr<IFixtureClass> mKept;
};

constexpr char const* kLetGo[] = {"Replaced", "Dropped", "Added"};

// Each class the save let go of, whichever of its references was the last
// (the maker's, the file's record, the store's entry), is destroyed on
// another thread than the window's.
void ExpectLetGoOffThisThread()
{
    for (char const* name : kLetGo) {
        SCOPED_TRACE(name);
        const std::optional<std::thread::id> thread = Destructions::Get().Of(name);
        ASSERT_TRUE(thread.has_value()) << "still alive";
        EXPECT_NE(*thread, std::this_thread::get_id());
    }
}

// A release held under way ends before the next save's write: a save
// waited for (also one that fails) as an ending waits, one that is not, the
// store's end, also after a new read; until then the classes live, and the
// store works as usual.
TEST_F(WorkspaceReleaseTest, WhatASaveLetsGoOfGoesOnTheWorkerBeforeTheNextWrite)
{
    struct Case {
        char const* name;
        // What comes once the save has ended, with its release under way.
        std::function<void(lxe::MemBasedFixtureStore&, QString const&, ReleaseHold&)> next;
    };
    const Case kCases[] = {
        {"the next save",
         [](lxe::MemBasedFixtureStore& store, QString const& path, ReleaseHold&) {
             EXPECT_TRUE(store.Write(Caf(path)));
         }},
        {"the next save fails",
         [](lxe::MemBasedFixtureStore& store, QString const& path, ReleaseHold&) {
             const QString folder = path + ".folder";
             ASSERT_TRUE(QDir().mkpath(folder));
             EXPECT_FALSE(store.Write(Caf(folder)));
         }},
        {"the next save, not waited for",
         [](lxe::MemBasedFixtureStore& store, QString const& path, ReleaseHold& hold) {
             store.StartWrite(Caf(path));
             hold.Release();
             ASSERT_TRUE(WaitForTheEnd(store));
             // The write began after the release before it.
             ExpectLetGoOffThisThread();
             EXPECT_TRUE(store.FinishWrite());
         }},
        {"a new read, then the store's end",
         [](lxe::MemBasedFixtureStore& store, QString const& path, ReleaseHold&) {
             ASSERT_TRUE(store.Read(Caf(path)));
             EXPECT_EQ(HeldNames(store), (std::vector<std::string>{"Made", "Kept"}));
         }},
        {"the store's end", nullptr},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        Destructions::Get().Clear();
        {
            ReleaseHold hold;
            {
                lxe::MemBasedFixtureStore store;
                SaveTwice(store, false);
                ASSERT_TRUE(hold.WaitHolding());
                for (char const* name : kLetGo)
                    EXPECT_FALSE(Destructions::Get().Of(name).has_value())
                        << name << " went before its release";
                if (c.next)
                    c.next(store, mPath, hold);
                if (std::string(c.name).find("store's end") == std::string::npos)
                    ExpectLetGoOffThisThread();
            }
            ExpectLetGoOffThisThread();
        }
        mKept = COMPtr<IFixtureClass>();
    }
}

// An ending waits for the worker: once the save it waited for is taken,
// everything that save let go of is gone, off the window's thread.
TEST_F(WorkspaceReleaseTest, ASaveWaitedForIsTakenWithItsReleaseDone)
{
    ReleaseHold hold;
    lxe::MemBasedFixtureStore store;
    SaveTwice(store, true);
    ExpectLetGoOffThisThread();
}

// Once the write has ended the fixtures take the classes made for them in
// slices, each ending once its time has passed, however few fixtures it
// served: a fixture's hand-over may take long, and the window waits for the
// slice. The write is under way until the last has, and what the save let
// go of waits for it.
TEST_F(WorkspaceReleaseTest, TheClassesMadeAreHandedOverInSlicesOfBoundedTime)
{
    constexpr int kFixtures = 40;
    constexpr auto kEach = std::chrono::milliseconds(2);
    constexpr auto kSlice = std::chrono::milliseconds(10);
    int handed = 0;
    lxe::MemBasedFixtureStore store;
    lxe::WorkspaceSaveList fixtures;
    for (int index = 0; index < kFixtures; ++index)
        fixtures.push_back({COMPtr<IFixtureClass>(),
                            std::make_unique<HandingMaker>(Noted(("Made " + std::to_string(index)).c_str()),
                                                           Noted(("Held " + std::to_string(index)).c_str()),
                                                           kEach, &handed)});
    store.StartWrite(Caf(mPath), std::move(fixtures));
    ASSERT_TRUE(WaitForTheEnd(store));
    EXPECT_TRUE(store.TakeWriteEnd());
    int slices = 0;
    while (!store.HandOverMade(std::chrono::steady_clock::now() + kSlice)) {
        ++slices;
        EXPECT_TRUE(store.IsWriting());
        EXPECT_LT(handed, kFixtures);
        EXPECT_FALSE(Destructions::Get().Of("Held 0").has_value()) << "let go before the last hand-over";
    }
    EXPECT_GE(slices, 2);
    EXPECT_FALSE(store.IsWriting());
    EXPECT_EQ(handed, kFixtures);
}

// A data folder of the test's own.
class ReleaseDataFolder {
public:
    ReleaseDataFolder() : mOld(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", mDir.path().toUtf8()); }
    ~ReleaseDataFolder() { qputenv("XDG_DATA_HOME", mOld); }

private:
    QTemporaryDir mDir;
    QByteArray mOld;
};

// What one save of the library's workspace did: the lookups of file records
// made on this thread from its start until it was taken, and whether the
// written classes' revision moved.
struct LibrarySave {
    std::uint64_t lookups = 0;
    bool revisionMoved = false;
    bool movedBeforeItsEnd = false;
};

LibrarySave SaveLibrary(lxe::KSFixtureLib& library, lxe::WorkspaceSaveList fixtures)
{
    LibrarySave save;
    const std::uint64_t revision = library.GetWrittenClassesRevision();
    const std::uint64_t lookups = lxe::KeptRecordHash::LookupsOnThisThread();
    library.StartWrite(std::move(fixtures));
    save.movedBeforeItsEnd = library.GetWrittenClassesRevision() != revision;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!library.HasWriteEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(library.FinishWrite());
    save.lookups = lxe::KeptRecordHash::LookupsOnThisThread() - lookups;
    save.revisionMoved = library.GetWrittenClassesRevision() != revision;
    return save;
}

// A workspace of many fixtures read from its file: a save whose fixtures
// are those of the file (nothing changed), one changed among them, one
// added, removed or moved, or the file changed on disk since it was read.
// The window's thread looks up no fixture's file record in any of them (the
// worker does), and the written classes' revision moves exactly where the
// classes written are not the file's, once the save has ended.
TEST_F(WorkspaceReleaseTest, TheWindowsPartOfASaveLooksUpNothingAndTheRevisionMovesOnlyForChange)
{
    localdb_test::EnsureCoreApplication();
    const ReleaseDataFolder data;
    constexpr int kFixtures = 200;
    struct Case {
        char const* name;
        // The fixtures to save, from the classes read; may change the file.
        std::function<lxe::WorkspaceSaveList(std::vector<IFixtureClass*> const&, QString const&)> save;
        bool changed;
    };
    const auto asRead = [](std::vector<IFixtureClass*> const& read) {
        lxe::WorkspaceSaveList fixtures;
        for (IFixtureClass* fixtureClass : read)
            fixtures.push_back({COMPtr<IFixtureClass>(fixtureClass), nullptr});
        return fixtures;
    };
    const Case kCases[] = {
        {"nothing changed", [&](auto const& read, QString const&) { return asRead(read); }, false},
        {"the last one changed",
         [&](auto const& read, QString const&) {
             lxe::WorkspaceSaveList fixtures = asRead(read);
             fixtures.back() = {COMPtr<IFixtureClass>(),
                                std::make_unique<HandingMaker>(Noted("Changed"), fixtures.back().mClass)};
             return fixtures;
         },
         true},
        {"one added",
         [&](auto const& read, QString const&) {
             lxe::WorkspaceSaveList fixtures = asRead(read);
             fixtures.push_back({Noted("New"), nullptr});
             return fixtures;
         },
         true},
        {"the last one removed",
         [&](auto const& read, QString const&) {
             lxe::WorkspaceSaveList fixtures = asRead(read);
             fixtures.pop_back();
             return fixtures;
         },
         true},
        {"the last two swapped",
         [&](auto const& read, QString const&) {
             lxe::WorkspaceSaveList fixtures = asRead(read);
             std::swap(fixtures[kFixtures - 1], fixtures[kFixtures - 2]);
             return fixtures;
         },
         true},
        {"the file replaced since by one of the same bytes",
         [&](auto const& read, QString const& path) {
             const std::string bytes = ReadBytes(path);
             EXPECT_TRUE(QFile::remove(path));
             EXPECT_TRUE(WriteBytes(path, bytes));
             return asRead(read);
         },
         true},
    };
    std::vector<std::string> texts;
    for (int index = 0; index < kFixtures; ++index) {
        const std::string name = "F" + std::to_string(index);
        texts.push_back(
            Encipher(ClassJson(sys::ClassId(sys::ClassId::Generate).c_str(), name.c_str(), "Acme")));
    }
    const QString path = lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(path, File(1, texts)));
        QNetworkAccessManager manager;
        lxe::KSFixtureLib library(manager);
        ASSERT_TRUE(library.Read());
        std::vector<IFixtureClass*> read;
        for (IFixtureClass* fixtureClass : library.GetLocalFixtures())
            read.push_back(fixtureClass);
        ASSERT_EQ(read.size(), std::size_t(kFixtures));
        // Saved twice: the second save starts from the file the first one wrote.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "after the read" : "after a save");
            const LibrarySave save = SaveLibrary(library, c.save(read, path));
            // None per fixture: a move of the records' table hashes its first entry.
            EXPECT_LT(save.lookups, std::uint64_t(kFixtures / 10));
            EXPECT_EQ(save.revisionMoved, c.changed);
            EXPECT_FALSE(save.movedBeforeItsEnd) << "a list made meanwhile shows the classes held before";
            read.clear();
            for (IFixtureClass* fixtureClass : library.GetLocalFixtures())
                read.push_back(fixtureClass);
        }
    }
}

// What a composite over the store lists: name, fixture id and manufacturer of each entry.
std::vector<std::string> Listed(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> listed;
    for (lxe::FixtureIndexEntry const& entry : entries)
        listed.push_back(entry.GetRep()->GetName().toStdString() + " @"
                         + std::to_string(entry.GetFixtureId().GetIndex()) + " "
                         + entry.GetRep()->GetManufacturer().utf8StdString());
    return listed;
}

// A save of changed fixtures whose classes its thread made: their ids and
// index records are made there too, and the kept index of a composite over
// the store, told only the changes, lists what a fresh read lists. Where
// the store's classes were handed out during the write (their ids may have
// moved), this thread renumbers them, to the same listing.
TEST_F(WorkspaceReleaseTest, TheIdsAndIndexRecordsOfTheClassesASaveMadeAreMadeOnItsThread)
{
    constexpr int kFixtures = 60;
    struct Case {
        char const* name;
        // Which fixtures change; the first one removed too.
        std::function<bool(int)> changes;
        bool removeFirst;
        bool handedOutDuringTheWrite;
    };
    const Case kCases[] = {
        {"every fixture changed", [](int) { return true; }, false, false},
        {"every other fixture changed", [](int index) { return index % 2 == 0; }, false, false},
        {"the first removed, the rest changed", [](int) { return true; }, true, false},
        {"every fixture changed, the classes handed out meanwhile", [](int) { return true; }, false, true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const CAF::String path(folder.filePath(QStringLiteral("workspace.ksfix")).toStdString());
        lxe::MemBasedFixtureStore store;
        std::vector<COMPtr<IFixtureClass>> held;
        for (int index = 0; index < kFixtures; ++index) {
            held.emplace_back(store_test::MakeClass(("F" + std::to_string(index)).c_str(), "Acme", {4, 8}).Get());
            store.Add(held.back().Get());
        }
        // A save that removes a class first: ids are no longer positions.
        lxe::WorkspaceSaveList first;
        for (int index = 1; index < kFixtures; ++index)
            first.push_back({held[std::size_t(index)], nullptr});
        held.erase(held.begin());
        store.StartWrite(path, std::move(first));
        store.WaitForWrite();
        ASSERT_TRUE(store.FinishWrite());
        lxe::CompositeFixtureStore composite;
        composite.SetChildStore(lxe::kLocalStore, &store);
        composite.GetIndex();
        const std::uint64_t revision = composite.KeptRevision();

        lxe::WorkspaceSaveList fixtures;
        for (std::size_t index = c.removeFirst ? 1 : 0; index < held.size(); ++index) {
            if (!c.changes(int(index))) {
                fixtures.push_back({held[index], nullptr});
                continue;
            }
            COMPtr<IFixtureClass> made(
                store_test::MakeClass(("Changed " + std::to_string(index)).c_str(), "Beta", {2, 3, 4}).Get());
            fixtures.push_back({COMPtr<IFixtureClass>(), std::make_unique<HandingMaker>(made, held[index])});
        }
        const std::uint64_t built = lxe::FixtureIndexEntryRep::BuiltOnThisThread();
        store.StartWrite(path, std::move(fixtures));
        if (c.handedOutDuringTheWrite)
            store.GetClasses();
        store.WaitForWrite();
        ASSERT_TRUE(store.FinishWrite());

        std::vector<lxe::FixtureId> changed;
        std::vector<lxe::FixtureIndexEntry> entries;
        const bool told = composite.GetIndexChanges(revision, changed, entries);
        EXPECT_EQ(told, !c.handedOutDuringTheWrite) << "handed out, every fixture may have changed";
        lxe::CompositeFixtureStore fresh;
        fresh.SetChildStore(lxe::kLocalStore, &store);
        EXPECT_EQ(Listed(composite.GetIndex()), Listed(fresh.GetIndex()));
        EXPECT_EQ(lxe::FixtureIndexEntryRep::BuiltOnThisThread(), built);
    }
}

} // namespace release_test
} // namespace
