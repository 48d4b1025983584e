/*
 * Compares and searches CAF strings by raw UTF-16 unit values, relying on count = length + 1 and a
 * terminator at the end. Equality and ordering use the counts, the static helpers walk
 * NUL-terminated buffers, and the find functions return an index or -1.
 */
#include "CAF/String/CAFString.h"

#include "Base/Assert.h"

#include <cstring>

namespace CAF {

bool String::operator==(String const& other) const
{
    // Sharing one representation means equal; otherwise the counts must match and so must every
    // unit, the terminator included.
    return A == other.A
        || (Count() == other.Count() && std::memcmp(A, other.A, Count() * sizeof(char16_t)) == 0);
}

bool String::operator<(String const& other) const
{
    // Orders by unit value, then by length: "ab" < "abc" and "Z" < "a".
    const std::uint32_t common = std::min(Len(), other.Len());
    for (std::uint32_t i = 0; i < common; ++i) {
        if (A[i] != other.A[i])
            return A[i] < other.A[i];
    }
    return Len() < other.Len();
}

bool String::CaseInsensitiveEqual(String const& other) const
{
    // Texts of different lengths can never match, so uppercase copies are made only when the
    // counts are equal.
    if (Count() != other.Count())
        return false;
    // The copies share the representations; to_upper makes them private before changing them.
    String a(*this);
    String b(other);
    a.to_upper();
    b.to_upper();
    return a == b;
}

bool String::CaseInsensitiveEqual(char16_t const* a, char16_t const* b)
{
    return String(a).CaseInsensitiveEqual(String(b));
}

int String::CompareStr(char16_t const* a, char16_t const* b)
{
    for (;; ++a, ++b) {
        if (*a == *b) {
            if (*a == 0)
                return 0;
            continue;
        }
        if (*a == 0)
            return -1;
        if (*b == 0)
            return 1;
        // Returns the difference of the first unequal units. A shorter text sorts first because
        // its terminator is met first.
        return int(*a) - int(*b);
    }
}

bool String::StrEqual(char16_t const* a, char16_t const* b)
{
    return CompareStr(a, b) == 0;
}

bool String::subcmp(char16_t const* text, char16_t const* prefix)
{
    // Stops at the end of the prefix. A text shorter than the prefix fails at its terminator,
    // which cannot match a non-zero prefix unit.
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

// Compared as a signed byte, so only ASCII characters can be found.
long String::find(char c, unsigned long start) const
{
    KS_ASSERT(start < Count());
    // 'A' looks for unit 0x41. A byte of 0x80 or more becomes negative and matches no unit.
    const int wanted = static_cast<signed char>(c);
    for (unsigned long i = start; i < Len(); ++i) {
        if (static_cast<int>(A[i]) == wanted)
            return static_cast<long>(i);
    }
    return -1;
}

long String::find(String const& other, unsigned long pos) const
{
    KS_ASSERT(pos < Count());
    // An empty other matches at pos whenever pos < Len().
    if (pos >= Len() || other.Len() > Len())
        return -1;
    for (unsigned long i = pos; i + other.Len() <= Len(); ++i) {
        if (std::memcmp(A + i, other.A, other.Len() * sizeof(char16_t)) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

long String::find_last_of(char16_t unit) const
{
    // i-- > 1 visits Len() - 1 down to 1: "abca" searched for 'a' gives 3, but "abc" gives -1.
    for (unsigned long i = Len(); i-- > 1;) {
        if (A[i] == unit)
            return static_cast<long>(i);
    }
    return -1;
}

long String::find_first_not_of(char16_t const* set, unsigned long start) const
{
    for (unsigned long i = start; i < Len(); ++i) {
        if (!ContainedIn(set, A[i]))
            return static_cast<long>(i);
    }
    return -1;
}

long String::find_last_not_of(char16_t const* set, unsigned long start) const
{
    if (start == 0 || Len() == 0)
        return -1;
    // A start past the end begins at the last unit. Index 0 is never examined, so "baa" with the
    // set u"a" gives -1, because the 'b' at index 0 is skipped.
    for (unsigned long i = start >= Len() ? Len() - 1 : start; i >= 1; --i) {
        if (!ContainedIn(set, A[i]))
            return static_cast<long>(i);
    }
    return -1;
}

long String::find_last_not_of(char16_t unit, unsigned long start) const
{
    // A one-unit set with its terminator.
    const char16_t set[2] = {unit, 0};
    return find_last_not_of(set, start);
}

bool String::ContainedIn(char16_t const* set, char16_t unit)
{
    for (; *set; ++set) {
        if (*set == unit)
            return true;
    }
    return false;
}

bool String::AllWhiteSpace(String const& text)
{
    for (char16_t const* u = text.A; *u; ++u) {
        // Only the space unit counts, so tabs and newlines are not white space here; the empty
        // string counts as all white space.
        if (*u != u' ')
            return false;
    }
    return true;
}

String String::SubStr(int start, int count) const
{
    IntegrityCheck();
    // Integrity checks on both sides catch a source or a result whose count disagrees with its
    // NULs.
    String part = substr(start, count);
    part.IntegrityCheck();
    return part;
}

String String::substr(int start, int count) const
{
    KS_ASSERT(start >= 0 && count >= 0 && static_cast<long long>(start) + count <= Len());
    // The counted constructor copies count units; a count of 0 gives the empty string.
    return String(A + start, count);
}

} // namespace CAF
