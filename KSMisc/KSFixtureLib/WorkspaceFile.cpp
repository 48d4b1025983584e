#include "KSFixtureLib/WorkspaceFile.h"

#include "KSEngineBase/Fixture/Utf8Text.h"

#include <sstream>

namespace lxe {

namespace {

void PutUint32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads forward through the bytes; a read past the end fails and takes nothing.
class ByteReader {
public:
    ByteReader(char const* data, std::size_t size) : mData(data), mSize(size) {}

    std::size_t Remaining() const { return mSize - mPos; }

    bool GetUint32(std::uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(static_cast<unsigned char>(mData[mPos + i])) << (8 * i);
        mPos += 4;
        return true;
    }

    std::string Take(std::size_t count)
    {
        std::string bytes(mData + mPos, count);
        mPos += count;
        return bytes;
    }

private:
    char const* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// The enciphered text is ASCII, whose units are its UTF-8 bytes; anything
// else takes the general conversion.
std::string RecordBytes(CAF::String const& text)
{
    std::string bytes(text.Len(), '\0');
    for (std::uint32_t i = 0; i < text.Len(); ++i) {
        if (text.A[i] >= 0x80)
            return ToUtf8(text);
        bytes[i] = static_cast<char>(text.A[i]);
    }
    return bytes;
}

// Null for a record the fixture model refuses.
COMPtr<FixtureClass> DecodeRecord(std::string const& bytes)
{
    try {
        // One character per byte, up to a zero byte.
        const CAF::String text(bytes.c_str());
        return COMPtr<FixtureClass>(new FixtureClass(kFixtureFormatEncipheredHex, text, 0));
    } catch (...) {
        // Whatever the model throws for bad text, the record is skipped.
        return {};
    }
}

void DecodeRecords(ByteReader& reader, WorkspaceFileContent& content)
{
    WorkspaceReadReport& report = content.mReport;
    for (std::uint32_t i = 0; i < report.mDeclaredRecords; ++i) {
        std::uint32_t length = 0;
        if (!reader.GetUint32(length) || length > reader.Remaining()) {
            report.mTruncated = true;
            return;
        }
        if (COMPtr<FixtureClass> fixtureClass = DecodeRecord(reader.Take(length)))
            content.mClasses.push_back(std::move(fixtureClass));
        else
            ++report.mRefusedRecords;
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
        text << " it cannot be read;";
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
    else
        text << " no copy of the file could be kept";
    return text.str();
}

std::string WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass> const& classes)
{
    std::vector<std::string> texts;
    std::size_t size = 8;
    for (IFixtureClass* face : classes) {
        auto const* fixtureClass = dynamic_cast<FixtureClass const*>(face);
        KS_ASSERT(fixtureClass != nullptr);
        texts.push_back(RecordBytes(fixtureClass->AsEncryptedHex()));
        size += 4 + texts.back().size();
    }
    // Sized once: a workspace runs to megabytes.
    std::string bytes;
    bytes.reserve(size);
    PutUint32(bytes, kVersion);
    PutUint32(bytes, static_cast<std::uint32_t>(texts.size()));
    for (std::string const& text : texts) {
        PutUint32(bytes, static_cast<std::uint32_t>(text.size()));
        bytes += text;
    }
    return bytes;
}

WorkspaceFileContent WorkspaceFile::Decode(char const* data, std::size_t size)
{
    WorkspaceFileContent content;
    WorkspaceReadReport& report = content.mReport;
    if (size == 0)
        return content;
    ByteReader reader(data, size);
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
    DecodeRecords(reader, content);
    return content;
}

} // namespace lxe
