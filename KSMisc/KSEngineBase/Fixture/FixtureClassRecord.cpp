// The fixture class record in the framework's binary stream, and .ksfix files:
// the stream header followed by one full record.

#include "KSEngineBase/Fixture/FixtureClass.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "sys/RegularFile.h"
#include "sys/ReplaceFile.h"

#include <exception>
#include <limits>

namespace lxe {

namespace {

using OutStreamClass =
    ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>;

// Starting size, in bytes, of the growable memory stream that AsKSFIX writes into.
constexpr unsigned int kFirstAllocation = 9192;

void WriteGuid(CAF::OutStream& out, _GUID const& guid)
{
    out->WriteBytes(&guid, sizeof guid);
}

// The GUID comes in by value and is filled from the stream. Read passes the current class id; the
// history loop passes a zero GUID.
_GUID ReadGuid(CAF::InStream& in, _GUID guid)
{
    record::ReadBytes(in, &guid, sizeof guid);
    return guid;
}

// A value the stream could not give keeps the adjuster's own.
double ReadDouble(CAF::InStream& in, double current)
{
    in->ReadDouble(&current);
    return current;
}

} // namespace

HRESULT FixtureClass::Write(IBinOutStream* stream) const
{
    return Write(stream, true);
}

// Fields go out in exactly the order Read takes them. A reduced record carries
// kReducedRecordVersion and stops after the modification version, so it has no user name, id
// history or flags. The one-argument Write always writes a reduced record.
HRESULT FixtureClass::Write(IBinOutStream* stream, bool reduced) const
{
    CAF::OutStream out(stream);
    record::WriteU32(out, reduced ? kReducedRecordVersion : kRecordVersion);
    record::WriteString(out, mName.Str());
    record::WriteString(out, mManufacturer.Str());
    record::WriteU32(out, mPower);
    WriteGuid(out, mClassId.GetGuid());
    record::WriteFlag(out, mSwitch1);
    record::WriteFlag(out, mSwitch2);
    record::WriteFlag(out, mSwitch3);
    record::WriteU32(out, mGelSize);
    record::WriteString(out, mCategory.Str());
    record::WriteU32(out, mCompartments);
    record::WriteU32(out, mLightType);
    mDefn.Write(out);
    out->WriteDouble(mWeight.Value());
    record::WriteString(out, mImage);
    // Only the low 16 bits of the beam type are written, which matches the 16-bit read in Read.
    record::WriteU16(out, static_cast<std::uint16_t>(mBeamType & 0xFFFFu));
    // No count is written for either angle list: Read walks its own mAngles and mTiltPanAngles in
    // the same order, so their lengths must match the writer's.
    for (AngleAdjuster const& angle : mAngles)
        out->WriteDouble(angle.Value());
    for (TiltPanAngleAdjuster const& angle : mTiltPanAngles)
        out->WriteDouble(angle.Value());
    record::WriteString(out, mSymbol);
    record::WriteU32(out, mAddressType);
    record::WriteU32(out, mModificationVersion);
    if (reduced)
        return S_OK;
    record::WriteString(out, CAF::String(mUserName));
    record::WriteU32(out, static_cast<std::uint32_t>(mIdHistory.size()));
    for (sys::ClassId const& id : mIdHistory)
        WriteGuid(out, id.GetGuid());
    record::WriteU32(out, static_cast<std::uint32_t>(mFlags));
    return S_OK;
}

// Fields are read without testing the stream: after a short read values come
// as 0 and the caller judges the stream's state at the end.
HRESULT FixtureClass::Read(IBinInStream* stream)
{
    CAF::InStream in(stream);
    // The version is checked against kOldestRecordVersion only after name, manufacturer, power and
    // GUID are read. A record that is too old therefore throws after those fields have already
    // been set.
    const std::uint32_t version = record::ReadU32(in);
    mName.Set(record::ReadString(in), false);
    mManufacturer.Set(record::ReadString(in), false);
    mPower = record::ReadU32(in);
    mClassId = ReadGuid(in, mClassId.GetGuid());
    if (version < kOldestRecordVersion)
        throw 0;
    mSwitch1 = record::ReadFlag(in);
    mSwitch2 = record::ReadFlag(in);
    mSwitch3 = record::ReadFlag(in);
    mGelSize = record::ReadU32(in);
    mCategory.Set(record::ReadString(in), false);
    mCompartments = record::ReadU32(in);
    mLightType = static_cast<LightType>(record::ReadU32(in));
    mDefn.Read(in);
    mWeight.SetValue(ReadDouble(in, mWeight.Value()), true);
    mImage = record::ReadString(in);
    mBeamType = static_cast<FixtureBeamType>(record::ReadU16(in));
    for (AngleAdjuster& angle : mAngles)
        angle.ValidateAndSet(ReadDouble(in, angle.Value()), false);
    for (TiltPanAngleAdjuster& angle : mTiltPanAngles)
        angle.ValidateAndSet(ReadDouble(in, angle.Value()), false);
    mSymbol = record::ReadString(in);
    // Before version 13 the address type keeps its earlier value. Version 14 adds the modification
    // version, which is 0 for older records; version 15 adds the user name and id history; version
    // 16 adds the flags.
    if (version >= 13)
        mAddressType = static_cast<AddressType>(record::ReadU32(in));
    mModificationVersion = version >= 14 ? record::ReadU32(in) : 0;
    // History and user name are cleared first, so a record older than 15 leaves them empty rather
    // than stale. Flags are not cleared: a record older than 16 keeps the current ones.
    mIdHistory.clear();
    mUserName.clear();
    if (version >= 15) {
        mUserName = ToUtf8(record::ReadString(in));
        const std::uint32_t count = record::ReadU32(in);
        // The count is outside content: GUIDs are taken only while bytes remain.
        for (std::uint32_t i = 0; i < count && !record::Failed(in); ++i) {
            // A GUID is appended only when its whole read succeeded. A record cut short therefore
            // keeps just the entries that were complete.
            const _GUID id = ReadGuid(in, _GUID());
            if (!record::Failed(in))
                mIdHistory.emplace_back(id);
        }
    }
    if (version >= 16)
        mFlags = record::ReadU32(in) & kFixtureFlagsKept;
    return S_OK;
}

// ---- .ksfix files

FixtureClass* FixtureClass::ReadKSFIX(CAF::String const& path)
{
    // A FIFO or a device, an unreadable file or one no stream or memory can hold: no class.
    std::string bytes;
    std::string reason;
    try {
        // The size limit equals the largest length the byte overload accepts, since its memory
        // stream takes an unsigned int size. A read failure or a thrown exception gives null.
        if (!sys::ReadWholeFile(ToUtf8(path), bytes, reason, std::numeric_limits<unsigned int>::max()))
            return nullptr;
    } catch (std::exception const&) {
        return nullptr;
    }
    return ReadKSFIX(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
}

FixtureClass* FixtureClass::ReadKSFIX(unsigned char const* data, std::size_t size)
{
    // Empty input, or more bytes than an unsigned int length can express, gives null before any
    // stream is made.
    if (size == 0 || size > std::numeric_limits<unsigned int>::max())
        return nullptr;
    try {
        // The memory stream only reads the bytes.
        CAF::InStream in(const_cast<unsigned char*>(data), size);
        if (!in.IsValid() || in->StreamState() != S_OK)
            return nullptr;
        // Anything thrown while the class is built from the stream, such as Read's version check,
        // is caught below and gives null.
        auto* fixtureClass = new FixtureClass(0, in.GetStream());
        // A record cut short would give a class built partly from zeros.
        if (FAILED(in->StreamState())) {
            delete fixtureClass;
            return nullptr;
        }
        return fixtureClass;
    } catch (...) {
        return nullptr;
    }
}

std::vector<unsigned char> FixtureClass::AsKSFIX() const
{
    IBinOutStreamClass* streams = OutStreamClass::Get();
    IBinOutStream* stream = nullptr;
    // A missing stream class, a failed create or a null stream gives an empty vector, which
    // WriteKSFIX treats as failure.
    if (streams == nullptr || FAILED(streams->CreateGrowableMemStream(kFirstAllocation, &stream)) || !stream)
        return {};
    CAF::OutStream out(stream);
    stream->Release();
    // The full record is written rather than the reduced one, so a .ksfix file keeps the user
    // name, id history and flags.
    Write(stream, false);
    if (FAILED(out->StreamState()))
        return {};
    unsigned int size = 0;
    // GetBuffer reports the written length through size, and the bytes are copied into the
    // returned vector.
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    return std::vector<unsigned char>(data, data + size);
}

bool FixtureClass::WriteKSFIX(CAF::String const& path) const
{
    const std::vector<unsigned char> bytes = AsKSFIX();
    // An empty vector means AsKSFIX failed: no file is touched and false comes back.
    return !bytes.empty() && sys::ReplaceFile(ToUtf8(path), bytes.data(), bytes.size());
}

} // namespace lxe
