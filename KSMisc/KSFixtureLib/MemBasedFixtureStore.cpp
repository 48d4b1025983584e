#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "Base/Assert.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"
#include "sys/RegularFile.h"
#include "sys/ReplaceFile.h"
#include "sys/Trace/Group.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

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

    bool Read(std::uint64_t offset, char* bytes, std::size_t count) const
    {
        while (mFd >= 0 && count > 0) {
            const ssize_t n = ::pread(mFd, bytes, count, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            bytes += n;
            count -= static_cast<std::size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
        return mFd >= 0;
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
    if (fixtureClass != nullptr)
        mClasses.Add(fixtureClass);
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
    struct stat entry {};
    if (::lstat(name.c_str(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {};
    WorkspaceFileContent content;
    const int fd = sys::OpenFileToRead(name, content.mReport.mReason);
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
    } else {
        content.mReport.mUnreadable = true;
    }
    if (stop != nullptr && *stop)
        return {};
    WorkspaceFileRead read;
    read.mTaken = content.mVersionAccepted;
    read.mReport = content.mReport;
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
    TakeReadOutcome(file, read);
    if (!read.mTaken)
        return false;
    ClearForRead(file);
    for (ReadClass const& read : classes)
        AddRead(read.mClass.Get(), read.mRecord);
    return true;
}

void MemBasedFixtureStore::TakeReadOutcome(QString const& path, WorkspaceFileRead const& read)
{
    mReadReport = read.mReport;
    if (read.mCopyPending)
        mPendingBackup = path;
}

void MemBasedFixtureStore::ClearForRead(QString const& path)
{
    mClasses.DeleteRange(0, mClasses.Count());
    mClasses.SetCount(0);
    mKept.clear();
    mKeptPath = Utf8Path(path);
}

void MemBasedFixtureStore::AddRead(IFixtureClass* fixtureClass, StoredRecord const& record)
{
    Add(fixtureClass);
    mKept[fixtureClass] = KeptRecord{COMPtr<IFixtureClass>(fixtureClass), record};
}

bool MemBasedFixtureStore::Write(CAF::String const& path)
{
    const QString file = ToQString(path);
    const std::string name = Utf8Path(file);
    mWriteError.clear();
    if (!mPendingBackup.isEmpty() && mPendingBackup == file) {
        QString reason;
        if (!CopyAside(file, mReadReport.mBackupPath, &reason)) {
            mWriteError = reason + QStringLiteral("; the file there is kept until a copy of it can be made");
            TraceError("Workspace not saved: the damaged file " + name + " could not be copied first");
            return false;
        }
        mPendingBackup.clear();
    }
    // Not a FIFO, socket or device, which a save would replace with a file.
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        mWriteError = QString::fromStdString(sys::NotAFileReason(info.st_mode));
        TraceError("Workspace not saved: " + name + " is no file");
        return false;
    }
    const std::vector<StoredRecord const*> stored = KeptRecordsOfClasses();
    const KeptFile kept(mKept.empty() ? std::string() : mKeptPath);
    const auto source = [&kept](std::uint64_t offset, char* bytes, std::size_t count) {
        return kept.Read(offset, bytes, count);
    };
    std::vector<StoredRecord> written;
    const auto produce = [&](sys::FileSink const& sink) {
        return WorkspaceFile::Encode(mClasses, stored, source, sink, written);
    };
    const bool saved = sys::ReplaceFile(name, produce);
    // Taken before the trace, whose own writes may change errno.
    const int error = errno;
    if (saved) {
        KeepRecords(name, written);
        return true;
    }
    mWriteError = error != 0 ? QString::fromStdString(ErrorText(error))
                             : QStringLiteral("the file could not be written");
    TraceError("Workspace not saved: " + name + " could not be written");
    return false;
}

bool MemBasedFixtureStore::HoldsWhatTheFileHolds() const
{
    struct stat info {};
    if (mClasses.Count() != mKept.size() || mKeptPath.empty() || ::stat(mKeptPath.c_str(), &info) != 0
        || !S_ISREG(info.st_mode))
        return false;
    const std::vector<StoredRecord const*> records = KeptRecordsOfClasses();
    for (std::size_t index = 0; index < records.size(); ++index)
        if (records[index] == nullptr
            || (index > 0 && records[index]->mOffset <= records[index - 1]->mOffset))
            return false;
    return records.empty()
        || records.back()->mOffset + records.back()->mLength <= static_cast<std::uint64_t>(info.st_size);
}

std::vector<StoredRecord const*> MemBasedFixtureStore::KeptRecordsOfClasses() const
{
    std::vector<StoredRecord const*> records;
    for (IFixtureClass const* fixtureClass : mClasses) {
        const auto found = mKept.find(fixtureClass);
        records.push_back(found != mKept.end() ? &found->second.mRecord : nullptr);
    }
    return records;
}

void MemBasedFixtureStore::KeepRecords(std::string const& path, std::vector<StoredRecord> const& records)
{
    KS_ASSERT(records.size() == mClasses.Count());
    mKept.clear();
    for (unsigned int index = 0; index < mClasses.Count(); ++index) {
        IFixtureClass* fixtureClass = mClasses[index];
        mKept[fixtureClass] = KeptRecord{COMPtr<IFixtureClass>(fixtureClass), records[index]};
    }
    mKeptPath = path;
}

} // namespace lxe
