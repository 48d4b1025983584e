#include "KSFixtureLib/WorkspaceFile.h"

#include "KSFixtureLib/RecordWriterThread.h"

#include <cstring>
#include <sstream>

namespace lxe {

namespace {

void PutUint32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads forward through the file's bytes; a read past the end, or one the
// source fails, takes nothing and leaves nothing more to read.
class RecordReader {
public:
    RecordReader(std::uint64_t size, WorkspaceFile::ByteSource const& source) : mRemaining(size), mSource(source)
    {
    }

    std::uint64_t Remaining() const { return mRemaining; }

    bool GetUint32(std::uint32_t& value)
    {
        unsigned char bytes[4];
        if (!Take(reinterpret_cast<char*>(bytes), sizeof bytes))
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(bytes[i]) << (8 * i);
        return true;
    }

    bool Take(char* bytes, std::size_t count)
    {
        if (count > mRemaining)
            return false;
        if (!mSource(bytes, count)) {
            mRemaining = 0;
            return false;
        }
        mRemaining -= count;
        return true;
    }

private:
    std::uint64_t mRemaining;
    WorkspaceFile::ByteSource const& mSource;
};

// Null for a record the fixture model refuses.
// The bytes are spent.
COMPtr<FixtureClass> DecodeRecord(std::string& bytes)
{
    try {
        // The text ends at a zero byte.
        return COMPtr<FixtureClass>(new FixtureClass(bytes, 0));
    } catch (...) {
        // Whatever the model throws for bad text, the record is skipped.
        return {};
    }
}

// One record's bytes at a time, in one buffer sized by lengths checked
// against what the file still holds.
void DecodeRecords(RecordReader& reader, WorkspaceFileContent& content,
                   WorkspaceFile::Progress const& progress, WorkspaceFile::ClassSink const& sink)
{
    WorkspaceReadReport& report = content.mReport;
    std::string bytes;
    for (std::uint32_t i = 0; i < report.mDeclaredRecords; ++i) {
        std::uint32_t length = 0;
        if (!reader.GetUint32(length) || length > reader.Remaining()) {
            report.mTruncated = true;
            return;
        }
        bytes.resize(length);
        if (!reader.Take(bytes.data(), length)) {
            report.mTruncated = true;
            return;
        }
        if (COMPtr<FixtureClass> fixtureClass = DecodeRecord(bytes)) {
            if (sink)
                sink(std::move(fixtureClass));
            else
                content.mClasses.push_back(std::move(fixtureClass));
        } else
            ++report.mRefusedRecords;
        if (progress)
            progress(i + 1, report.mDeclaredRecords);
    }
    report.mTrailingBytes = reader.Remaining() > 0;
}

} // namespace

bool WorkspaceReadReport::IsLossy() const
{
    return mUnreadable || mOtherVersion || mTruncated || mTrailingBytes || mRefusedRecords > 0;
}

std::string WorkspaceReadReport::Describe(std::string const& path) const
{
    std::ostringstream text;
    text << "Workspace file " << path << ":";
    if (mUnreadable)
        text << " it cannot be read" << (mReason.empty() ? "" : " (" + mReason + ")") << ";";
    if (mOtherVersion)
        text << " version " << mVersion << " is not one this program reads, nothing was loaded;";
    if (mRefusedRecords > 0)
        text << " " << mRefusedRecords << " of " << mDeclaredRecords << " fixtures could not be read;";
    if (mTruncated)
        text << " the file ends early, fixtures after the damage are lost;";
    if (mTrailingBytes)
        text << " unexpected bytes after the last fixture;";
    if (!mBackupPath.empty())
        text << " the file was kept as " << mBackupPath;
    else if (!mNothingToKeep)
        text << " no copy of the file could be kept";
    std::string line = text.str();
    if (line.back() == ';')
        line.pop_back();
    return line;
}

// The classes' JSON texts are built here, where the classes live; the cipher
// and the writing run one record behind on a second thread.
bool WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass> const& classes, ByteSink const& sink)
{
    std::string bytes;
    PutUint32(bytes, kVersion);
    PutUint32(bytes, static_cast<std::uint32_t>(classes.Count()));
    if (!sink(bytes.data(), bytes.size()))
        return false;
    RecordWriterThread writer([&sink, lengthBytes = std::string()](std::string& text) mutable {
        FixtureClass::EncipherJsonText(text);
        lengthBytes.clear();
        PutUint32(lengthBytes, static_cast<std::uint32_t>(text.size()));
        return sink(lengthBytes.data(), lengthBytes.size()) && sink(text.data(), text.size());
    });
    bool taken = true;
    std::string text;
    for (IFixtureClass* face : classes) {
        auto const* fixtureClass = dynamic_cast<FixtureClass const*>(face);
        KS_ASSERT(fixtureClass != nullptr);
        fixtureClass->JsonText(text);
        taken = writer.Put(text);
        if (!taken)
            break;
    }
    // Throws what the sink threw.
    return writer.Finish() && taken;
}

std::string WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass> const& classes)
{
    std::string file;
    Encode(classes, [&file](char const* bytes, std::size_t count) {
        file.append(bytes, count);
        return true;
    });
    return file;
}

WorkspaceFileContent WorkspaceFile::Decode(std::uint64_t size, ByteSource const& source,
                                           Progress const& progress, ClassSink const& sink)
{
    WorkspaceFileContent content;
    WorkspaceReadReport& report = content.mReport;
    if (size == 0)
        return content;
    RecordReader reader(size, source);
    if (!reader.GetUint32(report.mVersion)) {
        report.mTruncated = true;
        return content;
    }
    if (report.mVersion != kVersion) {
        report.mOtherVersion = true;
        return content;
    }
    content.mVersionAccepted = true;
    if (!reader.GetUint32(report.mDeclaredRecords)) {
        report.mTruncated = true;
        return content;
    }
    DecodeRecords(reader, content, progress, sink);
    return content;
}

WorkspaceFileContent WorkspaceFile::Decode(char const* data, std::size_t size)
{
    std::size_t position = 0;
    return Decode(size, [data, &position](char* bytes, std::size_t count) {
        std::memcpy(bytes, data + position, count);
        position += count;
        return true;
    });
}

} // namespace lxe
