#include "KSFixtureLib/WorkspaceFile.h"

#include "KSFixtureLib/RecordWriterThread.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

namespace lxe {

namespace {

void PutUint32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t Uint32At(char const* bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

// Reads forward through the file's bytes; a read past the end, or one the
// source fails, takes nothing and leaves nothing more to read.
class RecordReader {
public:
    RecordReader(std::uint64_t size, WorkspaceFile::ByteSource const& source)
        : mSize(size), mRemaining(size), mSource(source)
    {
    }

    std::uint64_t Remaining() const { return mRemaining; }
    std::uint64_t Position() const { return mSize - mRemaining; }

    bool GetUint32(std::uint32_t& value)
    {
        char bytes[4];
        if (!Take(bytes, sizeof bytes))
            return false;
        value = Uint32At(bytes);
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
    std::uint64_t mSize;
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
        const std::uint64_t offset = reader.Position();
        if (!reader.Take(bytes.data(), length)) {
            report.mTruncated = true;
            return;
        }
        const StoredRecord record{offset,
                                  length,
                                  StoredRecord::HashOf(bytes.data(), bytes.size()),
                                  StoredRecord::IsOwnForm(bytes.data(), bytes.size())};
        if (COMPtr<FixtureClass> fixtureClass = DecodeRecord(bytes)) {
            if (sink) {
                sink(std::move(fixtureClass), record);
            } else {
                content.mClasses.push_back(std::move(fixtureClass));
                content.mRecords.push_back(record);
            }
        } else
            ++report.mRefusedRecords;
        if (progress)
            progress(i + 1, report.mDeclaredRecords);
    }
    report.mTrailingBytes = reader.Remaining() > 0;
}

// The text as the file's own form has it: the reader stops at a zero byte
// and reads upper-case digits as lower-case ones.
void ToOwnForm(std::string& text)
{
    text.resize(std::strlen(text.c_str()));
    for (char& c : text) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

// The writer's side of a save, in file order: the caller hands over the
// JSON text of each class to encode, then an end; before each, and at the
// end, the records kept in the file replaced are taken from there, when they
// still hash as they did (else encoded here after all), or copied in runs
// where that file is proven unchanged. Each record goes to the sink behind
// its length, and where it landed is noted.
class RecordWriting {
public:
    RecordWriting(std::size_t count, WorkspaceFile::ClassAt const& classAt,
                  std::vector<StoredRecord const*> const& stored, WorkspaceFile::KeptSource const& kept,
                  WorkspaceFile::ByteSink const& sink, std::vector<StoredRecord>& written,
                  WorkspaceFile::Progress const& progress)
        : mCount(count), mClassAt(classAt), mStored(stored), mKept(kept), mSink(sink), mWritten(written),
          mProgress(progress)
    {
    }

    // Whether the record at the index is to be taken from the file replaced.
    bool IsKept(std::size_t index) const { return Kept(index) != nullptr; }

    void JsonTextOf(std::size_t index, std::string& text) const
    {
        auto const* fixtureClass = dynamic_cast<FixtureClass const*>(mClassAt(index));
        KS_ASSERT(fixtureClass != nullptr);
        fixtureClass->JsonText(text);
    }

    // The kept records up to the next one to encode, then that one from its
    // text; after the last, the end's text is not used.
    bool Write(std::string& text)
    {
        while (mNext < mCount && IsKept(mNext)) {
            if (!WriteKeptRun())
                return false;
            Tell();
        }
        if (mNext == mCount)
            return true;
        const bool written = WriteEncoded(mNext++, text);
        Tell();
        return written;
    }

private:
    void Tell() const
    {
        if (mProgress)
            mProgress(static_cast<std::uint32_t>(mNext), static_cast<std::uint32_t>(mCount));
    }

    StoredRecord const* Kept(std::size_t index) const
    {
        return mKept.read && index < mStored.size() ? mStored[index] : nullptr;
    }

    // Copied whole: a kept record in the file's own form, after its length field.
    bool IsCopyable(std::size_t index) const
    {
        StoredRecord const* kept = Kept(index);
        return mKept.copy && kept != nullptr && kept->mOwnForm && kept->mOffset >= 4;
    }

    // The kept records from the next one on that follow each other in the
    // file replaced as they do here go in one copy; else the next is read back.
    bool WriteKeptRun()
    {
        if (!IsCopyable(mNext))
            return WriteKept(mNext++, mKeptText);
        StoredRecord const& first = *Kept(mNext);
        std::size_t end = mNext + 1;
        for (; end < mCount && IsCopyable(end); ++end) {
            StoredRecord const& previous = *Kept(end - 1);
            if (Kept(end)->mOffset != previous.mOffset + previous.mLength + 4)
                break;
        }
        const std::uint64_t from = first.mOffset - 4;
        StoredRecord const& last = *Kept(end - 1);
        const std::uint64_t count = last.mOffset + last.mLength - from;
        for (std::size_t index = mNext; index < end; ++index) {
            mWritten[index] = *Kept(index);
            mWritten[index].mOffset = mPosition + (Kept(index)->mOffset - from);
        }
        mPosition += count;
        mNext = end;
        return mKept.copy(from, count);
    }

    bool WriteKept(std::size_t index, std::string& text)
    {
        StoredRecord const& kept = *Kept(index);
        text.resize(kept.mLength);
        if (!mKept.read(kept.mOffset, text.data(), text.size())
            || StoredRecord::HashOf(text.data(), text.size()) != kept.mHash) {
            // No longer as it was written: the class is encoded after all.
            JsonTextOf(index, text);
            return WriteEncoded(index, text);
        }
        if (kept.mOwnForm)
            return WriteText(index, text, kept.mHash);
        ToOwnForm(text);
        return WriteText(index, text, StoredRecord::HashOf(text.data(), text.size()));
    }

    bool WriteEncoded(std::size_t index, std::string& text)
    {
        FixtureClass::EncipherJsonText(text);
        return WriteText(index, text, StoredRecord::HashOf(text.data(), text.size()));
    }

    bool WriteText(std::size_t index, std::string const& text, std::uint64_t hash)
    {
        StoredRecord& written = mWritten[index];
        written.mOffset = mPosition + 4;
        written.mLength = static_cast<std::uint32_t>(text.size());
        written.mHash = hash;
        written.mOwnForm = true;
        mPosition += 4 + text.size();
        mLengthBytes.clear();
        PutUint32(mLengthBytes, written.mLength);
        return mSink(mLengthBytes.data(), mLengthBytes.size()) && mSink(text.data(), text.size());
    }

    const std::size_t mCount;
    WorkspaceFile::ClassAt const& mClassAt;
    std::vector<StoredRecord const*> const& mStored;
    WorkspaceFile::KeptSource const& mKept;
    WorkspaceFile::ByteSink const& mSink;
    std::vector<StoredRecord>& mWritten;
    WorkspaceFile::Progress const& mProgress;
    std::size_t mNext = 0;
    // Past the header.
    std::uint64_t mPosition = 8;
    std::string mKeptText;
    std::string mLengthBytes;
};

} // namespace

std::uint64_t StoredRecord::HashOf(char const* text, std::size_t length)
{
    return std::hash<std::string_view>()(std::string_view(text, length));
}

// Every byte looked at, without a branch per byte: records run to hundreds of kilobytes.
bool StoredRecord::IsOwnForm(char const* text, std::size_t length)
{
    unsigned char other = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        other |= static_cast<unsigned char>(static_cast<unsigned char>(c - '0') > 9
                                            && static_cast<unsigned char>(c - 'a') > 5);
    }
    return other == 0;
}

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

std::string WorkspaceReadReport::DescribeKeptBeside() const
{
    std::string paths;
    for (std::string const& path : mKeptBeside)
        paths += (paths.empty() ? "" : ", ") + path;
    return "Kept beside the workspace file, as they may be yours: " + paths
        + ". Their names are like those of a save's temporary files, but they are not what an "
          "interrupted save leaves; delete them yourself when you no longer need them.";
}

bool WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass> const& classes, ByteSink const& sink)
{
    std::vector<StoredRecord> written;
    return Encode(classes, {}, KeptSource(), sink, written);
}

bool WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass> const& classes,
                           std::vector<StoredRecord const*> const& stored, KeptSource const& kept,
                           ByteSink const& sink, std::vector<StoredRecord>& written, Progress const& progress)
{
    const ClassAt classAt = [&classes](std::size_t index) { return classes[static_cast<unsigned int>(index)]; };
    return Encode(classes.Count(), classAt, stored, kept, sink, written, progress);
}

// The JSON texts of the classes to encode are built on this thread; the
// cipher, the kept records and the writing run behind on a second one, which
// a kept record reaches without waiting for this one.
bool WorkspaceFile::Encode(std::size_t count, ClassAt const& classAt, std::vector<StoredRecord const*> const& stored,
                           KeptSource const& kept, ByteSink const& sink, std::vector<StoredRecord>& written,
                           Progress const& progress)
{
    std::string bytes;
    PutUint32(bytes, kVersion);
    PutUint32(bytes, static_cast<std::uint32_t>(count));
    if (!sink(bytes.data(), bytes.size()))
        return false;
    written.assign(count, StoredRecord());
    RecordWriting writing(count, classAt, stored, kept, sink, written, progress);
    RecordWriterThread writer([&writing](std::string& text) { return writing.Write(text); });
    bool taken = true;
    std::string text;
    for (std::size_t index = 0; index < count && taken; ++index) {
        if (writing.IsKept(index))
            continue;
        writing.JsonTextOf(index, text);
        taken = writer.Put(text);
    }
    // The end: the kept records after the last one encoded.
    text.clear();
    taken = taken && writer.Put(text);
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

// Read in pieces: only the piece at hand is held.
bool WorkspaceFile::IsCutShort(std::uint64_t size, ByteSource const& source)
{
    constexpr std::uint64_t kPiece = 1 << 20;
    std::uint64_t remaining = size;
    // Up to count bytes, fewer where the file ends; false when the source fails.
    const auto take = [&](char* bytes, std::size_t& count) {
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining));
        remaining -= count;
        return count == 0 || source(bytes, count);
    };
    std::string version;
    PutUint32(version, kVersion);
    char header[8];
    std::size_t got = sizeof header;
    if (!take(header, got)
        || version.compare(0, std::min<std::size_t>(got, 4), header, std::min<std::size_t>(got, 4)) != 0)
        return false;
    if (got < sizeof header)
        return true;
    std::string piece;
    for (std::uint32_t record = 0, declared = Uint32At(header + 4); record < declared; ++record) {
        got = 4;
        if (!take(header, got))
            return false;
        if (got < 4)
            return true;
        for (std::uint64_t length = Uint32At(header); length > 0; length -= got) {
            piece.resize(static_cast<std::size_t>(std::min(length, kPiece)));
            got = piece.size();
            if (!take(piece.data(), got) || !StoredRecord::IsOwnForm(piece.data(), got))
                return false;
            if (got == 0)
                return true;
        }
    }
    // Whole, or with bytes after it that no write gives.
    return false;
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
