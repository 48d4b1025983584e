#include "KSFixtureLib/CloudReplySkim.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace lxe {

namespace {

constexpr std::size_t kMaxFieldBytes = 256;

char UnescapedChar(char c)
{
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'u': return '?';
    default: return c;
    }
}

// Walks the kept text as the JSON of a reply of one record, as if it were
// whole; the caller then checks that the part not kept lies inside the
// definition's string. Whether the part not kept ended inside an escape
// (the backslash not kept, its character kept) cannot be seen: the reader
// is told which to take. Reads what it is given, whatever that is, in one
// pass and without recursion.
class SkimReader {
public:
    SkimReader(const std::string& text, std::size_t cut, bool escapedAtCut)
        : mText(text), mCut(cut), mEscapedAtCut(escapedAtCut)
    {
    }

    // False when the text is no such reply; the fields read so far stay.
    bool Reply(SkimmedRecord& record)
    {
        const bool read = Members([&](const std::string& key) {
            if (key != "data")
                return SkipValue();
            return Take('[') && Members([&](const std::string& field) { return Member(field, record); })
                && Take(']');
        });
        Blanks();
        return read && mAt == mText.size();
    }

    // The definition's opening and closing quotes.
    std::size_t DefinitionOpen() const { return mDefinitionOpen; }
    std::size_t DefinitionClose() const { return mDefinitionClose; }

private:
    // An object, each member's value read by the function given its key.
    template <typename Value>
    bool Members(Value value)
    {
        if (!Take('{'))
            return false;
        do {
            std::string key;
            if (!Key(key) || !value(key))
                return false;
        } while (Take(','));
        return Take('}');
    }

    bool Member(const std::string& key, SkimmedRecord& record)
    {
        Blanks();
        if (key == "Definition" && Peek('"') && mDefinitionOpen == std::string::npos) {
            mDefinitionOpen = mAt;
            const bool read = String(nullptr);
            mDefinitionClose = mAt - 1;
            return read;
        }
        if (!Peek('"'))
            return SkipValue();
        std::string value;
        if (!String(&value))
            return false;
        record.fields.emplace(key, value);
        return true;
    }

    bool Key(std::string& key)
    {
        Blanks();
        return Peek('"') && String(&key) && Take(':');
    }

    void Blanks()
    {
        while (mAt < mText.size()
               && (mText[mAt] == ' ' || mText[mAt] == '\t' || mText[mAt] == '\r' || mText[mAt] == '\n'))
            ++mAt;
    }

    bool Peek(char c) const { return mAt < mText.size() && mText[mAt] == c; }

    bool Take(char c)
    {
        Blanks();
        if (!Peek(c))
            return false;
        ++mAt;
        return true;
    }

    // At the opening quote; keeps the text (escapes read, the first bytes
    // only) when a place is given. An escape the kept start ends in is left
    // open: the kept end begins where the part not kept left off.
    bool String(std::string* value)
    {
        bool escaped = false;
        for (++mAt; mAt < mText.size(); ++mAt) {
            if (mAt == mCut)
                escaped = mEscapedAtCut;
            char c = mText[mAt];
            if (escaped) {
                escaped = false;
                c = UnescapedChar(c);
            } else if (c == '"') {
                ++mAt;
                return true;
            } else if (c == '\\') {
                escaped = true;
                continue;
            }
            if (value != nullptr && value->size() < kMaxFieldBytes)
                value->push_back(c);
        }
        return false;
    }

    // Any value, its nesting counted rather than recursed into.
    bool SkipValue()
    {
        Blanks();
        std::size_t depth = 0;
        do {
            if (mAt >= mText.size())
                return false;
            const char c = mText[mAt];
            if (c == '"') {
                if (!String(nullptr))
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
                ++mAt;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return false;
                --depth;
                ++mAt;
            } else {
                ++mAt;
            }
        } while (depth > 0 || !AtValueEnd());
        return true;
    }

    bool AtValueEnd()
    {
        Blanks();
        return mAt >= mText.size() || mText[mAt] == ',' || mText[mAt] == '}' || mText[mAt] == ']';
    }

    const std::string& mText;
    const std::size_t mCut;
    const bool mEscapedAtCut;
    std::size_t mAt = 0;
    std::size_t mDefinitionOpen = std::string::npos;
    std::size_t mDefinitionClose = std::string::npos;
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Digits of a whole number of the cipher's 8-byte blocks.
constexpr qint64 kCipherBlockDigits = 16;

// A JSON string's text as it stands in the reply, its escapes read; an
// escape left open at the start is read as its character, one cut inside its
// \u digits as those digits.
std::string Unescaped(const std::string& kept, bool escapedAtStart)
{
    std::string text;
    bool escaped = escapedAtStart;
    for (std::size_t at = 0; at < kept.size(); ++at) {
        const char c = kept[at];
        if (!escaped && c == '\\') {
            escaped = true;
            continue;
        }
        if (escaped && c == 'u' && kept.size() - at > 4) {
            const unsigned long code = std::strtoul(kept.substr(at + 1, 4).c_str(), nullptr, 16);
            text.push_back(code > 0 && code < 0x80 ? static_cast<char>(code) : '?');
            at += 4;
        } else {
            text.push_back(escaped ? UnescapedChar(c) : c);
        }
        escaped = false;
    }
    return text;
}

// Reads backwards the end of a JSON text whose start is not there: whether
// it closes the text's outermost bracket, the given one ('}' or ']', or
// either when the start is not known), with everything before fitting the
// JSON around it as far as the text goes (it may start inside a string, a
// number or a word). Without recursion, whatever the nesting.
class JsonEndReader {
public:
    explicit JsonEndReader(const std::string& text) : mText(text), mAt(text.size()) {}

    bool Closes(char close)
    {
        Blanks();
        if (mAt == 0 || (mText[mAt - 1] != close && close != 0) || !IsClose(mText[mAt - 1]))
            return false;
        mOpensHere = close == 0;
        while (mAt > 0)
            if (!Step())
                return false;
        return true;
    }

private:
    // What the text before the place read must end with.
    enum class Expect { kValueOrOpen, kValue, kAfterValue, kKey, kAfterKey, kNothing };

    static bool IsClose(char c) { return c == '}' || c == ']'; }
    static char OpenOf(char close) { return close == '}' ? '{' : '['; }

    void Blanks()
    {
        while (mAt > 0 && IsJsonBlank(mText[mAt - 1]))
            --mAt;
    }

    // One token backwards; false when it cannot stand there. The outermost
    // bracket's opening is in the start, not here.
    bool Step()
    {
        Blanks();
        if (mAt == 0)
            return true;
        const char c = mText[--mAt];
        switch (mExpect) {
        case Expect::kValueOrOpen:
            if (c == OpenOf(mOpen.back()))
                return Closed();
            [[fallthrough]];
        case Expect::kValue: return Value(c);
        case Expect::kAfterValue:
            if (mOpen.back() == '}') {
                mExpect = Expect::kKey;
                return c == ':';
            }
            [[fallthrough]];
        case Expect::kAfterKey:
            if (c == ',') {
                mExpect = Expect::kValue;
                return true;
            }
            return c == OpenOf(mOpen.back()) && Closed();
        case Expect::kKey: mExpect = Expect::kAfterKey; return c == '"' && String();
        case Expect::kNothing: return false;
        }
        return false;
    }

    bool Value(char c)
    {
        mExpect = Expect::kAfterValue;
        if (IsClose(c)) {
            mOpen.push_back(c);
            mExpect = Expect::kValueOrOpen;
            return true;
        }
        if (c == '"')
            return String();
        if (c >= '0' && c <= '9') {
            while (mAt > 0 && std::string("0123456789.eE+-").find(mText[mAt - 1]) != std::string::npos)
                --mAt;
            return true;
        }
        std::string word(1, c);
        while (mAt > 0 && mText[mAt - 1] >= 'a' && mText[mAt - 1] <= 'z')
            word.insert(word.begin(), mText[--mAt]);
        for (const std::string literal : {"true", "false", "null"})
            if (literal == word
                || (mAt == 0 && word.size() < literal.size()
                    && literal.compare(literal.size() - word.size(), word.size(), word) == 0))
                return true;
        return false;
    }

    // Back to the opening quote of the string whose closing one was read:
    // the first before it not escaped by an odd number of backslashes.
    bool String()
    {
        while (mAt > 0) {
            const std::size_t quote = mText.rfind('"', mAt - 1);
            if (quote == std::string::npos)
                break;
            std::size_t backslashes = 0;
            while (backslashes < quote && mText[quote - 1 - backslashes] == '\\')
                ++backslashes;
            mAt = quote;
            if (backslashes % 2 == 0)
                return true;
        }
        mAt = 0;
        return true;
    }

    // The innermost bracket's opening read: it is a value of the one around
    // it. The outermost one's opens the text: in the end only where the start
    // holds none of it, and then nothing but blanks stand before it.
    bool Closed()
    {
        mOpen.pop_back();
        mExpect = mOpen.empty() ? Expect::kNothing : Expect::kAfterValue;
        return !mOpen.empty() || mOpensHere;
    }

    const std::string& mText;
    std::size_t mAt;
    std::vector<char> mOpen;
    Expect mExpect = Expect::kValue;
    bool mOpensHere = false;
};

// Whether the kept start and end of what reads as the definition can be
// those of a definition of the record's format, its length in the whole
// body given: for the enciphered form hexadecimal digits of whole cipher
// blocks; for JSON text, an end that closes the text's own outermost
// bracket, the one its start opens, with JSON before it. Padding after the
// definition (in a member the part not kept hides) seldom does; a format
// not known, or not kept, is not taken.
bool KeptAsDefinition(const std::string& format, const std::string& start, const std::string& end,
                      bool escapedAtCut, qint64 definitionBytes)
{
    if (format == "1")
        return definitionBytes > 0 && definitionBytes % kCipherBlockDigits == 0
            && std::all_of(start.begin(), start.end(), IsHexDigit)
            && std::all_of(end.begin(), end.end(), IsHexDigit);
    if (format != "0")
        return false;
    const std::string opened = Unescaped(start, false);
    const auto first = std::find_if_not(opened.begin(), opened.end(), IsJsonBlank);
    if (first != opened.end() && *first != '{' && *first != '[')
        return false;
    const char close = first == opened.end() ? 0 : *first == '{' ? '}' : ']';
    const std::string ended = Unescaped(end, escapedAtCut);
    JsonEndReader reader(ended);
    return reader.Closes(close);
}

// One reading of the kept text, the kept end starting inside an escape or not.
SkimmedRecord ReadAs(const CloudReply& reply, bool escapedAtCut)
{
    SkimmedRecord record;
    SkimReader reader(reply.text, reply.cut, escapedAtCut);
    if (!reader.Reply(record) || reader.DefinitionOpen() == std::string::npos)
        return record;
    const std::size_t open = reader.DefinitionOpen();
    const std::size_t close = reader.DefinitionClose();
    qint64 bytes = static_cast<qint64>(close - open - 1);
    if (reply.cut != std::string::npos) {
        if (reply.cut <= open || reply.cut > close)
            return record;
        bytes += reply.bodyBytes - static_cast<qint64>(reply.text.size());
        if (!KeptAsDefinition(record.Field("Format"),
                              reply.text.substr(open + 1, reply.cut - open - 1),
                              reply.text.substr(reply.cut, close - reply.cut),
                              escapedAtCut,
                              bytes))
            return record;
    }
    record.definitionBytes = bytes;
    return record;
}

} // namespace

std::string SkimmedRecord::Field(const char* key) const
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string("?") : found->second;
}

// A definition in JSON text is full of escaped quotes: the kept end may
// start at the quote of one, which read as plain text would end the
// definition early, or at the second backslash of an escaped one. Only
// there do the readings differ: the one that shows the record is taken.
SkimmedRecord ReadSkimmedRecord(const CloudReply& reply)
{
    SkimmedRecord record = ReadAs(reply, false);
    if (record.definitionBytes < 0 && reply.cut < reply.text.size()
        && (reply.text[reply.cut] == '"' || reply.text[reply.cut] == '\\')) {
        SkimmedRecord escaped = ReadAs(reply, true);
        if (escaped.definitionBytes >= 0)
            return escaped;
    }
    return record;
}

} // namespace lxe
