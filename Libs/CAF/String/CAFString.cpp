/*
 * Builds and converts CAF::String values. Each constructor or Init variant fills a new StringRep,
 * or shares the default empty one, and hands it to Adopt, which puts its units into A and releases
 * the previous representation. Copies share one representation by pairing AddRef on the new holder
 * with Release of the old. Foreign ICAFString objects are copied through MakeValidStringRep, and
 * the Post*Fixup methods repair A after an interface call wrote a raw pointer into it. A static
 * test object runs at start-up, and a static cleanup object runs when the process ends.
 */
#include "CAF/String/CAFString.h"

#include "Base/Assert.h"
#include "CAF/String/StringTests.h"
#include "CAF/String/StringText.h"

#include <algorithm>
#include <cstring>

namespace CAF {
namespace {

// Wide text keeps the low 16 bits of each character; a character that comes
// out as 0 ends the text there rather than hiding a NUL inside the string.
template <class Wide>
StringRep* NarrowWide(Wide const* text)
{
    // Counts up to the first unit whose low 16 bits are zero. A null text gives length 0, and so
    // the default string; L"ab" gives length 2 and a representation of count 3.
    std::uint32_t length = 0;
    while (text && static_cast<char16_t>(text[length]) != 0)
        ++length;
    if (length == 0)
        return nullptr;
    // Capacity and count both include the terminator: length + 1.
    StringRep* rep = StringRep::Create(length + 1);
    for (std::uint32_t i = 0; i < length; ++i)
        rep->Units()[i] = static_cast<char16_t>(text[i]);
    rep->Units()[length] = 0;
    rep->SetCount(length + 1);
    return rep;
}

} // namespace

String::String() : A(nullptr)
{
    InitDefault();
}

// Shares the other string's representation. The AddRef balances the Release this string's
// destructor will make.
String::String(String const& other) : A(other.A)
{
    Rep()->AddRef();
}

String::String(char const* text) : A(nullptr)
{
    Init(text);
}

String::String(std::string const& utf8) : A(nullptr)
{
    InitUtf8(utf8);
}

String::String(char16_t const* text) : A(nullptr)
{
    Init(text);
}

String::String(unsigned short const* text) : A(nullptr)
{
    Init(reinterpret_cast<char16_t const*>(text));
}

String::String(char16_t const* text, int nchars) : A(nullptr)
{
    // A non-positive count or a null text gives the empty string without reading any text.
    if (nchars < 1 || !text) {
        InitDefault();
        return;
    }
    // Copies exactly nchars units. The assertion then checks that none of them was a NUL, which
    // would make the stored count disagree with the text's length.
    InitUnits(text, static_cast<std::uint32_t>(nchars));
    KS_ASSERT_TEXT(static_cast<std::uint32_t>(nchars) == StrLenUTF16(A), "nchars == StrLenUTF16(A)");
    IntegrityCheck();
}

String::String(wchar_t const* text) : A(nullptr)
{
    Init(text);
}

String::String(unsigned long n, char16_t unit) : A(nullptr)
{
    // n plus the terminator must fit the 32-bit count.
    KS_ASSERT(n < 0xFFFFFFFFul);
    StringRep* rep = StringRep::Create(static_cast<std::uint32_t>(n + 1));
    std::fill(rep->Units(), rep->Units() + n, unit);
    rep->Units()[n] = 0;
    // A zero unit would leave NULs inside the text, so the count is then 1: an empty string with n
    // + 1 units of capacity. With n = 5 and u' ' the count is 6 and the length 5.
    rep->SetCount(unit ? static_cast<std::uint32_t>(n + 1) : 1);
    Adopt(rep);
}

String::String(void*, unsigned int, int n) : A(nullptr)
{
    KS_ASSERT(n >= 0);
    // The buffer is n + 1 zeros, and count n + 1 is set at once, so Len() reports n before any
    // unit is written.
    StringRep* rep = StringRep::Create(static_cast<std::uint32_t>(n) + 1);
    std::fill(rep->Units(), rep->Units() + n + 1, u'\0');
    rep->SetCount(static_cast<std::uint32_t>(n) + 1);
    Adopt(rep);
}

String::String(ICAFString* text) : A(nullptr)
{
    // A StringRep is shared directly with one more reference; any other ICAFString is copied unit
    // by unit.
    if (text && text->IsStringRep() == kStringRepKind) {
        text->AddRef();
        Adopt(static_cast<StringRep*>(text));
        return;
    }
    MakeValidStringRep(text);
}

String::String(IBinInStream* stream) : A(nullptr)
{
    Read(stream);
}

String::~String()
{
    Rep()->Release();
}

String& String::operator=(String const& other)
{
    // AddRef comes before Release so that self-assignment, where both name the same
    // representation, never drops its last reference first.
    other.Rep()->AddRef();
    StringRep* old = Rep();
    A = other.A;
    old->Release();
    return *this;
}

String& String::operator=(char const* text)
{
    Init(text);
    return *this;
}

String& String::operator=(ICAFString* iStr)
{
    KS_ASSERT(iStr);
    if (iStr->IsStringRep() == kStringRepKind) {
        iStr->AddRef();
        Adopt(static_cast<StringRep*>(iStr));
    } else {
        MakeValidStringRep(iStr);
    }
    return *this;
}

// The representation comes with the reference this string holds from now on.
void String::Adopt(StringRep* rep)
{
    // A is null only while a constructor runs, when there is no old representation to release.
    StringRep* old = A ? Rep() : nullptr;
    // A points at the units, not the header; Rep() recovers the StringRep from that pointer.
    A = rep->Units();
    if (old)
        old->Release();
}

void String::InitDefault()
{
    // Shares the default empty representation with a reference of its own when there is one;
    // otherwise it makes a new representation of kMinCapacity units.
    StringRep* rep = StringRep::Default();
    if (rep)
        rep->AddRef();
    else
        rep = StringRep::Create(StringRep::kMinCapacity);
    Adopt(rep);
}

void String::InitUnits(char16_t const* units, std::uint32_t length)
{
    if (length == 0) {
        InitDefault();
        return;
    }
    StringRep* rep = StringRep::Create(length + 1);
    // Raw units are copied as they are, so a NUL among them is kept; the counted constructor
    // checks for that afterwards.
    std::memcpy(rep->Units(), units, std::size_t(length) * sizeof(char16_t));
    rep->Units()[length] = 0;
    rep->SetCount(length + 1);
    Adopt(rep);
}

void String::Init(char const* text)
{
    // Null and "" both give the shared default.
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0) {
        InitDefault();
        return;
    }
    KS_ASSERT(length < 0xFFFFFFFFu);
    StringRep* rep = StringRep::Create(static_cast<std::uint32_t>(length + 1));
    // Each byte is widened on its own, so UTF-8 sequences are not decoded here; InitUtf8 does
    // that.
    for (std::size_t i = 0; i < length; ++i)
        rep->Units()[i] = text::Widen(text[i]);
    rep->Units()[length] = 0;
    rep->SetCount(static_cast<std::uint32_t>(length + 1));
    Adopt(rep);
    IntegrityCheck();
}

void String::Init(char16_t const* text)
{
    if (!text) {
        InitDefault();
        return;
    }
    InitUnits(text, StrLenUTF16(text));
    IntegrityCheck();
}

void String::Init(wchar_t const* text)
{
    AdoptOrDefault(NarrowWide(text));
}

void String::Init(unsigned int const* text)
{
    AdoptOrDefault(NarrowWide(text));
}

void String::AdoptOrDefault(StringRep* rep)
{
    // NarrowWide returns null for null or empty text, which then lands on the default
    // representation.
    if (rep)
        Adopt(rep);
    else
        InitDefault();
    IntegrityCheck();
}

void String::Init(unsigned short*)
{
    InitDefault();
}

void String::DoAddRef()
{
    Rep()->AddRef();
}

void String::DoRelease()
{
    Rep()->Release();
}

void String::MakeValidStringRep(ICAFString* text)
{
    long length = 0;
    long charSize = 0;
    // Only 2-byte characters whose length fits the 32-bit count are copied. A failed query,
    // another character size or a negative length gives the empty string.
    if (!text || FAILED(text->LengthAndCharSize(&length, &charSize)) || charSize != 2 || length < 0
        || length >= 0xFFFFFFFFL) {
        InitDefault();
        return;
    }
    // The count includes the terminator, and the copy asks for 2 * count bytes: length 3 gives
    // count 4 and 8 bytes.
    const auto count = static_cast<std::uint32_t>(length + 1);
    StringRep* rep = StringRep::Create(count);
    if (FAILED(
            text->CopyBytesFromFirstChar(2 * long(count), reinterpret_cast<unsigned short*>(rep->Units())))) {
        // The new representation was never adopted, so it is released here before the fallback.
        rep->Release();
        InitDefault();
        return;
    }
    // A foreign text may hold a NUL or lack its terminator: keep what comes before.
    rep->Units()[count - 1] = 0;
    // A foreign length of 5 with a NUL at index 2 gives count 3 and length 2.
    rep->SetCount(StrLenUTF16(rep->Units()) + 1);
    Adopt(rep);
    IntegrityCheck();
}

void String::MakeValidStringRepAndRelease(ICAFString* text)
{
    // Takes over the caller's reference: the text is released only after its units were copied or
    // shared.
    MakeValidStringRep(text);
    if (text)
        text->Release();
}

void String::GetADIStringI(ICAFString** out) const
{
    // Hands out the representation itself, with a new reference that the caller owns.
    Rep()->AddRef();
    *out = Rep();
}

ICAFString* String::GetADIStringINoAddRef() const
{
    // Gives no reference, so the pointer is good only while this string holds its representation.
    return Rep();
}

String AdoptString(ICAFString* handed)
{
    // The constructor takes a reference of its own or makes a copy, so the handed reference is
    // released to leave this string as the only new owner.
    String text(handed);
    if (handed)
        handed->Release();
    return text;
}

void String::PostSetFixup()
{
    ICAFString* stored;
    // A holds the bytes of an ICAFString pointer, not units. memcpy reads them out, and A is
    // cleared so that Adopt sees no old representation to release.
    std::memcpy(&stored, &A, sizeof stored);
    A = nullptr;
    if (!stored)
        InitDefault();
    else if (stored->IsStringRep() == kStringRepKind)
        A = static_cast<StringRep*>(stored)->Units();
    else
        MakeValidStringRepAndRelease(stored);
}

void String::PostSetBStrFixup()
{
    // Whatever was stored is dropped without a Release, and the string becomes empty.
    A = nullptr;
    InitDefault();
}

void String::PostCStrStterFixup()
{
    char const* stored;
    // A holds an 8-bit text pointer. It is read out before A is cleared, then widened by Init.
    std::memcpy(&stored, &A, sizeof stored);
    A = nullptr;
    Init(stored);
}

void String::SetVariant(tagVARIANT* variant)
{
    Rep()->SetVariant(variant);
}

char const* String::c_str() const
{
    return Rep()->Validate_cstr();
}

void String::IntegrityCheck() const
{
    // These are the invariants the other functions keep: the count includes the terminator, the
    // count fits the capacity, and no NUL lies before the end.
    KS_ASSERT(Count() >= 1);
    KS_ASSERT(Count() <= Size());
    KS_ASSERT(Len() == StrLenUTF16(A));
}

// The shared empty representation's own reference goes when the process ends;
// the representation itself goes with the last string that still holds it.
struct DefaultCleanUp {
    ~DefaultCleanUp() { StringRep::ReleaseDefault(); }
};

DefaultCleanUp gcleanup;

StringTests::StringTests()
{
    // Runs once at start-up through the static instance: "Hello" plus five spaces must have length
    // 10, which exercises the append path.
    String str1("Hello");
    str1 += String(5ul, u' ');
    KS_ASSERT(str1.length() == 10);
}

static StringTests gStringTests;

} // namespace CAF
