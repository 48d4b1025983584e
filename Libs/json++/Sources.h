#pragma once

// The two inputs of the reader, a text in memory and a standard input stream,
// and the byte classes it uses.
// Both hand out bytes as 0-255 and -1 at the end; unget may only follow a get
// that returned a byte.

#include "sys/HexDigit.h"

#include <streambuf>
#include <string>

namespace jsonxx {
namespace detail {

constexpr int kEnd = -1;

class TextSource {
public:
    TextSource(const char* begin, const char* end) : mPos(begin), mEnd(end) {}

    int get() { return mPos < mEnd ? static_cast<unsigned char>(*mPos++) : kEnd; }
    int peek() const { return mPos < mEnd ? static_cast<unsigned char>(*mPos) : kEnd; }
    void unget() { --mPos; }

    // Copies the bytes up to the next quote, backslash or the end.
    void appendPlain(std::string& out, char quote)
    {
        const char* start = mPos;
        while (mPos < mEnd && *mPos != quote && *mPos != '\\')
            ++mPos;
        out.append(start, mPos);
    }

private:
    const char* mPos;
    const char* mEnd;
};

class StreamSource {
public:
    explicit StreamSource(std::streambuf* buffer) : mBuffer(buffer) {}

    int get() { return mBuffer ? Byte(mBuffer->sbumpc()) : kEnd; }
    int peek() const { return mBuffer ? Byte(mBuffer->sgetc()) : kEnd; }
    void unget() { mBuffer->sungetc(); }

    void appendPlain(std::string& out, char quote)
    {
        for (int c = peek(); c != kEnd && c != static_cast<unsigned char>(quote) && c != '\\';
             c = peek())
            out += static_cast<char>(get());
    }

private:
    static int Byte(std::streambuf::int_type c)
    {
        return c == std::streambuf::traits_type::eof() ? kEnd : static_cast<unsigned char>(c);
    }

    std::streambuf* mBuffer;
};

// ---- byte classes of the C locale, whatever the process locale ----

inline bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The code point as one to four UTF-8 bytes.
void AppendUtf8(std::string& text, unsigned codePoint);

} // namespace detail
} // namespace jsonxx
