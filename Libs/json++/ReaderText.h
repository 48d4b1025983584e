#pragma once

// Strings, numbers and identifiers of the reader (Reader.h).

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

// Reads the up to four characters after "\u"; the value of their leading hex
// digits, or -1 when there are none.
template <class Source>
int Reader<Source>::readHexUnit()
{
    int unit = 0;
    bool digits = true;
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = mIn.get();
        if (c == kEnd)
            break;
        const int digit = sys::HexDigitValue(c);
        digits = digits && digit >= 0;
        if (digits) {
            unit = unit * 16 + digit;
            ++count;
        }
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
        const int c = mIn.get();
        if (c == '\\') {
            const int next = mIn.get();
            if (next == 'u') {
                unit = readHexUnit();
            } else {
                if (next != kEnd)
                    mIn.unget();
                mIn.unget();
            }
        } else if (c != kEnd) {
            mIn.unget();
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

template <class Source>
bool Reader<Source>::takeIf(bool (*accept)(int))
{
    if (!accept(mIn.peek()))
        return false;
    mScratch += static_cast<char>(mIn.get());
    return true;
}

template <class Source>
void Reader<Source>::takeDigits()
{
    while (takeIf(&IsDigit)) {
    }
}

// Takes what the C locale's formatted input of a floating number takes:
// sign, digits, one decimal point, and an exponent only after a digit.
template <class Source>
void Reader<Source>::takeNumberChars()
{
    static const auto isSign = [](int c) { return c == '+' || c == '-'; };
    static const auto isPoint = [](int c) { return c == '.'; };
    static const auto isExponent = [](int c) { return c == 'e' || c == 'E'; };
    takeIf(isSign);
    takeDigits();
    bool digits = mScratch.find_first_of("0123456789") != std::string::npos;
    if (takeIf(isPoint)) {
        const size_t before = mScratch.size();
        takeDigits();
        digits = digits || mScratch.size() > before;
    }
    if (digits && takeIf(isExponent)) {
        takeIf(isSign);
        takeDigits();
    }
}

// On failure the input goes back to where the number began.
template <class Source>
bool Reader<Source>::parseNumber(Number& number)
{
    skipWhitespace();
    mScratch.clear();
    takeNumberChars();
    if (!mScratch.empty() && ReadNumberText(mScratch.data(), mScratch.size(), number))
        return true;
    for (size_t i = 0; i < mScratch.size(); ++i)
        mIn.unget();
    return false;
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
