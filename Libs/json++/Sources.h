#pragma once

// The two inputs of the reader, a text in memory and a standard input stream,
// and the byte classes it uses.
// Both hand out bytes as 0-255 and -1 at the end, and take back with putBack
// the bytes they handed out, most recent first. A number is read from the
// bytes numberText offers; takeNumber keeps as many as it used.

#include "json++/NumberText.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace jsonxx {
namespace detail {

constexpr int kEnd = -1;

// ---- byte classes of the C locale, whatever the process locale ----

inline bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The first quote or backslash in the text, or its end; eight bytes at a time.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest byte comes first");
inline const char* FindQuoteOrBackslash(const char* p, const char* end, char quote)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t quotes = kOnes * static_cast<unsigned char>(quote);
    const std::uint64_t backslashes = kOnes * static_cast<unsigned char>('\\');
    for (; end - p >= 8; p += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const std::uint64_t q = bytes ^ quotes;
        const std::uint64_t b = bytes ^ backslashes;
        // A zero byte in q or b marks a hit; the lowest mark is exact.
        const std::uint64_t hits = ((q - kOnes) & ~q & kHighs) | ((b - kOnes) & ~b & kHighs);
        if (hits != 0)
            return p + (__builtin_ctzll(hits) >> 3);
    }
    while (p < end && *p != quote && *p != '\\')
        ++p;
    return p;
}

// The first byte that is no white space, or the end. Fixture texts are
// indented with runs of tabs: sixteen bytes are tested at a time.
inline const char* SkipSpaceBytes(const char* p, const char* end)
{
    if (p < end && !IsSpace(static_cast<unsigned char>(*p)))
        return p;
#ifdef __SSE2__
    const __m128i spaces = _mm_set1_epi8(' ');
    const __m128i tabs = _mm_set1_epi8('\t');
    const __m128i fours = _mm_set1_epi8(4);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // "\t" to "\r" become 0 to 4, every other byte more.
        const __m128i controls = _mm_sub_epi8(bytes, tabs);
        const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(controls, fours), controls);
        const __m128i isSpace = _mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), isControl);
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(isSpace)) & 0xFFFFu;
        if (others != 0)
            return p + __builtin_ctz(others);
    }
#endif
    while (p < end && IsSpace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

class TextSource {
public:
    TextSource(const char* begin, const char* end) : mBegin(begin), mPos(begin), mEnd(end) {}

    int get() { return mPos < mEnd ? static_cast<unsigned char>(*mPos++) : kEnd; }
    int peek() const { return mPos < mEnd ? static_cast<unsigned char>(*mPos) : kEnd; }
    void putBack(int) { --mPos; }

    void skipSpaces() { mPos = SkipSpaceBytes(mPos, mEnd); }

    // Copies the bytes up to the next quote, backslash or the end.
    void appendPlain(std::string& out, char quote)
    {
        const char* start = mPos;
        mPos = FindQuoteOrBackslash(mPos, mEnd, quote);
        out.append(start, static_cast<size_t>(mPos - start));
    }

    // Numbers are read in place, without a copy.
    std::string_view numberText() const { return std::string_view(mPos, static_cast<size_t>(mEnd - mPos)); }
    void takeNumber(size_t length) { mPos += length; }

    void close() {}

    // Bytes read so far.
    size_t offset() const { return static_cast<size_t>(mPos - mBegin); }

private:
    const char* mBegin;
    const char* mPos;
    const char* mEnd;
};

// The stream's own putback may hold a single byte (a file at its buffer's
// edge, a pipe), so bytes given back wait in the source's buffer and go back
// to the stream only when the reading call ends (close).
class StreamSource {
public:
    explicit StreamSource(std::istream& stream) : mStream(stream), mBuffer(stream.rdbuf()) {}

    int get()
    {
        if (!mHeld.empty()) {
            const int c = static_cast<unsigned char>(mHeld.back());
            mHeld.pop_back();
            return c;
        }
        return mBuffer ? Byte(mBuffer->sbumpc()) : kEnd;
    }

    int peek() const
    {
        if (!mHeld.empty())
            return static_cast<unsigned char>(mHeld.back());
        return mBuffer ? Byte(mBuffer->sgetc()) : kEnd;
    }

    void putBack(int c) { mHeld += static_cast<char>(c); }

    void skipSpaces()
    {
        while (IsSpace(peek()))
            get();
    }

    void appendPlain(std::string& out, char quote)
    {
        const int stop = static_cast<unsigned char>(quote);
        for (int c = peek(); c != kEnd && c != stop && c != '\\'; c = peek())
            out += static_cast<char>(get());
    }

    std::string_view numberText()
    {
        mNumber.clear();
        while (IsNumberByte(peek()))
            mNumber += static_cast<char>(get());
        return mNumber;
    }
    void takeNumber(size_t length)
    {
        while (mNumber.size() > length) {
            putBack(static_cast<unsigned char>(mNumber.back()));
            mNumber.pop_back();
        }
    }

    // Streams are read unbounded (ParseBounds is for texts in memory).
    size_t offset() const { return 0; }

    // Returns the held bytes to the stream; where it takes no more, a seek
    // back serves, and where that fails too the stream is marked failed
    // rather than silently missing bytes.
    void close();

private:
    static int Byte(std::streambuf::int_type c)
    {
        return c == std::streambuf::traits_type::eof() ? kEnd : static_cast<unsigned char>(c);
    }

    std::istream& mStream;
    std::streambuf* mBuffer;
    std::string mHeld; // the next byte to read last
    std::string mNumber;
};

// The code point as one to four UTF-8 bytes.
void AppendUtf8(std::string& text, unsigned codePoint);

} // namespace detail
} // namespace jsonxx
