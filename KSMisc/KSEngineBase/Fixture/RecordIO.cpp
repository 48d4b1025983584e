/*
 * Forwards each record value operation to the framework stream's own word, byte and string calls.
 * Readers start every value at 0 before reading, and Failed exposes the stream state that callers
 * test to stop their loops.
 */
#include "KSEngineBase/Fixture/RecordIO.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/Errors/CAFX.h"

namespace lxe {
namespace record {
namespace {

// RefuseRecord throws only this code.
constexpr long kBadVersion = 0x80048204L;

} // namespace

void WriteU32(CAF::OutStream& out, std::uint32_t value)
{
    out->WriteWord32(value);
}

void WriteU16(CAF::OutStream& out, std::uint16_t value)
{
    out->WriteWord16(value);
}

void WriteByte(CAF::OutStream& out, std::uint8_t value)
{
    out->WriteByte(value);
}

void WriteFlag(CAF::OutStream& out, bool value)
{
    // A flag always goes out as one byte holding exactly 0 or 1.
    out->WriteByte(value ? 1 : 0);
}

void WriteString(CAF::OutStream& out, CAF::String const& text)
{
    out->WriteADIString(text.GetADIStringINoAddRef());
}

std::uint32_t ReadU32(CAF::InStream& in)
{
    unsigned int value = 0;
    in->ReadWord32(&value);
    return value;
}

std::uint16_t ReadU16(CAF::InStream& in)
{
    unsigned short value = 0;
    in->ReadWord16(&value);
    return value;
}

bool ReadFlag(CAF::InStream& in)
{
    unsigned char value = 0;
    in->ReadByte(&value);
    return value != 0;
}

CAF::String ReadString(CAF::InStream& in)
{
    return in.ReadString();
}

void ReadBytes(CAF::InStream& in, void* data, unsigned int count)
{
    in->ReadBytes(data, count);
}

bool Failed(CAF::InStream& in)
{
    // True for any error state the stream reports, not only for running out of data.
    return FAILED(in->StreamState());
}

void RefuseRecord()
{
    throw CAF::XCAF(kBadVersion);
}

} // namespace record
} // namespace lxe
