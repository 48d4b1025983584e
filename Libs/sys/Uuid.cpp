/*
 * Converts between the Uuid fields, _GUID, network-order bytes and text, using the platform's
 * CFUUIDBytes conversions for byte order. Equality compares the four fields. Ordering compares the
 * variant, then Data1 to Data3, then Data4 byte by byte.
 */
#include "sys/Uuid.h"

#include "sys/GuidText.h"
#include "sys/UuidPlatform.h"

#include <cstring>
#include <tuple>

namespace sys {

namespace {

_GUID AsGuid(const Uuid& uuid)
{
    _GUID guid{uuid.Data1, uuid.Data2, uuid.Data3, {}};
    std::memcpy(guid.Data4, uuid.Data4, sizeof guid.Data4);
    return guid;
}

_GUID GuidFromNetworkBytes(const unsigned char* bytes)
{
    CFUUIDBytes network;
    std::memcpy(network.bytes, bytes, sizeof network.bytes);
    _GUID guid;
    ConvertToGUID(guid, network);
    return guid;
}

} // namespace

Uuid::Uuid() : Data1(0), Data2(0), Data3(0), Data4{}
{
}

Uuid::Uuid(const unsigned char* bytes) : Uuid(GuidFromNetworkBytes(bytes))
{
}

Uuid::Uuid(const char* text) : Uuid()
{
    const char* cursor = text;
    // Any failure resets all fields to zero, whatever the parser wrote before it failed.
    if (!cursor || !UuidFromHex(cursor, Data1, Data2, Data3, Data4))
        *this = Uuid();
}

Uuid::Uuid(const _GUID& guid) : Data1(guid.Data1), Data2(guid.Data2), Data3(guid.Data3)
{
    std::memcpy(Data4, guid.Data4, sizeof Data4);
}

Uuid Uuid::Create()
{
    const CFUUIDBytes network = platform::CreateRandomUuid();
    Uuid uuid;
    // These are raw copies with no byte-order conversion, unlike the byte constructor, which goes
    // through ConvertToGUID.
    std::memcpy(&uuid.Data1, network.bytes, 4);
    std::memcpy(&uuid.Data2, network.bytes + 4, 2);
    std::memcpy(&uuid.Data3, network.bytes + 6, 2);
    std::memcpy(uuid.Data4, network.bytes + 8, 8);
    return uuid;
}

std::string Uuid::ToString() const
{
    char text[38];
    char* cursor = text;
    UuidToHex(cursor, Data1, Data2, Data3, Data4);
    return std::string(text, sizeof text);
}

UuidRfc4122 Uuid::ToRfc4122() const
{
    CFUUIDBytes network;
    ConvertFromGUID(network, AsGuid(*this));
    return UuidRfc4122(network.bytes);
}

bool Uuid::IsNull() const
{
    // Null means all four fields are zero, which is what the default constructor gives.
    return *this == Uuid();
}

int Uuid::variant() const
{
    if (IsNull())
        return -1;
    // For example, Data4[0] = 0xA5 (10100101) has its top bit set and top two bits 10, so the
    // variant is 2.
    const std::uint8_t top = Data4[0];
    if ((top & 0x80) == 0)
        return 0;
    if ((top & 0xC0) == 0x80)
        return 2;
    if ((top & 0xE0) == 0xC0)
        return 6;
    return 7;
}

bool Uuid::operator<(const Uuid& other) const
{
    // Because the variant comes first, a null Uuid (variant -1) orders before every other.
    const auto key = [](const Uuid& u) { return std::make_tuple(u.variant(), u.Data1, u.Data2, u.Data3); };
    if (key(*this) != key(other))
        return key(*this) < key(other);
    // memcmp compares Data4 as unsigned bytes, starting from Data4[0].
    return std::memcmp(Data4, other.Data4, sizeof Data4) < 0;
}

bool Uuid::operator==(const Uuid& other) const
{
    return Data1 == other.Data1 && Data2 == other.Data2 && Data3 == other.Data3
        && std::memcmp(Data4, other.Data4, sizeof Data4) == 0;
}

} // namespace sys
