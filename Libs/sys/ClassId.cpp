/*
 * Holds a 16-byte _GUID and builds its braced upper-case text only when first asked, caching the
 * pointer in an atomic so that concurrent c_str calls all end up with one buffer. Text and RFC
 * 4122 input pass through network byte order (CFUUIDBytes) and ConvertToGUID. Ordering compares
 * the raw struct bytes, not the text.
 */
#include "sys/ClassId.h"

#include "sys/GuidText.h"
#include "sys/UuidPlatform.h"
#include "sys/UuidRfc4122.h"

#include <cstring>
#include <memory>

// UuidCompare runs memcmp over the struct, whose multi-byte fields lie in memory in the host's
// byte order, so the order it gives is tied to a little-endian layout.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UuidCompare relies on the fields' byte order");
static_assert(sizeof(_GUID) == 16, "a GUID is 16 bytes");

namespace sys {

namespace {

// Braces, 36 characters and the terminating zero.
constexpr int kTextSize = platform::kUuidTextLength + 3;

} // namespace

ClassId::ClassId() : mGuid{}, mText(nullptr)
{
}

ClassId::ClassId(const _GUID& guid) : mGuid(guid), mText(nullptr)
{
}

ClassId::ClassId(TGenerate) : mText(nullptr)
{
    ConvertToGUID(mGuid, platform::CreateRandomUuid());
}

// Text that does not parse leaves mGuid zeroed, which is the null GUID.
ClassId::ClassId(const char* text) : mGuid{}, mText(nullptr)
{
    CFUUIDBytes network;
    if (platform::UuidFromText(text, network))
        ConvertToGUID(mGuid, network);
}

ClassId::ClassId(const ClassId& other) : mGuid(other.mGuid), mText(nullptr)
{
}

// The cached text belongs to the old GUID, so it is freed here and the next c_str builds it again.
ClassId& ClassId::operator=(const ClassId& other)
{
    if (this != &other) {
        mGuid = other.mGuid;
        delete[] mText.exchange(nullptr);
    }
    return *this;
}

ClassId::~ClassId()
{
    delete[] mText.load();
}

ClassId ClassId::FromRfc4122(const UuidRfc4122& uuid)
{
    CFUUIDBytes network;
    std::memcpy(network.bytes, uuid.Bytes(), sizeof network.bytes);
    _GUID guid;
    ConvertToGUID(guid, network);
    return ClassId(guid);
}

const char* ClassId::c_str() const
{
    if (char* text = mText.load(std::memory_order_acquire))
        return text;
    CFUUIDBytes network;
    ConvertFromGUID(network, mGuid);
    char body[platform::kUuidTextLength + 1];
    platform::UuidToText(network, body);
    // kTextSize is 39: '{' at 0, the 36 digits at 1 to 36, '}' at 37 and the terminating zero at
    // 38.
    std::unique_ptr<char[]> built(new char[kTextSize]);
    built[0] = '{';
    std::memcpy(built.get() + 1, body, platform::kUuidTextLength);
    built[kTextSize - 2] = '}';
    built[kTextSize - 1] = '\0';
    // Another thread may have built it meanwhile: keep the first text.
    char* expected = nullptr;
    // If the exchange succeeds, this object takes ownership of the buffer. If it fails, expected
    // holds the other thread's text and built frees this thread's copy.
    if (mText.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel))
        return built.release();
    return expected;
}

int ClassId::UuidCompare(const ClassId& a, const ClassId& b)
{
    const int order = std::memcmp(&a.mGuid, &b.mGuid, sizeof(_GUID));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ClassId::IsValidGuidStr(const char* text)
{
    return ValidUuidBody(text) != nullptr;
}

} // namespace sys
