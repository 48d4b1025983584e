/*
 * Helpers for hand-written parsers. The stream functions peek before reading, so the character
 * that ends a skip stays in the input, and Match restores the read position whenever the caller
 * should not move.
 */
#include "util/Parse.h"

#include "Base/Assert.h"

#include <algorithm>
#include <limits>

namespace utl {
namespace Parse {

namespace {

template <typename Char>
bool IsWs(typename std::basic_istream<Char>::int_type c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Char>
typename std::basic_istream<Char>::int_type SkipWsIn(std::basic_istream<Char>& is)
{
    is.unsetf(std::ios::skipws);
    while (IsWs<Char>(is.peek()))
        is.get();
    return is.peek();
}

void Rewind(std::istream& is, std::istream::pos_type start)
{
    is.clear();
    // tellg gives -1 when the stream had already failed; then there is no position to return to,
    // and only the state is cleared.
    if (start != std::istream::pos_type(-1))
        is.seekg(start);
}

} // namespace

void SplitCommaSepString(const std::string& text, std::vector<std::string>& out)
{
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        if (comma == std::string::npos)
            break;
        out.push_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    // The piece after the last comma, or the whole text when there is none, is always added.
    out.push_back(text.substr(begin));
}

int AtoiSaturated(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Accumulate the magnitude up to one past INT_MAX, which is INT_MIN's magnitude.
    const long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(limit, magnitude * 10 + (*p - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::istream::int_type SkipWs(std::istream& is)
{
    return SkipWsIn(is);
}

std::wistream::int_type SkipWs(std::wistream& is)
{
    return SkipWsIn(is);
}

void SkipUntilEOL(std::istream& is)
{
    is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void SkipShit(std::istream& is)
{
    for (auto c = is.peek(); is && (c == '\n' || c == '\r' || c == ' '); c = is.peek())
        is.get();
}

void SkipNonPrint(std::istream& is)
{
    SkipShit(is);
}

bool Match(std::istream& is, const char* text, bool consume)
{
    const std::istream::pos_type start = is.tellg();
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        char c = 0;
        // Running out of input counts as a difference: the caller may try another literal.
        if (!(is >> c) || c != *p) {
            Rewind(is, start);
            return false;
        }
    }
    if (!consume)
        Rewind(is, start);
    return true;
}

bool Match(std::istream&, const char16_t*, bool)
{
    ::ks::AssertionFailed("0", __FILE__, __LINE__);
}

} // namespace Parse

std::string gulp(std::istream& is)
{
    std::string result;
    char block[4096];
    // read fails on a last partial block but still reports its bytes through gcount, so they are
    // appended before the loop ends at gcount 0.
    while (is.read(block, sizeof block) || is.gcount() > 0)
        result.append(block, static_cast<size_t>(is.gcount()));
    return result;
}

} // namespace utl
