#pragma once

// Strings, numbers and identifiers of the reader (Reader.h).

#include "sys/HexDigit.h"

namespace jsonxx {
namespace detail {

// ---- strings ----

// Returns the opening quote, or 0 when no string starts here.
template <class Source>
int Reader<Source>::openString()
{
    skipWhitespace();
    if (mIn.peek() == '\'') {
        mIn.get();
        return '\'';
    }
    return match("\"") ? '"' : 0;
}

template <class Source>
bool Reader<Source>::parseString(String& text)
{
    const int quote = openString();
    return quote != 0 && readStringBody(quote, text);
}

// Bytes are taken as they are, line breaks included; only the end of the
// input before the closing quote makes the string invalid.
template <class Source>
bool Reader<Source>::readStringBody(int quote, String& text)
{
    for (;;) {
        mIn.appendPlain(text, static_cast<char>(quote));
        const int c = mIn.get();
        if (c == kEnd)
            return false;
        if (c == quote)
            return true;
        readEscape(quote, text);
    }
}

template <class Source>
void Reader<Source>::readEscape(int quote, String& text)
{
    const int c = mIn.get();
    if (c == quote) {
        text += static_cast<char>(c);
        return;
    }
    switch (c) {
    case kEnd: text += '\\'; break;
    case '/': text += '/'; break;
    case '\\': text += '\\'; break;
    case 'b': text += '\b'; break;
    case 'f': text += '\f'; break;
    case 'n': text += '\n'; break;
    case 'r': text += '\r'; break;
    case 't': text += '\t'; break;
    case 'u': readUnicodeEscape(text); break;
    default:
        text += '\\';
        text += static_cast<char>(c);
        break;
    }
}

// Reads up to four hex digits after "\\u", stopping at the first other
// character, which stays unread; their value, or -1 when there are none.
template <class Source>
int Reader<Source>::readHexUnit()
{
    int unit = 0;
    int count = 0;
    for (; count < 4; ++count) {
        const int digit = sys::HexDigitValue(mIn.peek());
        if (digit < 0)
            break;
        mIn.get();
        unit = unit * 16 + digit;
    }
    return count > 0 ? unit : -1;
}

// Peers send names beyond Latin-1, so escapes become UTF-8 and a surrogate
// pair one code point; a lone surrogate becomes U+FFFD.
template <class Source>
void Reader<Source>::readUnicodeEscape(String& text)
{
    int unit = readHexUnit();
    while (unit >= 0xD800 && unit <= 0xDBFF) {
        const int high = unit;
        unit = -1;
        if (mIn.peek() == '\\') {
            mIn.get();
            if (mIn.peek() == 'u') {
                mIn.get();
                unit = readHexUnit();
            } else {
                mIn.putBack('\\');
            }
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        AppendUtf8(text, 0xFFFD);
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        unit = 0xFFFD;
    if (unit >= 0)
        AppendUtf8(text, static_cast<unsigned>(unit));
}

// ---- numbers ----

// A number that fails leaves the input where it began.
template <class Source>
bool Reader<Source>::parseNumber(Number& number)
{
    skipWhitespace();
    const std::string_view text = mIn.numberText();
    const size_t length = ReadNumberText(text.data(), text.data() + text.size(), number);
    mIn.takeNumber(length);
    return length > 0;
}

// ---- identifiers ----

inline bool IsIdentifierStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

inline bool IsIdentifierChar(int c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// An unquoted key up to the ":", which stays unread.
template <class Source>
bool Reader<Source>::parseIdentifier(String& identifier)
{
    const auto skipBlanks = [this] {
        while (mIn.peek() == ' ' || mIn.peek() == '\t')
            mIn.get();
    };
    skipBlanks();
    if (!IsIdentifierStart(mIn.peek()))
        return false;
    identifier.clear();
    while (IsIdentifierChar(mIn.peek()))
        identifier += static_cast<char>(mIn.get());
    skipBlanks();
    return mIn.peek() == ':';
}

} // namespace detail
} // namespace jsonxx
