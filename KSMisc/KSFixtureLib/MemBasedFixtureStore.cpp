#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "Base/Assert.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"
#include "sys/RegularFile.h"
#include "sys/ReplaceFile.h"
#include "sys/ThreadsInExit.h"
#include "sys/Trace/Group.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace lxe {

namespace {

sys::trace::Group& WorkspaceTrace()
{
    static sys::trace::Group group("ks.fixlib.workspace");
    return group;
}

void Trace(std::string const& text, sys::trace::Severity severity)
{
    sys::trace::Group& group = WorkspaceTrace();
    if (!group.IsEnabled())
        return;
    std::lock_guard<sys::trace::Group> lock(group);
    group.GetStream() << text << '\0';
    group.TraceMsg(severity);
}

void TraceError(std::string const& text)
{
    Trace(text, sys::trace::Error);
}

std::string Utf8Path(QString const& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// False where the file ends first or cannot be read.
bool ReadAt(int fd, std::uint64_t offset, char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, bytes, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// A killed save leaves the start of a workspace file.
bool IsCutWorkspaceFile(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    std::uint64_t offset = 0;
    return WorkspaceFile::IsCutShort(static_cast<std::uint64_t>(info.st_size),
                                     [fd, &offset](char* bytes, std::size_t count) {
                                         offset += count;
                                         return ReadAt(fd, offset - count, bytes, count);
                                     });
}

// The file a save takes kept records from, open for the save's length.
class KeptFile {
public:
    explicit KeptFile(std::string const& path)
    {
        std::string reason;
        mFd = path.empty() ? -1 : sys::OpenFileToRead(path, reason);
    }
    ~KeptFile()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    KeptFile(KeptFile const&) = delete;
    KeptFile& operator=(KeptFile const&) = delete;

    int Fd() const { return mFd; }

    bool Read(std::uint64_t offset, char* bytes, std::size_t count) const
    {
        return mFd >= 0 && ReadAt(mFd, offset, bytes, count);
    }

    // The file is the one the identity was taken of, as it was then.
    bool Is(std::optional<sys::FileIdentity> const& identity) const
    {
        sys::FileIdentity now;
        return mFd >= 0 && identity.has_value() && sys::IdentityOf(mFd, now) && now == *identity;
    }

private:
    int mFd = -1;
};

// A file (through any link) whose content a failed read may not have taken.
bool IsFileWithContent(std::string const& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::vector<sys::ClassId> MemBasedFixtureStore::GetFixturesClassIds()
{
    std::vector<sys::ClassId> ids;
    for (IFixtureClass* fixtureClass : mClasses)
        ids.push_back(ClassIdOf(fixtureClass));
    return ids;
}

std::vector<FixtureIndexEntry> MemBasedFixtureStore::GetIndex()
{
    std::vector<FixtureIndexEntry> entries;
    for (std::size_t i = 0; i < mClasses.Count(); ++i)
        AddEntriesAt(i, mIds.IdAt(i), entries);
    return entries;
}

std::vector<FixtureIndexEntry> MemBasedFixtureStore::GetIndex(ManufacturerId manufacturer)
{
    std::vector<FixtureIndexEntry> entries;
    if (manufacturer.GetIndex() >= mManufacturerNames.size())
        return entries;
    CAF::String const& name = mManufacturerNames[manufacturer.GetIndex()];
    for (unsigned int i = 0; i < mClasses.GetCount(); ++i) {
        if (ManufacturerOf(mClasses[i]) == name)
            AddEntriesAt(i, mIds.IdAt(i), entries);
    }
    return entries;
}

std::vector<ManufacturerIndexEntry> MemBasedFixtureStore::GetManufacturerIndex()
{
    RebuildManufacturersIndex();
    std::vector<ManufacturerIndexEntry> entries;
    for (std::size_t i = 0; i < mManufacturerNames.size(); ++i)
        entries.push_back({mManufacturerNames[i], ManufacturerId(i)});
    return entries;
}

COMPtr<IFixtureClass> MemBasedFixtureStore::GetClass(FixtureId id)
{
    std::size_t position = 0;
    if (!mIds.PositionOf(id.GetIndex(), mClasses.Count(), position))
        return {};
    return COMPtr<IFixtureClass>(mClasses[static_cast<unsigned int>(position)]);
}

COMPtr<IFixtureClass> MemBasedFixtureStore::GetClass(sys::ClassId const& classId)
{
    for (IFixtureClass* fixtureClass : mClasses) {
        if (ClassIdOf(fixtureClass) == classId)
            return COMPtr<IFixtureClass>(fixtureClass);
    }
    return {};
}

COMPtr<IFixtureClass> MemBasedFixtureStore::GetClass(CAF::String const& name)
{
    for (IFixtureClass* fixtureClass : mClasses) {
        if (LightNameOf(fixtureClass) == name)
            return COMPtr<IFixtureClass>(fixtureClass);
    }
    return {};
}

void MemBasedFixtureStore::Add(IFixtureClass* fixtureClass)
{
    if (fixtureClass != nullptr)
        Append(fixtureClass, gIndexRecordsOf(fixtureClass));
}

void MemBasedFixtureStore::Append(IFixtureClass* fixtureClass, IndexRecords records)
{
    const bool namesCurrent = mNamesRevision == mIds.ClassesRevision();
    if (mRecords && mRecords.use_count() == 1 && mRecords->size() == mClasses.Count())
        mRecords->push_back(std::move(records));
    else
        mRecords.reset();
    mClasses.Add(fixtureClass);
    mIds.Appended(mClasses.Count() - 1);
    if (namesCurrent) {
        NoteManufacturer(ManufacturerOf(fixtureClass));
        mNamesRevision = mIds.ClassesRevision();
    }
}

void MemBasedFixtureStore::AddEntriesAt(std::size_t position, std::uint64_t id,
                                        std::vector<FixtureIndexEntry>& entries) const
{
    if (HasRecords())
        gAddFixtureIndexEntries((*mRecords)[position], entries, static_cast<std::uint32_t>(id));
    else
        gAddFixtureIndexEntries(mClasses[static_cast<unsigned int>(position)], entries, static_cast<std::uint32_t>(id));
}

bool MemBasedFixtureStore::GetRevision(std::uint64_t& revision) const
{
    revision = mIds.Changes().Revision();
    return true;
}

bool MemBasedFixtureStore::GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                                           std::vector<FixtureIndexEntry>& entries)
{
    entries.clear();
    if (!mIds.Changes().ChangedSince(revision, changed))
        return false;
    // Ids ascend in store order. Reserved where the records tell the count:
    // a growth of a large vector searches a heap a save left fragmented.
    std::vector<std::size_t> positions;
    positions.reserve(changed.size());
    std::size_t count = 0;
    for (FixtureId id : changed) {
        std::size_t position = 0;
        if (!mIds.PositionOf(id.GetIndex(), mClasses.Count(), position))
            continue;
        positions.push_back(position);
        count += HasRecords() ? (*mRecords)[position].size() : 0;
    }
    entries.reserve(count);
    for (std::size_t position : positions)
        AddEntriesAt(position, mIds.IdAt(position), entries);
    return true;
}

// The names as they stand now are walked anew only after a change that was
// no append: a read of tens of thousands of classes lists them as it adds them.
void MemBasedFixtureStore::RebuildManufacturersIndex()
{
    if (mNamesRevision != mIds.ClassesRevision()) {
        mNamesNow.clear();
        mNamesSeen.clear();
        for (IFixtureClass* fixtureClass : mClasses)
            NoteManufacturer(ManufacturerOf(fixtureClass));
        mNamesRevision = mIds.ClassesRevision();
    }
    mManufacturerNames = mNamesNow;
}

void MemBasedFixtureStore::NoteManufacturer(CAF::String const& name)
{
    if (mNamesSeen.insert(name).second)
        mNamesNow.push_back(name);
}

// Names are told apart by their code units, as CAF::String compares them.
std::size_t MemBasedFixtureStore::NameHash::operator()(CAF::String const& name) const noexcept
{
    return std::hash<std::u16string_view>()(std::u16string_view(name.A, name.Len()));
}

// ---- the workspace file

namespace {

// A dated copy beside the file, never over an earlier one; false, with the
// reason when asked for, when none could be made.
bool CopyAside(QString const& path, std::string& copy, QString* reason = nullptr)
{
    const QString stem = path + "." + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString backup = stem + ".bak";
    for (int n = 2; QFile::exists(backup); ++n)
        backup = stem + "-" + QString::number(n) + ".bak";
    QFile source(path);
    // Opened first for the reason a copy would not give.
    bool copied = source.open(QIODevice::ReadOnly);
    if (copied) {
        source.close();
        copied = source.copy(backup);
    }
    if (!copied) {
        if (reason != nullptr)
            *reason = source.errorString();
        return false;
    }
    copy = Utf8Path(backup);
    return true;
}

// The new files that saves killed half-way left beside the file go; the
// paths of those of such names that stay.
std::vector<std::string> RemoveSavesLeftBeside(std::string const& name)
{
    sys::LeftBeside left = sys::RemoveAbandonedReplacements(name, IsCutWorkspaceFile);
    if (left.removed > 0)
        Trace(std::to_string(left.removed) + " files that saves ended half-way left beside " + name
                  + " were removed",
              sys::trace::Info);
    return std::move(left.kept);
}

} // namespace

WorkspaceFileRead MemBasedFixtureStore::ReadFile(QString const& path, WorkspaceFile::ClassSink const& sink,
                                                 WorkspaceFile::Progress const& progress,
                                                 std::atomic<bool> const* stop)
{
    const std::string name = Utf8Path(path);
    WorkspaceFileRead read;
    read.mReport.mKeptBeside = RemoveSavesLeftBeside(name);
    struct stat entry {};
    if (::lstat(name.c_str(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return read;
    WorkspaceFileContent content;
    const int fd = sys::OpenFileToRead(name, content.mReport.mReason);
    sys::FileIdentity before;
    sys::FileIdentity after;
    bool identified = fd >= 0 && sys::IdentityOf(fd, before);
    QFile in;
    // Records are read whole into one buffer: a device buffer would only copy
    // each of them once more.
    if (fd >= 0 && in.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const auto source = [&in, stop](char* bytes, std::size_t count) {
            return (stop == nullptr || !*stop)
                && in.read(bytes, static_cast<qint64>(count)) == static_cast<qint64>(count);
        };
        content = WorkspaceFile::Decode(static_cast<std::uint64_t>(in.size()), source, progress, sink);
        if (in.error() != QFileDevice::NoError) {
            content.mReport.mUnreadable = true;
            content.mReport.mReason = in.errorString().toStdString();
        }
        identified = identified && sys::IdentityOf(fd, after) && after == before;
    } else {
        content.mReport.mUnreadable = true;
    }
    if (stop != nullptr && *stop)
        return {};
    read.mTaken = content.mVersionAccepted;
    content.mReport.mKeptBeside = std::move(read.mReport.mKeptBeside);
    read.mReport = content.mReport;
    // A file written to while it was read proves nothing.
    if (identified)
        read.mIdentity = after;
    if (read.mReport.IsLossy()) {
        // Only a file has content that a save could lose.
        read.mReport.mNothingToKeep = !IsFileWithContent(name);
        if (!read.mReport.mNothingToKeep)
            read.mCopyPending = !CopyAside(path, read.mReport.mBackupPath);
        TraceError(read.mReport.Describe(name));
    }
    return read;
}

bool MemBasedFixtureStore::Read(CAF::String const& path, WorkspaceFile::Progress const& progress)
{
    const QString file = ToQString(path);
    std::vector<ReadClass> classes;
    const auto keep = [&classes](COMPtr<FixtureClass> fixtureClass, StoredRecord const& record) {
        IndexRecords records = gIndexRecordsOf(fixtureClass.Get());
        classes.push_back(ReadClass{std::move(fixtureClass), record, std::move(records)});
    };
    const WorkspaceFileRead read = ReadFile(file, keep, progress);
    if (read.mTaken) {
        ClearForRead(file);
        for (ReadClass& taken : classes)
            AddRead(taken.mClass.Get(), taken.mRecord, std::move(taken.mIndexRecords));
    }
    TakeReadOutcome(file, read);
    return read.mTaken;
}

void MemBasedFixtureStore::TakeReadOutcome(QString const& path, WorkspaceFileRead const& read)
{
    mReadReport = read.mReport;
    if (read.mCopyPending)
        mPendingBackup = path;
    // Else the store keeps what it held, and the records of that.
    if (read.mTaken)
        mKeptIdentity = read.mIdentity;
}

void MemBasedFixtureStore::ClearForRead(QString const& path)
{
    mClasses.DeleteRange(0, mClasses.Count());
    mClasses.SetCount(0);
    mIds.Reset(0);
    mRecords = std::make_shared<WorkspaceIndexRecords>();
    mKept.clear();
    mKeptPath = Utf8Path(path);
    mKeptIdentity.reset();
    mFileRecords = 0;
    mNamesNow.clear();
    mNamesSeen.clear();
    mNamesRevision = mIds.ClassesRevision();
    mClearedForRead = mIds.ClassesRevision();
    mMadeIndex.reset();
}

void MemBasedFixtureStore::AddRead(IFixtureClass* fixtureClass, StoredRecord const& record, IndexRecords records)
{
    Append(fixtureClass, std::move(records));
    mKept[fixtureClass] = KeptRecord{COMPtr<IFixtureClass>(fixtureClass), record, mKeptMark};
    ++mFileRecords;
}

// Each class added since the store was emptied for the read moved the
// classes' revision once: the made index stands for the store only where
// those were the read's alone.
void MemBasedFixtureStore::TakeReadIndex(std::unique_ptr<MadeFixtureIndex> made)
{
    mMadeIndex.reset();
    if (!made || mIds.ClassesRevision() != mClearedForRead + made->ClassCount())
        return;
    made->SetRevision(mIds.Changes().Revision());
    mMadeIndex = std::move(made);
}

std::unique_ptr<MadeFixtureIndex> MemBasedFixtureStore::TakeMadeIndex()
{
    return std::move(mMadeIndex);
}

void MemBasedFixtureStore::LetGo(std::vector<FixtureIndexEntry> entries)
{
    mLetGo.insert(
        mLetGo.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

bool MemBasedFixtureStore::Write(CAF::String const& path)
{
    StartWrite(path);
    WaitForWrite();
    return FinishWrite();
}

void MemBasedFixtureStore::StartWrite(CAF::String const& path)
{
    WorkspaceSaveList fixtures;
    fixtures.reserve(mClasses.Count());
    for (IFixtureClass* fixtureClass : mClasses)
        fixtures.push_back(FixtureToSave{COMPtr<IFixtureClass>(fixtureClass), nullptr});
    StartWrite(path, std::move(fixtures));
}

// Nothing here looks anything up: the write looks up the fixtures' records,
// compares them with the classes held and keeps those of the new file on the
// worker.
void MemBasedFixtureStore::StartWrite(CAF::String const& path, WorkspaceSaveList fixtures,
                                      std::function<void()> tellEnd)
{
    KS_ASSERT(!mWriting);
    mWriteError.clear();
    auto save = std::make_shared<WorkspaceSave>();
    WorkspaceSnapshot& snapshot = save->mSnapshot;
    const QString file = ToQString(path);
    snapshot.mPath = Utf8Path(file);
    if (!mPendingBackup.isEmpty() && mPendingBackup == file)
        snapshot.mCopyFirst = file;
    snapshot.mFixtures = std::move(fixtures);
    snapshot.mHeld.reserve(mClasses.Count());
    for (IFixtureClass const* fixtureClass : mClasses)
        snapshot.mHeld.push_back(fixtureClass);
    snapshot.mHeldRevision = mIds.ClassesRevision();
    snapshot.mNumbering = mIds.Numbering();
    if (HasRecords())
        snapshot.mRecords = mRecords;
    snapshot.mFileRecords = mFileRecords;
    snapshot.mKept = std::move(mKept);
    mKept.clear();
    snapshot.mKeptMark = mKeptMark;
    snapshot.mKeptPath = mKeptPath;
    snapshot.mKeptIdentity = mKeptIdentity;
    save->mTotal = static_cast<std::uint32_t>(snapshot.mFixtures.size());
    save->mTellEnd = std::move(tellEnd);
    save->mHold = smHold;
    save->mLetGo = std::move(mLetGo);
    mLetGo.clear();
    mWriting = save;
    mWorker.Give([this, save] { RunWrite(*save); });
}

void MemBasedFixtureStore::MakeAhead(std::shared_ptr<ClassMaker> maker, std::function<void()> made)
{
    mWorker.Give([maker = std::move(maker), made = std::move(made)] {
        maker->Make();
        made();
    });
}

void MemBasedFixtureStore::RunWrite(WorkspaceSave& save)
{
    if (save.mHold != nullptr)
        save.mHold->BeforeWrite(mAwaited);
    WorkspaceWriteOutcome outcome;
    const auto progress = [&save](std::uint32_t done, std::uint32_t) { save.mDone = done; };
    try {
        outcome = WriteFile(save.mSnapshot, progress);
    } catch (std::bad_alloc const&) {
        // Our own code ran out: the old file stays, and the user is told.
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QStringLiteral("not enough memory");
    } catch (std::exception const& error) {
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QString::fromLocal8Bit(error.what());
    }
    const std::lock_guard<std::mutex> lock(mEndLock);
    save.mOutcome = std::move(outcome);
    save.mEnded = true;
    mEnded.notify_all();
    // Under the lock: once a wait has begun, nothing is told.
    if (save.mTellEnd && !mAwaited)
        save.mTellEnd();
}

bool MemBasedFixtureStore::HasWriteEnded() const
{
    const std::lock_guard<std::mutex> lock(mEndLock);
    return mWriting != nullptr && mWriting->mEnded;
}

void MemBasedFixtureStore::WaitForWrite()
{
    if (!mWriting)
        return;
    std::unique_lock<std::mutex> lock(mEndLock);
    mAwaited = true;
    while (!mWriting->mEnded) {
        if (!mWorker.IsInExit()) {
            mEnded.wait_for(lock, sys::kInExitPoll);
            continue;
        }
        // The worker called exit() and never returns: what it left is done
        // here, the write too where that is what it stopped in.
        lock.unlock();
        mWorker.Wait();
        if (!HasWriteEnded())
            RunWrite(*mWriting);
        lock.lock();
    }
}

bool MemBasedFixtureStore::FinishWrite()
{
    const bool saved = mHandingOver ? mWriteSaved : TakeWriteEnd();
    HandOverMade(std::chrono::steady_clock::time_point::max());
    // One who waited for the write, as an ending does, waits for the release too.
    if (mAwaited) {
        mWorker.Wait();
        mAwaited = false;
    }
    return saved;
}

bool MemBasedFixtureStore::TakeWriteEnd()
{
    KS_ASSERT(HasWriteEnded() && !mHandingOver);
    WorkspaceWriteOutcome& outcome = mWriting->mOutcome;
    WorkspaceSnapshot& snapshot = mWriting->mSnapshot;
    if (!outcome.mBackupPath.empty()) {
        mReadReport.mBackupPath = outcome.mBackupPath;
        mPendingBackup.clear();
    }
    mKept = std::move(snapshot.mKept);
    mKeptMark = snapshot.mKeptMark;
    // An outcome lost to a shortage on the worker holds no classes.
    const bool whole = outcome.mClasses && outcome.mClasses->Count() == snapshot.mFixtures.size();
    if (whole)
        TakeWrittenClasses(outcome, snapshot);
    else
        TakeSavedClasses(snapshot.mFixtures);
    mWroteOtherClasses = outcome.mOtherThanTheFile || !whole;
    const bool saved = outcome.mSaved;
    if (saved) {
        mKeptPath = snapshot.mPath;
        mKeptIdentity = outcome.mIdentity;
        mFileRecords = snapshot.mFixtures.size();
    } else {
        mWriteError = outcome.mError;
    }
    mHandingOver = true;
    mWriteSaved = saved;
    mHandEvery = !whole;
    mHandedOver = 0;
    return saved;
}

// A hand-over takes about a microsecond, but a maker's may take longer: the
// clock is read after each.
bool MemBasedFixtureStore::HandOverMade(std::chrono::steady_clock::time_point until)
{
    KS_ASSERT(mHandingOver);
    std::vector<std::size_t> const& made = mWriting->mOutcome.mMade;
    WorkspaceSaveList const& fixtures = mWriting->mSnapshot.mFixtures;
    const std::size_t count = mHandEvery ? fixtures.size() : made.size();
    while (mHandedOver < count) {
        FixtureToSave const& fixture = fixtures[mHandEvery ? mHandedOver : made[mHandedOver]];
        if (fixture.mMaker)
            fixture.mMaker->HandOver(fixture.mClass.Get());
        ++mHandedOver;
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    if (mHandedOver < count)
        return false;
    mHandingOver = false;
    Release();
    return true;
}

void MemBasedFixtureStore::Release()
{
    WorkspaceWriteHold* hold = mWriting->mHold;
    mWorker.Give([this, hold, save = std::move(mWriting)]() mutable {
        if (hold != nullptr)
            hold->BeforeRelease(mAwaited);
        save.reset();
    });
}

// Moved rather than copied: the store's old references go with the outcome,
// and no reference count is touched here.
void MemBasedFixtureStore::TakeWrittenClasses(WorkspaceWriteOutcome& outcome, WorkspaceSnapshot const& snapshot)
{
    if (outcome.mSameAsHeld && mIds.ClassesRevision() == snapshot.mHeldRevision)
        return;
    TakeWrittenIds(outcome, snapshot);
    // The store's records go with the outcome, to be let go on its thread.
    std::swap(mRecords, outcome.mRecords);
    outcome.mReplaced = std::make_unique<utl::InterfaceArray<IFixtureClass>>(mClasses.Count() + 1);
    outcome.mReplaced->Insert(0, mClasses, 0, mClasses.Count(), true);
    mClasses.SetCount(0);
    mClasses.Insert(0, *outcome.mClasses, 0, outcome.mClasses->Count(), true);
    outcome.mClasses->SetCount(0);
}

void MemBasedFixtureStore::TakeWrittenIds(WorkspaceWriteOutcome& outcome, WorkspaceSnapshot const& snapshot)
{
    if (outcome.mNumbering && mIds.ClassesRevision() == snapshot.mHeldRevision)
        mIds.Take(std::move(*outcome.mNumbering), outcome.mRenumbered);
    else
        mIds.Replaced(HeldClasses(), snapshot.mFixtures);
}

std::vector<IFixtureClass const*> MemBasedFixtureStore::HeldClasses() const
{
    std::vector<IFixtureClass const*> held;
    held.reserve(mClasses.Count());
    for (IFixtureClass const* fixtureClass : mClasses)
        held.push_back(fixtureClass);
    return held;
}

void MemBasedFixtureStore::TakeSavedClasses(WorkspaceSaveList const& fixtures)
{
    bool same = fixtures.size() == mClasses.Count();
    for (std::size_t index = 0; same && index < fixtures.size(); ++index)
        same = fixtures[index].mClass.Get() == mClasses[static_cast<unsigned int>(index)];
    if (same)
        return;
    mIds.Replaced(HeldClasses(), fixtures);
    mRecords.reset();
    mClasses.DeleteRange(0, mClasses.Count());
    mClasses.SetCount(0);
    for (FixtureToSave const& fixture : fixtures) {
        // Made, or given back by its maker, whatever the write did.
        KS_ASSERT(fixture.mClass.IsValid());
        mClasses.Add(fixture.mClass.Get());
    }
}

namespace {

// One replacement of the file: each kept record copied, where the file
// replaced is proven unchanged, else read back and checked. `sourceFailed`
// tells that a copy found that file other than it was said to be.
bool ReplaceFromSnapshot(WorkspaceSnapshot& snapshot, std::vector<StoredRecord const*> const& stored,
                         KeptFile const& kept, bool proven, WorkspaceFile::Progress const& progress,
                         bool& sourceFailed, WorkspaceWriteOutcome& outcome)
{
    sys::FileSink const* current = nullptr;
    WorkspaceFile::KeptSource source;
    source.read = [&kept](std::uint64_t offset, char* bytes, std::size_t count) {
        return kept.Read(offset, bytes, count);
    };
    if (proven)
        source.copy = [&](std::uint64_t offset, std::uint64_t count) {
            bool fromFailed = false;
            const bool copied = current->CopyRange(kept.Fd(), offset, count, fromFailed);
            sourceFailed = sourceFailed || fromFailed;
            return copied;
        };
    // A class to encode is made here, when it is first asked for; the
    // sink's thread asks only for classes held (those with a record).
    const WorkspaceFile::ClassAt classAt = [&snapshot](std::size_t index) -> IFixtureClass const* {
        FixtureToSave& fixture = snapshot.mFixtures[index];
        if (!fixture.mClass)
            fixture.mClass = fixture.mMaker->Make();
        return fixture.mClass.Get();
    };
    const auto produce = [&](sys::FileSink const& sink) {
        current = &sink;
        bool written = WorkspaceFile::Encode(
            snapshot.mFixtures.size(), classAt, stored, source, sink, outcome.mWritten, progress);
        // A file changed under the copies gave what it holds now.
        if (written && proven && !kept.Is(snapshot.mKeptIdentity)) {
            sourceFailed = true;
            written = false;
        }
        return written;
    };
    return sys::ReplaceFile(snapshot.mPath, produce, &outcome.mIdentity);
}

// As many distinct records as the file holds, each after the one before: all
// of them, in order, once the count is checked.
template <class Classes>
bool AreTheFilesRecords(Classes const& classes, KeptRecords const& kept)
{
    StoredRecord const* previous = nullptr;
    for (IFixtureClass const* fixtureClass : classes) {
        const auto found = kept.find(fixtureClass);
        if (found == kept.end()
            || (previous != nullptr && found->second.mRecord.mOffset <= previous->mOffset))
            return false;
        previous = &found->second.mRecord;
    }
    return true;
}

// Whether the save writes what the file holds, as the store held it: the
// classes held, none to make, and the file as it was last read or written.
bool WritesWhatTheFileHolds(WorkspaceSnapshot const& snapshot)
{
    if (snapshot.mFixtures.size() != snapshot.mHeld.size() || snapshot.mHeld.size() != snapshot.mFileRecords)
        return false;
    for (std::size_t index = 0; index < snapshot.mFixtures.size(); ++index) {
        FixtureToSave const& fixture = snapshot.mFixtures[index];
        if (fixture.mMaker || fixture.mClass.Get() != snapshot.mHeld[index])
            return false;
    }
    return AreTheFilesRecords(snapshot.mHeld, snapshot.mKept)
        && KeptFile(snapshot.mKeptPath).Is(snapshot.mKeptIdentity);
}

// The record the file replaced holds of each class; null for one to encode.
std::vector<StoredRecord const*> StoredRecordsOf(WorkspaceSnapshot const& snapshot)
{
    std::vector<StoredRecord const*> stored;
    stored.reserve(snapshot.mFixtures.size());
    for (FixtureToSave const& fixture : snapshot.mFixtures) {
        const auto found = fixture.mClass ? snapshot.mKept.find(fixture.mClass.Get()) : snapshot.mKept.end();
        stored.push_back(found != snapshot.mKept.end() ? &found->second.mRecord : nullptr);
    }
    if (snapshot.mKeptPath.empty())
        std::fill(stored.begin(), stored.end(), nullptr);
    return stored;
}

// Whatever the write did, the store holds every fixture's class after it:
// here they are made and put in order for it.
void MakeTheRest(WorkspaceSnapshot& snapshot, WorkspaceWriteOutcome& outcome)
{
    outcome.mSameAsHeld = snapshot.mFixtures.size() == snapshot.mHeld.size();
    outcome.mClasses = std::make_unique<utl::InterfaceArray<IFixtureClass>>(
        static_cast<unsigned int>(snapshot.mFixtures.size() + 1));
    for (std::size_t index = 0; index < snapshot.mFixtures.size(); ++index) {
        FixtureToSave& fixture = snapshot.mFixtures[index];
        if (fixture.mMaker)
            outcome.mMade.push_back(index);
        if (!fixture.mClass)
            fixture.mClass = fixture.mMaker->Make();
        // Made, or given back by its maker, whatever the write did.
        KS_ASSERT(fixture.mClass.IsValid());
        outcome.mClasses->Add(fixture.mClass.Get());
        outcome.mSameAsHeld = outcome.mSameAsHeld && fixture.mClass.Get() == snapshot.mHeld[index];
    }
}

// Each class's index records: those the store knew for a class it held,
// else built here.
std::shared_ptr<WorkspaceIndexRecords> RecordsOf(WorkspaceSnapshot const& snapshot)
{
    std::unordered_map<IFixtureClass const*, std::size_t> heldAt;
    if (snapshot.mRecords) {
        heldAt.reserve(snapshot.mHeld.size());
        for (std::size_t position = 0; position < snapshot.mHeld.size(); ++position)
            heldAt.emplace(snapshot.mHeld[position], position);
    }
    auto records = std::make_shared<WorkspaceIndexRecords>();
    records->reserve(snapshot.mFixtures.size());
    for (FixtureToSave const& fixture : snapshot.mFixtures) {
        const auto held = fixture.mMaker ? heldAt.end() : heldAt.find(fixture.mClass.Get());
        records->push_back(held != heldAt.end() ? (*snapshot.mRecords)[held->second]
                                                : gIndexRecordsOf(fixture.mClass.Get()));
    }
    return records;
}

// The ids the classes take and their index records, here rather than on
// the window's thread; on a shortage the store renumbers them itself.
void RenumberAndIndex(WorkspaceSnapshot& snapshot, WorkspaceWriteOutcome& outcome)
{
    if (outcome.mSameAsHeld)
        return;
    try {
        outcome.mRecords = RecordsOf(snapshot);
        WorkspaceFixtureNumbering numbering = std::move(snapshot.mNumbering);
        outcome.mRenumbered = numbering.Replaced(snapshot.mHeld, snapshot.mFixtures);
        outcome.mNumbering = std::move(numbering);
    } catch (std::bad_alloc const&) {
        outcome.mNumbering.reset();
    }
}

// Marked anew and the unmarked dropped, rather than built anew: a save of
// one change among tens of thousands keeps nearly every entry. Where the file
// was written its records are those of the new file; else the old file's
// stay for the classes still saved.
void UpdateKeptRecords(WorkspaceSnapshot& snapshot, WorkspaceWriteOutcome& outcome)
{
    KeptRecords& kept = snapshot.mKept;
    const std::uint64_t mark = ++snapshot.mKeptMark;
    for (std::size_t index = 0; index < snapshot.mFixtures.size(); ++index) {
        IFixtureClass* fixtureClass = snapshot.mFixtures[index].mClass.Get();
        if (!outcome.mSaved) {
            const auto found = kept.find(fixtureClass);
            if (found != kept.end())
                found->second.mMark = mark;
            continue;
        }
        KS_ASSERT(outcome.mWritten.size() == snapshot.mFixtures.size());
        const auto [entry, added] = kept.try_emplace(fixtureClass);
        if (added)
            entry->second.mClass = COMPtr<IFixtureClass>(fixtureClass);
        entry->second.mRecord = outcome.mWritten[index];
        entry->second.mMark = mark;
    }
    for (auto entry = kept.begin(); entry != kept.end();) {
        if (entry->second.mMark == mark) {
            ++entry;
            continue;
        }
        outcome.mDropped.push_back(std::move(entry->second.mClass));
        entry = kept.erase(entry);
    }
}

} // namespace

std::uint32_t MemBasedFixtureStore::GetWriteDone() const
{
    return mWriting ? mWriting->mDone.load() : 0;
}

std::uint32_t MemBasedFixtureStore::GetWriteTotal() const
{
    return mWriting ? mWriting->mTotal : 0;
}

namespace {

WorkspaceWriteOutcome ReplaceTheFile(WorkspaceSnapshot& snapshot, WorkspaceFile::Progress const& progress)
{
    WorkspaceWriteOutcome outcome;
    std::string const& name = snapshot.mPath;
    if (!snapshot.mCopyFirst.isEmpty()) {
        QString reason;
        if (!CopyAside(snapshot.mCopyFirst, outcome.mBackupPath, &reason)) {
            outcome.mError =
                reason + QStringLiteral("; the file there is kept until a copy of it can be made");
            TraceError("Workspace not saved: the damaged file " + name + " could not be copied first");
            return outcome;
        }
    }
    // Not a FIFO, socket or device, which a save would replace with a file.
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        outcome.mError = QString::fromStdString(sys::NotAFileReason(info.st_mode));
        TraceError("Workspace not saved: " + name + " is no file");
        return outcome;
    }
    const std::vector<StoredRecord const*> stored = StoredRecordsOf(snapshot);
    const KeptFile kept(snapshot.mKeptPath);
    const bool proven = kept.Is(snapshot.mKeptIdentity);
    bool sourceFailed = false;
    outcome.mSaved = ReplaceFromSnapshot(snapshot, stored, kept, proven, progress, sourceFailed, outcome);
    // Read back and checked, each record is encoded again where the file no longer holds it.
    if (!outcome.mSaved && proven && sourceFailed)
        outcome.mSaved = ReplaceFromSnapshot(snapshot, stored, kept, false, progress, sourceFailed, outcome);
    // Taken before the trace, whose own writes may change errno.
    const int error = errno;
    if (outcome.mSaved)
        return outcome;
    outcome.mError = error != 0 ? QString::fromStdString(ErrorText(error))
                                : QStringLiteral("the file could not be written");
    TraceError("Workspace not saved: " + name + " could not be written");
    return outcome;
}

} // namespace

WorkspaceWriteOutcome MemBasedFixtureStore::WriteFile(WorkspaceSnapshot& snapshot,
                                                      WorkspaceFile::Progress const& progress)
{
    // Before the write: it may replace the file.
    const bool unchanged = WritesWhatTheFileHolds(snapshot);
    WorkspaceWriteOutcome outcome;
    try {
        if (!snapshot.mPath.empty())
            outcome = ReplaceTheFile(snapshot, progress);
    } catch (std::bad_alloc const&) {
        // Our own code ran out: the old file stays, and the user is told.
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QStringLiteral("not enough memory");
    }
    outcome.mOtherThanTheFile = !unchanged;
    MakeTheRest(snapshot, outcome);
    RenumberAndIndex(snapshot, outcome);
    UpdateKeptRecords(snapshot, outcome);
    return outcome;
}

bool MemBasedFixtureStore::HoldsWhatTheFileHolds() const
{
    return !mWriting && mClasses.Count() == mFileRecords && KeptFile(mKeptPath).Is(mKeptIdentity)
        && AreTheFilesRecords(mClasses, mKept);
}

bool MemBasedFixtureStore::HoldsWhatTheFileHolds(WorkspaceSaveList const& fixtures) const
{
    if (fixtures.size() != mClasses.Count())
        return false;
    for (std::size_t index = 0; index < fixtures.size(); ++index) {
        if (fixtures[index].mMaker || fixtures[index].mClass.Get() != mClasses[static_cast<unsigned int>(index)])
            return false;
    }
    return HoldsWhatTheFileHolds();
}

MemBasedFixtureStore::MemBasedFixtureStore() = default;

MemBasedFixtureStore::~MemBasedFixtureStore()
{
    mAwaited = true;
    mWorker.Wait();
}

} // namespace lxe
