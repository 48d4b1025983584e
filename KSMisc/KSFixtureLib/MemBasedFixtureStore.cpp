#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "Base/Assert.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceWriteThread.h"
#include "sys/RegularFile.h"
#include "sys/ReplaceFile.h"
#include "sys/Trace/Group.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <unordered_set>

namespace lxe {

namespace {

sys::trace::Group& WorkspaceTrace()
{
    static sys::trace::Group group("ks.fixlib.workspace");
    return group;
}

void TraceError(std::string const& text)
{
    sys::trace::Group& group = WorkspaceTrace();
    if (!group.IsEnabled())
        return;
    std::lock_guard<sys::trace::Group> lock(group);
    group.GetStream() << text << '\0';
    group.TraceMsg(sys::trace::Error);
}

std::string Utf8Path(QString const& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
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
        while (mFd >= 0 && count > 0) {
            const ssize_t n = ::pread(mFd, bytes, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            count -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return mFd >= 0;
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
    for (unsigned int i = 0; i < mClasses.GetCount(); ++i)
        gAddFixtureIndexEntries(mClasses[i], entries, i);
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
            gAddFixtureIndexEntries(mClasses[i], entries, i);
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
    if (id.GetIndex() >= mClasses.GetCount())
        return {};
    return COMPtr<IFixtureClass>(mClasses[static_cast<unsigned int>(id.GetIndex())]);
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
    if (fixtureClass == nullptr)
        return;
    mClasses.Add(fixtureClass);
    ++mRevision;
}

bool MemBasedFixtureStore::GetRevision(std::uint64_t& revision) const
{
    revision = mRevision;
    return true;
}

// Names are compared by their code units, as CAF::String compares them.
void MemBasedFixtureStore::RebuildManufacturersIndex()
{
    mManufacturerNames.clear();
    std::unordered_set<std::u16string> seen;
    for (IFixtureClass* fixtureClass : mClasses) {
        CAF::String name = ManufacturerOf(fixtureClass);
        if (seen.emplace(name.A, name.Len()).second)
            mManufacturerNames.push_back(std::move(name));
    }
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

} // namespace

WorkspaceFileRead MemBasedFixtureStore::ReadFile(QString const& path, WorkspaceFile::ClassSink const& sink,
                                                 WorkspaceFile::Progress const& progress,
                                                 std::atomic<bool> const* stop)
{
    const std::string name = Utf8Path(path);
    sys::RemoveAbandonedReplacements(name);
    struct stat entry {};
    if (::lstat(name.c_str(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {};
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
    WorkspaceFileRead read;
    read.mTaken = content.mVersionAccepted;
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
        classes.push_back(ReadClass{std::move(fixtureClass), record});
    };
    const WorkspaceFileRead read = ReadFile(file, keep, progress);
    if (read.mTaken) {
        ClearForRead(file);
        for (ReadClass const& taken : classes)
            AddRead(taken.mClass.Get(), taken.mRecord);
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
    ++mRevision;
    mKept.clear();
    mKeptPath = Utf8Path(path);
    mKeptIdentity.reset();
    mFileRecords = 0;
}

void MemBasedFixtureStore::AddRead(IFixtureClass* fixtureClass, StoredRecord const& record)
{
    Add(fixtureClass);
    mKept[fixtureClass] = KeptRecord{COMPtr<IFixtureClass>(fixtureClass), record, mKeptMark};
    ++mFileRecords;
}

bool MemBasedFixtureStore::Write(CAF::String const& path)
{
    StartWrite(path);
    WaitForWrite();
    return FinishWrite();
}

void MemBasedFixtureStore::StartWrite(CAF::String const& path)
{
    KS_ASSERT(!mWriting);
    mWriteError.clear();
    mWriting = std::make_unique<WorkspaceWriteThread>(Snapshot(ToQString(path)), &WriteFile);
}

bool MemBasedFixtureStore::HasWriteEnded() const
{
    return mWriting != nullptr && mWriting->HasEnded();
}

void MemBasedFixtureStore::WaitForWrite()
{
    if (mWriting)
        mWriting->Wait();
}

bool MemBasedFixtureStore::FinishWrite()
{
    KS_ASSERT(HasWriteEnded());
    WorkspaceWriteOutcome const& outcome = mWriting->Outcome();
    if (!outcome.mBackupPath.empty()) {
        mReadReport.mBackupPath = outcome.mBackupPath;
        mPendingBackup.clear();
    }
    const bool saved = outcome.mSaved;
    if (saved)
        KeepRecords(mWriting->Snapshot(), outcome);
    else
        mWriteError = outcome.mError;
    mWriting.reset();
    return saved;
}

WorkspaceSnapshot MemBasedFixtureStore::Snapshot(QString const& path) const
{
    WorkspaceSnapshot snapshot;
    snapshot.mPath = Utf8Path(path);
    if (!mPendingBackup.isEmpty() && mPendingBackup == path)
        snapshot.mCopyFirst = path;
    snapshot.mRecords.reserve(mClasses.Count());
    std::vector<bool> kept;
    kept.reserve(mClasses.Count());
    for (IFixtureClass* fixtureClass : mClasses) {
        snapshot.mClasses.Add(fixtureClass);
        const auto found = mKept.find(fixtureClass);
        kept.push_back(found != mKept.end());
        snapshot.mRecords.push_back(found != mKept.end() ? found->second.mRecord : StoredRecord());
    }
    for (std::size_t index = 0; index < kept.size(); ++index)
        snapshot.mKept.push_back(kept[index] ? &snapshot.mRecords[index] : nullptr);
    if (std::find(kept.begin(), kept.end(), true) != kept.end()) {
        snapshot.mKeptPath = mKeptPath;
        snapshot.mKeptIdentity = mKeptIdentity;
    }
    return snapshot;
}

namespace {

// One replacement of the file: each kept record copied, where the file
// replaced is proven unchanged, else read back and checked. `sourceFailed`
// tells that a copy found that file other than it was said to be.
bool ReplaceFromSnapshot(WorkspaceSnapshot const& snapshot, KeptFile const& kept, bool proven,
                         WorkspaceFile::Progress const& progress, bool& sourceFailed,
                         WorkspaceWriteOutcome& outcome)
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
    const auto produce = [&](sys::FileSink const& sink) {
        current = &sink;
        bool written = WorkspaceFile::Encode(
            snapshot.mClasses, snapshot.mKept, source, sink, outcome.mWritten, progress);
        // A file changed under the copies gave what it holds now.
        if (written && proven && !kept.Is(snapshot.mKeptIdentity)) {
            sourceFailed = true;
            written = false;
        }
        return written;
    };
    return sys::ReplaceFile(snapshot.mPath, produce, &outcome.mIdentity);
}

} // namespace

std::uint32_t MemBasedFixtureStore::GetWriteDone() const
{
    return mWriting ? mWriting->Done() : 0;
}

std::uint32_t MemBasedFixtureStore::GetWriteTotal() const
{
    return mWriting ? mWriting->Total() : 0;
}

WorkspaceWriteOutcome MemBasedFixtureStore::WriteFile(WorkspaceSnapshot const& snapshot,
                                                      WorkspaceFile::Progress const& progress)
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
    const KeptFile kept(snapshot.mKeptPath);
    const bool proven = kept.Is(snapshot.mKeptIdentity);
    bool sourceFailed = false;
    outcome.mSaved = ReplaceFromSnapshot(snapshot, kept, proven, progress, sourceFailed, outcome);
    // Read back and checked, each record is encoded again where the file no longer holds it.
    if (!outcome.mSaved && proven && sourceFailed)
        outcome.mSaved = ReplaceFromSnapshot(snapshot, kept, false, progress, sourceFailed, outcome);
    // Taken before the trace, whose own writes may change errno.
    const int error = errno;
    if (outcome.mSaved)
        return outcome;
    outcome.mError = error != 0 ? QString::fromStdString(ErrorText(error))
                                : QStringLiteral("the file could not be written");
    TraceError("Workspace not saved: " + name + " could not be written");
    return outcome;
}

bool MemBasedFixtureStore::HoldsWhatTheFileHolds() const
{
    if (mClasses.Count() != mFileRecords || !KeptFile(mKeptPath).Is(mKeptIdentity))
        return false;
    // As many distinct records as the file holds, each after the one before: all of them, in order.
    StoredRecord const* previous = nullptr;
    for (IFixtureClass const* fixtureClass : mClasses) {
        const auto kept = mKept.find(fixtureClass);
        if (kept == mKept.end() || (previous != nullptr && kept->second.mRecord.mOffset <= previous->mOffset))
            return false;
        previous = &kept->second.mRecord;
    }
    return true;
}

// Marked anew and the unmarked dropped, rather than built anew: a save of
// one change among tens of thousands keeps nearly every entry.
void MemBasedFixtureStore::KeepRecordsOnlyOf(std::vector<IFixtureClass const*> const& classes)
{
    ++mKeptMark;
    for (IFixtureClass const* fixtureClass : classes) {
        const auto found = mKept.find(fixtureClass);
        if (found != mKept.end())
            found->second.mMark = mKeptMark;
    }
    DropUnmarkedRecords();
}

void MemBasedFixtureStore::KeepRecords(WorkspaceSnapshot const& snapshot,
                                       WorkspaceWriteOutcome const& written)
{
    utl::InterfaceArray<IFixtureClass> const& classes = snapshot.mClasses;
    KS_ASSERT(written.mWritten.size() == classes.Count());
    ++mKeptMark;
    for (unsigned int index = 0; index < classes.Count(); ++index) {
        IFixtureClass* fixtureClass = classes[index];
        const auto [kept, added] = mKept.try_emplace(fixtureClass);
        if (added)
            kept->second.mClass = COMPtr<IFixtureClass>(fixtureClass);
        kept->second.mRecord = written.mWritten[index];
        kept->second.mMark = mKeptMark;
    }
    DropUnmarkedRecords();
    mKeptPath = snapshot.mPath;
    mKeptIdentity = written.mIdentity;
    mFileRecords = classes.Count();
}

void MemBasedFixtureStore::DropUnmarkedRecords()
{
    for (auto kept = mKept.begin(); kept != mKept.end();) {
        if (kept->second.mMark != mKeptMark)
            kept = mKept.erase(kept);
        else
            ++kept;
    }
}

MemBasedFixtureStore::MemBasedFixtureStore() = default;

MemBasedFixtureStore::~MemBasedFixtureStore() = default;

} // namespace lxe
