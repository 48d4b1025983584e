#pragma once

#include "CAF/String/IADIString.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace CAF {

// The storage block of CAF::String: header, then the NUL-terminated UTF-16 units
// in the same malloc block, so a string is one pointer to the units. The count
// includes the terminator. Shared between strings through an atomic reference
// count; its contents change only while it is unshared.
class StringRep final : public IADIString {
public:
    static constexpr std::uint32_t kMinCapacity = 32;

    // A private empty representation of capacity max(capacity, 32), one reference.
    static StringRep* Create(std::uint32_t capacity);
    // A private copy of count units (terminator included) in capacity max(capacity, count, 32).
    static StringRep* Copy(char16_t const* units, std::uint32_t count, std::uint32_t capacity);
    // The representation in front of a string's units.
    static StringRep* FromUnits(char16_t const* units);
    // The shared empty representation, created on first need; null once released at exit.
    static StringRep* Default();
    static void ReleaseDefault();

    char16_t* Units() { return reinterpret_cast<char16_t*>(this + 1); }
    char16_t const* Units() const { return reinterpret_cast<char16_t const*>(this + 1); }
    std::uint32_t Count() const { return mCount; }
    std::uint32_t* CountRef() { return &mCount; }
    void SetCount(std::uint32_t count) { mCount = count; }
    std::uint32_t Capacity() const { return mCapacity; }
    bool Shared() const { return m_dwRef.load() > 1; }

    // The low byte of each unit up to the first NUL. Built once for as long as
    // the units stay the same, so threads sharing the representation may call it.
    char const* Validate_cstr();
    // Only while unshared.
    void ClearCStr();

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetBStr(unsigned short* text) override;
    HRESULT GetBStr(unsigned short** text) override;
    HRESULT IsEmpty(short* empty) override;
    HRESULT GetLength(long* length) override;
    HRESULT IsEqual(ICAFString const* other, short* equal) override;
    HRESULT IsShared(short* shared) override;
    int IsStringRep() override { return kStringRepKind; }
    HRESULT CopyBytesFromFirstChar(long bufferSize, unsigned short* buffer) override;
    HRESULT LengthAndCharSize(long* length, long* charSize) override;
    HRESULT GetCapacity(long* capacity) override;
    HRESULT CreateNewString(long length, ICAFString** out) override;
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT SetVariant(tagVARIANT* variant) const override;
    long Length() const override { return static_cast<long>(mCount) - 1; }
    void Delete() override;
    char16_t const* utf16() const override { return Units(); }
    long Reserved2() override { return 0; }
    ~StringRep() override;

    static void operator delete(void* block) { std::free(block); }

    static StringRep* DefaultPtr;

private:
    struct CStrCache {
        std::string text;
        CStrCache* older;
    };

    explicit StringRep(std::uint32_t capacity);
    std::int64_t InternalAddRef();
    bool CStrMatches(CStrCache const* cache) const;
    static void DeleteCache(CStrCache* cache);

    std::atomic<CStrCache*> mCStr{nullptr};
    std::atomic<std::int64_t> m_dwRef{1};
    std::uint32_t mCapacity;
    std::uint32_t mCount = 1;
};

} // namespace CAF
