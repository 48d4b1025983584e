/*
 * Changes string contents under copy-on-write. The mutating methods first get a representation no
 * other string holds, either by copying (COW) or by creating a new one when the old text is not
 * needed, and then edit units and count in place. Appends go through AppendUnits, which writes in
 * place when the representation is private and has room, and otherwise builds a grown copy. Every
 * edit keeps count = length + 1, with a terminator at count - 1.
 */
#include "CAF/String/CAFString.h"

#include "Base/Assert.h"
#include "CAF/String/StringText.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace CAF {
namespace {

// Appends grow by half again, so repeated appends reallocate rarely.
std::uint32_t GrownCapacity(std::uint32_t count)
{
    // A count of 10 gives capacity 15; values past the 32-bit range saturate at 0xFFFFFFFF.
    const double grown = count * 1.5;
    return grown >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(grown);
}

char16_t UpperUnit(char16_t unit)
{
    // Each UTF-16 unit is mapped alone through the C library's wide-character case mapping, and
    // the result is cut to 16 bits.
    return static_cast<char16_t>(std::towupper(unit));
}
char16_t LowerUnit(char16_t unit)
{
    return static_cast<char16_t>(std::towlower(unit));
}

} // namespace

void String::COW()
{
    if (IsShared())
        DoCOW();
}

void String::DoCOW()
{
    StringRep* old = Rep();
    // The copy keeps the count and the capacity; Adopt then releases this string's reference on
    // the shared original.
    Adopt(StringRep::Copy(old->Units(), old->Count(), old->Capacity()));
}

StringRep* String::SetRep()
{
    COW();
    return Rep();
}

StringRep* String::NewRep()
{
    // Unlike SetRep, a shared representation is replaced by a new one of the same capacity,
    // without copying the text.
    if (IsShared())
        Adopt(StringRep::Create(Size()));
    return Rep();
}

// The appended units may lie in this string's own representation: they are
// copied before that representation can be released.
void String::AppendUnits(char16_t const* units, std::uint32_t length)
{
    StringRep* old = Rep();
    // The sum must stay within the 32-bit count.
    KS_ASSERT(length < 0xFFFFFFFFu - old->Count());
    const std::uint32_t count = old->Count() + length;
    if (!old->Shared() && count <= old->Capacity()) {
        // memmove allows the source and the destination to lie in the same buffer. The first
        // appended unit overwrites the old terminator, so a new terminator goes at count - 1.
        std::memmove(old->Units() + old->Count() - 1, units, std::size_t(length) * sizeof(char16_t));
        old->Units()[count - 1] = 0;
        old->SetCount(count);
        return;
    }
    // A shared representation that has room passes on its capacity; otherwise the capacity grows
    // by half. Count 3 plus 5 units into capacity 4 gives count 8 and capacity 12.
    StringRep* rep = StringRep::Create(count > old->Capacity() ? GrownCapacity(count) : old->Capacity());
    // Old units are copied first, before Adopt can release the representation that may hold the
    // appended ones.
    std::memcpy(rep->Units(), old->Units(), std::size_t(old->Count() - 1) * sizeof(char16_t));
    std::memcpy(rep->Units() + old->Count() - 1, units, std::size_t(length) * sizeof(char16_t));
    rep->Units()[count - 1] = 0;
    rep->SetCount(count);
    Adopt(rep);
}

void String::OpPlusEquals(String const& s2)
{
    // Len() units are appended, so the assertion confirms that no NUL hides before the end of the
    // count.
    KS_ASSERT(s2.Len() == StrLenUTF16(s2.A));
    AppendUnits(s2.A, s2.Len());
}

String& String::operator+=(String const& other)
{
    OpPlusEquals(other);
    return *this;
}

String& String::operator+=(char16_t const* text)
{
    AppendUnits(text, text ? StrLenUTF16(text) : 0);
    return *this;
}

String& String::operator+=(char const* text)
{
    // The bytes are widened into a temporary first so that AppendUnits sees one contiguous run; a
    // null text appends nothing.
    std::u16string units;
    for (; text && *text; ++text)
        units.push_back(text::Widen(*text));
    AppendUnits(units.c_str(), static_cast<std::uint32_t>(units.size()));
    return *this;
}

void String::remove(unsigned long first, unsigned long last)
{
    // COW runs even when nothing is removed, so the string may be unshared afterwards.
    COW();
    if (first >= last)
        return;
    KS_ASSERT(first <= Len());
    StringRep* rep = Rep();
    // Removing up to or past the end just truncates: "hello" with first 2 and last 9 leaves "he",
    // count 3.
    if (last >= Len()) {
        rep->Units()[first] = 0;
        rep->SetCount(static_cast<std::uint32_t>(first + 1));
        return;
    }
    // The Count() - last units moved include the terminator: removing 1..3 from "hello" moves
    // "lo\0" to index 1, which gives "hlo" with count 4.
    std::memmove(rep->Units() + first, rep->Units() + last, (Count() - last) * sizeof(char16_t));
    rep->SetCount(static_cast<std::uint32_t>(Count() - (last - first)));
}

// A NUL cannot live inside a string: setting one ends the string there.
void String::SetChar(unsigned int index, char16_t unit)
{
    COW();
    // Indexes at or past the length, the terminator's included, are ignored after the COW.
    if (index >= Len())
        return;
    Rep()->Units()[index] = unit;
    if (unit == 0)
        Rep()->SetCount(index + 1);
}

void String::SetChar(unsigned int index, char byte)
{
    SetChar(index, text::Widen(byte));
}

void String::ChangeUnits(char16_t (*map)(char16_t))
{
    COW();
    // Stops at the first NUL, which the invariants place at the terminator.
    for (char16_t* u = Rep()->Units(); *u; ++u)
        *u = map(*u);
}

void String::to_upper()
{
    ChangeUnits(UpperUnit);
}
void String::to_lower()
{
    ChangeUnits(LowerUnit);
}

void String::Clear()
{
    // A shared representation is left to its other holders, and this string gets a new one of the
    // same capacity.
    if (IsShared()) {
        Adopt(StringRep::Create(Size()));
        return;
    }
    Rep()->Units()[0] = 0;
    Rep()->SetCount(1);
    Rep()->ClearCStr();
}

String& String::erase()
{
    Clear();
    return *this;
}

void String::Set(unsigned long n)
{
    // A private representation with enough room is reused and emptied; otherwise a new one of n
    // units is made, capped at the 32-bit range.
    if (!IsShared() && Size() >= n)
        Clear();
    else
        Adopt(StringRep::Create(static_cast<std::uint32_t>(std::min(n, 0xFFFFFFFFul))));
}

char16_t* String::SetSize(unsigned int size)
{
    // Always makes a new representation; the text is dropped and the caller gets the units to
    // fill.
    Adopt(StringRep::Create(size));
    return A;
}

void String::ClearAndSetSize(unsigned int size)
{
    if (!IsShared() && Size() >= size)
        Clear();
    else
        Adopt(StringRep::Create(size));
}

void String::Resize(unsigned int size)
{
    KS_ASSERT(size >= Count());
    // A private representation that already has the wanted capacity (at least kMinCapacity) is
    // kept; otherwise the text is copied into one of size units.
    if (!IsShared() && Size() == std::max(size, StringRep::kMinCapacity))
        return;
    StringRep* old = Rep();
    Adopt(StringRep::Copy(old->Units(), old->Count(), size));
}

char16_t* String::CloneData(unsigned int size) const
{
    // This string does not hold the new representation; the caller reaches it only through the
    // returned units.
    return StringRep::Copy(A, Count(), size)->Units();
}

} // namespace CAF
