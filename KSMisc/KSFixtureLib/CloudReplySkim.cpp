#include "KSFixtureLib/CloudReplySkim.h"

#include <algorithm>
#include <cstddef>

namespace lxe {

namespace {

constexpr std::size_t kMaxFieldBytes = 256;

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
                c = Unescaped(c);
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

    static char Unescaped(char c)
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

// Whether the kept start and end of what reads as the definition can be
// those of a definition of the record's format: hexadecimal digits for the
// enciphered form; for JSON text, an end that closes it (but for blanks,
// which may follow the close in the part not kept). A kept end that starts
// in a string after the definition reads as the definition's end too, but
// seldom holds such an end. Any other format, or one not kept, is not judged.
bool KeptAsDefinition(const std::string& format, const std::string& start, const std::string& end)
{
    if (format == "1")
        return std::all_of(start.begin(), start.end(), IsHexDigit)
            && std::all_of(end.begin(), end.end(), IsHexDigit);
    if (format != "0")
        return true;
    std::size_t at = end.size();
    while (at > 0) {
        if (end[at - 1] == ' ')
            --at;
        else if (at >= 2 && end[at - 2] == '\\' && std::string("nrt").find(end[at - 1]) != std::string::npos)
            at -= 2;
        else
            break;
    }
    return at == 0 || end[at - 1] == '}' || end[at - 1] == ']';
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
        if (reply.cut <= open || reply.cut > close
            || !KeptAsDefinition(record.Field("Format"),
                                 reply.text.substr(open + 1, reply.cut - open - 1),
                                 reply.text.substr(reply.cut, close - reply.cut)))
            return record;
        bytes += reply.bodyBytes - static_cast<qint64>(reply.text.size());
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
