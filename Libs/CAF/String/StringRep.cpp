/*
 * Implements the string storage block. Create and Copy put a header and its UTF-16 units in one
 * malloc block, and FromUnits steps back from the units to that header. The reference count
 * decides the block's lifetime and whether its units may change. Validate_cstr keeps a chain of
 * narrow copies that concurrent readers can rely on.
 */
#include "CAF/String/StringRep.h"

#include "Base/Assert.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace CAF {

StringRep* StringRep::DefaultPtr = nullptr;

StringRep::StringRep(std::uint32_t capacity) : mCapacity(capacity)
{
    Units()[0] = 0;
}

StringRep::~StringRep()
{
    DeleteCache(mCStr.load());
}

StringRep* StringRep::Create(std::uint32_t capacity)
{
    capacity = std::max(capacity, kMinCapacity);
    // Capacity counts units including the terminator; for example, Create(10) becomes 32 units, a
    // block of sizeof(StringRep) plus 64 bytes.
    void* block = std::malloc(sizeof(StringRep) + std::size_t(capacity) * sizeof(char16_t));
    if (!block)
        throw std::bad_alloc();
    return ::new (block) StringRep(capacity);
}

StringRep* StringRep::Copy(char16_t const* units, std::uint32_t count, std::uint32_t capacity)
{
    // count includes the terminator, so the copy is already NUL-terminated; for example, Copy(u,
    // 5, 0) gives capacity 32 and count 5.
    StringRep* rep = Create(std::max(capacity, count));
    std::memcpy(rep->Units(), units, std::size_t(count) * sizeof(char16_t));
    rep->mCount = count;
    return rep;
}

StringRep* StringRep::FromUnits(char16_t const* units)
{
    // The units sit right after the header, so one StringRep back is the header; this holds only
    // for pointers obtained from Units().
    return reinterpret_cast<StringRep*>(const_cast<char16_t*>(units)) - 1;
}

StringRep* StringRep::Default()
{
    // The static initialiser runs once, so after ReleaseDefault clears DefaultPtr this returns
    // null rather than a new representation.
    static StringRep* const made = DefaultPtr = Create(kMinCapacity);
    (void)made;
    return DefaultPtr;
}

void StringRep::ReleaseDefault()
{
    StringRep* rep = DefaultPtr;
    DefaultPtr = nullptr;
    if (rep)
        rep->Release();
}

void StringRep::DeleteCache(CStrCache* cache)
{
    while (cache) {
        CStrCache* older = cache->older;
        delete cache;
        cache = older;
    }
}

bool StringRep::CStrMatches(CStrCache const* cache) const
{
    std::string const& text = cache->text;
    std::size_t i = 0;
    // An unshared representation may have changed its units since the cache was built, so every
    // low byte and the length are checked.
    for (char16_t const* u = Units(); *u; ++u, ++i) {
        if (i >= text.size() || text[i] != static_cast<char>(*u & 0xFF))
            return false;
    }
    return i == text.size();
}

// While shared the units cannot change, so every thread builds the same text
// and the first one published wins. Texts handed out stay until the next
// change: a thread copying this string may still be reading the current one,
// so even an unshared representation frees only the generations before it.
char const* StringRep::Validate_cstr()
{
    CStrCache* current = mCStr.load(std::memory_order_acquire);
    if (current && CStrMatches(current))
        return current->text.c_str();
    auto* fresh = new CStrCache{std::string(), current};
    for (char16_t const* u = Units(); *u; ++u)
        fresh->text.push_back(static_cast<char>(*u & 0xFF));
    // On failure another thread published first, and current now holds its text, which was built
    // from the same units.
    if (!mCStr.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) {
        delete fresh;
        return current->text.c_str();
    }
    if (current && !Shared())
        DeleteCache(std::exchange(current->older, nullptr));
    return fresh->text.c_str();
}

void StringRep::ClearCStr()
{
    DeleteCache(mCStr.exchange(nullptr));
}

HRESULT StringRep::QueryInterface(_GUID const& iid, void** out)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAutoADIString)) {
        AddRef();
        *out = static_cast<IADIString*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

std::int64_t StringRep::InternalAddRef()
{
    KS_ASSERT(m_dwRef != -1L);
    return ++m_dwRef;
}

ULONG StringRep::AddRef()
{
    return static_cast<ULONG>(InternalAddRef());
}

ULONG StringRep::Release()
{
    // At zero, Delete runs the destructor, which frees the cache chain, and operator delete frees
    // the whole block.
    const std::int64_t left = --m_dwRef;
    if (left == 0)
        Delete();
    return static_cast<ULONG>(left);
}

void StringRep::Delete()
{
    delete this;
}

// BSTR and VARIANT text is not supported on this platform.
HRESULT StringRep::SetBStr(unsigned short*)
{
    ks::AssertionFailed("0", __FILE__, __LINE__);
}

HRESULT StringRep::GetBStr(unsigned short**)
{
    ks::AssertionFailed("0", __FILE__, __LINE__);
}

HRESULT StringRep::SetVariant(tagVARIANT*) const
{
    ks::AssertionFailed("0", __FILE__, __LINE__);
}

HRESULT StringRep::IsEmpty(short* empty)
{
    *empty = mCount < 2 ? 1 : 0;
    return S_OK;
}

HRESULT StringRep::GetLength(long* length)
{
    *length = Length();
    return S_OK;
}

HRESULT StringRep::IsEqual(ICAFString const* other, short* equal)
{
    auto* o = const_cast<ICAFString*>(other);
    // The cast below reads the other header directly, so only the framework's own representation
    // can be compared.
    KS_ASSERT_TEXT(o->IsStringRep() == kStringRepKind, "0");
    auto const* rep = static_cast<StringRep const*>(other);
    // The comparison covers mCount units, terminators included; equal answers -1, otherwise 0.
    const bool same = rep == this
        || (rep->mCount == mCount && std::memcmp(rep->Units(), Units(), mCount * sizeof(char16_t)) == 0);
    *equal = same ? -1 : 0;
    return S_OK;
}

HRESULT StringRep::IsShared(short* shared)
{
    *shared = Shared() ? 1 : 0;
    return S_OK;
}

HRESULT StringRep::CopyBytesFromFirstChar(long bufferSize, unsigned short* buffer)
{
    const std::size_t bytes = std::size_t(mCount) * sizeof(char16_t);
    // bufferSize is in bytes and the terminator is copied: abc has count 4 and needs 8 bytes; a
    // smaller or negative size fails without writing.
    if (bufferSize < 0 || std::size_t(bufferSize) < bytes)
        return E_FAIL;
    std::memcpy(buffer, Units(), bytes);
    return S_OK;
}

HRESULT StringRep::LengthAndCharSize(long* length, long* charSize)
{
    *length = Length();
    *charSize = sizeof(char16_t);
    return S_OK;
}

HRESULT StringRep::GetCapacity(long* capacity)
{
    *capacity = static_cast<long>(mCapacity) - 1;
    return S_OK;
}

HRESULT StringRep::CreateNewString(long length, ICAFString** out)
{
    *out = Create(static_cast<std::uint32_t>(std::max(length, 0L)) + 1);
    return S_OK;
}

} // namespace CAF
