/*
 * Reads and writes QSettings files as INI text while keeping values as text. Plain values become
 * QString, comma lists become QStringList or QVariantList, and the @ByteArray, @String and
 * @Invalid forms are decoded. Forms Qt would decode itself, such as @Variant, become
 * UnreadableValue handles instead. Read walks logical lines with NextLine, tracks the current
 * section, and hands keys to UnescapeKey and values to ValueUnescaper. An unreadable value's bytes
 * are interned in the process-wide UnreadableBytes store, and EscapeValue writes those bytes back,
 * so the value lasts through a rewrite. Format() must run before any QSettings uses the format,
 * since it registers both callbacks and the handle's type.
 */
#include "utils/TextIniFormat.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace text_ini {

// A value kept as the bytes that stood after its key's "=", by the number of
// those bytes among all such values of the run. Qt's caches of settings files
// outlive its registry of value types at exit: a value with a destructor of
// its own would be left undestroyed there.
struct UnreadableValue {
    // Position in UnreadableBytes' list; a plain int keeps the type primitive, so nothing needs
    // destroying.
    int index;
};

} // namespace text_ini

Q_DECLARE_METATYPE(text_ini::UnreadableValue)
Q_DECLARE_TYPEINFO(text_ini::UnreadableValue, Q_PRIMITIVE_TYPE);

namespace {

using text_ini::UnreadableValue;

const char kHexDigits[] = "0123456789ABCDEF";

// The bytes of the unreadable values read in this run, each once.
class UnreadableBytes {
public:
    // Interns: equal bytes get the same index, so rereading a file does not grow the store. For
    // example, "A" gets 0, "B" gets 1, and "A" again gets 0. Entries are never removed.
    static UnreadableValue Keep(const QByteArray& raw)
    {
        UnreadableBytes& kept = Get();
        std::lock_guard<std::mutex> lock(kept.mMutex);
        const auto found = kept.mIndex.find(raw);
        if (found != kept.mIndex.end())
            return {found->second};
        kept.mBytes.push_back(raw);
        const int index = static_cast<int>(kept.mBytes.size()) - 1;
        kept.mIndex.emplace(raw, index);
        return {index};
    }

    static QByteArray Bytes(UnreadableValue value)
    {
        UnreadableBytes& kept = Get();
        std::lock_guard<std::mutex> lock(kept.mMutex);
        return kept.mBytes.at(static_cast<std::size_t>(value.index));
    }

private:
    static UnreadableBytes& Get()
    {
        static UnreadableBytes kept;
        return kept;
    }

    std::mutex mMutex;
    std::vector<QByteArray> mBytes;
    std::map<QByteArray, int> mIndex;
};

bool IsLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One logical line from pos: a line continued by a backslash or an open quote
// is one, comment lines are skipped and a comment after a value is cut off.
// Its text is [start, start + length); equals is its first "=" outside quotes.
bool NextLine(const QByteArray& data, int& pos, int& start, int& length, int& equals)
{
    // Example: for "a=1 ;x\nb=2", the first call gives start 0, equals 1, length 4 and stops at
    // ";". The next call skips ";x" as a comment line and gives start 7, equals 8, length 3.
    const int size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && IsLineSpace(data.at(start)))
        ++start;
    int i = start;
    while (i < size) {
        const char c = data.at(i++);
        // Only the first unquoted "=" splits: in "a=b=c" the key is "a" and the value "b=c".
        if (c == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1)
                ++start;
            else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            // The byte after a backslash is taken unexamined, so an escaped quote, "=" or ";" has
            // no effect. A backslash before a break continues the line, and a CR LF or LF CR pair
            // counts as one break.
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // ";" as the first byte makes a comment line, skipped with the space after it, and the
            // scan goes on from the next line. Elsewhere, an unquoted ";" ends the value and is
            // left at pos for the next call to skip.
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && IsLineSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // False once only space is left.
    return length > 0;
}

// "\" stands for "/", "%XX" and "%UXXXX" for any other character.
QString UnescapeKey(const QByteArray& key, int from, int to)
{
    QString result;
    int i = from;
    while (i < to) {
        const char c = key.at(i);
        if (c == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        // A "%" as the last byte stays literal; i + 1 is in range below because of this check.
        if (c != '%' || i == to - 1) {
            result += QLatin1Char(c);
            ++i;
            continue;
        }
        int digitsAt = i + 1;
        int digits = 2;
        if (key.at(i + 1) == 'U') {
            ++digitsAt;
            digits = 4;
        }
        bool ok = false;
        // Too few digits left, or non-hex digits, leave "%" literal and go on from the next byte.
        // For example, "a%20b" gives "a b" and "%U0041" gives "A".
        const int code = digitsAt + digits > to ? 0 : key.mid(digitsAt, digits).toInt(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ushort(code));
        i = digitsAt + digits;
    }
    return result;
}

// Chops only down to limit, so spaces made by escapes survive. For the value "a\t" followed by two
// spaces, the text "a", tab, space, space has limit 2 and ends as "a" and a tab.
void ChopTrailingSpaces(QString& text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
        text.truncate(n--);
}

// The texts of a value: escapes resolved, quotes taken off, and split at the
// commas outside quotes (a list) or whole (one text). The bytes between the
// escapes are UTF-8 in a file that starts with its mark, else Latin-1.
class ValueUnescaper {
public:
    ValueUnescaper(const QByteArray& data, int from, int to, bool utf8)
        : mData(data), mI(from), mTo(to), mUtf8(utf8)
    {
    }

    // True for a list.
    bool Run(QStringList& parts)
    {
        // Leading spaces are skipped. A part that had any quote keeps its trailing spaces, since
        // those were written inside quotes.
        SkipSpaces();
        while (mI < mTo)
            if (!Step(parts))
                return Finish(parts);
        if (!mQuoted)
            ChopTrailingSpaces(mText, mChopLimit);
        return Finish(parts);
    }

private:
    bool Finish(QStringList& parts)
    {
        parts.append(mText);
        return mList;
    }

    void SkipSpaces()
    {
        while (mI < mTo && (mData.at(mI) == ' ' || mData.at(mI) == '\t'))
            ++mI;
        mChopLimit = mText.size();
    }

    // False when the value ends inside an escape.
    bool Step(QStringList& parts)
    {
        // Example: a , "b c" ,d gives the list "a", "b c" and "d", with the quotes dropped and the
        // spaces around each part cut. A value without an unquoted comma stays one text and Run
        // returns false.
        switch (mData.at(mI)) {
        case '\\': return Escape();
        case '"':
            ++mI;
            mQuoted = true;
            mInQuotes = !mInQuotes;
            if (!mInQuotes)
                SkipSpaces();
            return true;
        case ',':
            if (!mInQuotes) {
                if (!mQuoted)
                    ChopTrailingSpaces(mText, mChopLimit);
                if (!mList) {
                    mList = true;
                    parts.clear();
                }
                parts.append(mText);
                mText.clear();
                mQuoted = false;
                ++mI;
                SkipSpaces();
                return true;
            }
            Plain();
            return true;
        default: Plain(); return true;
        }
    }

    void Plain()
    {
        // j starts one past mI, so the byte that brought us here, such as a quoted comma, is
        // copied with the run.
        int j = mI + 1;
        while (j < mTo && mData.at(j) != '\\' && mData.at(j) != '"' && mData.at(j) != ',')
            ++j;
        mText += mUtf8 ? QString::fromUtf8(mData.constData() + mI, j - mI)
                       : QString::fromLatin1(mData.constData() + mI, j - mI);
        mI = j;
    }

    bool Escape()
    {
        static const char kCodes[][2] = {{'a', '\a'},
                                         {'b', '\b'},
                                         {'f', '\f'},
                                         {'n', '\n'},
                                         {'r', '\r'},
                                         {'t', '\t'},
                                         {'v', '\v'},
                                         {'"', '"'},
                                         {'?', '?'},
                                         {'\'', '\''},
                                         {'\\', '\\'}};
        ++mI;
        // A lone backslash at the value's end drops out, and Run finishes.
        if (mI >= mTo)
            return false;
        const char c = mData.at(mI++);
        for (const auto& code : kCodes)
            if (c == code[0]) {
                mText += QLatin1Char(code[1]);
                mChopLimit = mText.size();
                return true;
            }
        // "\x" without a hex digit after it adds nothing. Unknown escapes such as "\q", and
        // backslash line breaks, drop both bytes.
        if (c == 'x') {
            if (mI >= mTo)
                return false;
            if (IsHexDigit(uchar(mData.at(mI))))
                return Number(16);
        } else if (c >= '0' && c <= '7') {
            // Steps back so Number reads the first octal digit too: "\101" gives 65, "A".
            --mI;
            return Number(8);
        } else if ((c == '\n' || c == '\r') && mI < mTo) {
            const char next = mData.at(mI);
            if ((next == '\n' || next == '\r') && next != c)
                ++mI;
        }
        mChopLimit = mText.size();
        return true;
    }

    // The digits of a hexadecimal or octal escape; one UTF-16 unit.
    bool Number(int base)
    {
        uint value = 0;
        while (mI < mTo) {
            const char c = mData.at(mI);
            // Letters fold to upper case before the lookup. A byte above 0x7F and NUL, which
            // strchr would find at the terminator, count as no digit.
            const char* digit = c >= 0 ? std::strchr(kHexDigits, c >= 'a' ? c - ('a' - 'A') : c) : nullptr;
            const int number = digit != nullptr && c != 0 ? int(digit - kHexDigits) : base;
            if (number >= base)
                break;
            // Digits are read greedily and without limit, so "\x41B" is 0x41B and not "A" and "B".
            // Only the low 16 bits are kept.
            value = value * uint(base) + uint(number);
            ++mI;
        }
        mText += QChar(ushort(value & 0xffff));
        // A value that ends in the number makes Run finish directly.
        if (mI >= mTo)
            return false;
        mChopLimit = mText.size();
        return true;
    }

    const QByteArray& mData;
    int mI;
    const int mTo;
    const bool mUtf8;
    QString mText;
    int mChopLimit = 0;
    bool mList = false;
    bool mQuoted = false;
    bool mInQuotes = false;
};

// The forms Qt decodes itself, some through QDataStream.
bool IsDecodedForm(const QString& text)
{
    for (const char* prefix : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

using Unreadable = std::function<QVariant()>;

QVariant TextValue(const QString& text, const Unreadable& unreadable)
{
    // Example: "x" stays "x", "@@x" becomes "@x", "@ByteArray(ab)" becomes the bytes "ab" and
    // "@Invalid()" becomes an empty QVariant. Any other text starting with "@" stays as it is.
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.mid(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        // Only here is the handle made, so plain values never enter the store.
        if (IsDecodedForm(text))
            return unreadable();
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

QVariant ListValue(const QStringList& parts, const Unreadable& unreadable)
{
    QVariantList variants;
    bool plain = true;
    for (const QString& part : parts) {
        const QVariant value = TextValue(part, unreadable);
        // One unreadable part makes the whole value unreadable; its handle holds the bytes of the
        // whole value.
        if (TextIniFormat::IsUnreadable(value))
            return value;
        plain = plain && (!part.startsWith(QLatin1Char('@')) || part.startsWith(QLatin1String("@@")));
        variants.append(value);
    }
    // Any decoded part, such as "@ByteArray(x), y", makes a QVariantList. All plain texts make a
    // QStringList.
    if (!plain)
        return variants;
    QStringList texts;
    for (const QVariant& value : variants)
        texts.append(value.toString());
    return texts;
}

// True when the value's bytes, written after a key, end that line as they
// ended theirs: no escape or quote left open that would take the next line in.
bool EndsItsLine(const QByteArray& raw)
{
    // Example: "a\" would eat the "\n" and run into "z=", and an open quote does the same; either
    // makes the length too long.
    const QByteArray line = "k=" + raw + "\nz=\n";
    int pos = 0;
    int start = 0;
    int length = 0;
    int equals = 0;
    return NextLine(line, pos, start, length, equals) && start == 0 && length == raw.size() + 2;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void EscapeText(const QString& text, QByteArray& result);

// An unreadable value goes back as it stood where that ends its line and
// reads the same in a file without the mark of UTF-8, which a write leaves
// out; else as its texts escaped anew, which read back the same.
QByteArray KeptForm(const QByteArray& raw, const QStringList& parts, bool utf8)
{
    // In a file with the mark, raw bytes above 0x7F would be read as Latin-1 once a write has
    // dropped the mark, so those are re-escaped instead.
    if (EndsItsLine(raw) && (!utf8 || IsAscii(raw)))
        return raw;
    QByteArray escaped;
    for (int i = 0; i < parts.size(); ++i) {
        if (i != 0)
            escaped += ", ";
        EscapeText(parts.at(i), escaped);
    }
    return escaped;
}

QVariant ValueOf(const QByteArray& data, int from, int to, bool utf8)
{
    QStringList parts;
    const bool list = ValueUnescaper(data, from, to, utf8).Run(parts);
    const Unreadable unreadable = [&] {
        return QVariant::fromValue(UnreadableBytes::Keep(KeptForm(data.mid(from, to - from), parts, utf8)));
    };
    if (list)
        return ListValue(parts, unreadable);
    // Finish always appends, so parts has a first item.
    return TextValue(parts.front(), unreadable);
}

QString SectionOf(const QByteArray& data, int start, int length)
{
    const int close = data.indexOf(']', start);
    // A "]" past the line's end does not count; the rest of the line is then the name.
    QByteArray name = close == -1 || close >= start + length ? data.mid(start + 1, length - 1)
                                                             : data.mid(start + 1, close - start - 1);
    name = name.trimmed();
    // "[General]" in any case is the top level. "[%General]" names a section literally called
    // "General", the form Write uses for it.
    if (qstricmp(name.constData(), "general") == 0)
        return QString();
    if (qstricmp(name.constData(), "%general") == 0)
        return QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
    return UnescapeKey(name, 0, name.size()) + QLatin1Char('/');
}

// ---- writing

void EscapeKey(const QString& key, QByteArray& result)
{
    for (const QChar c : key) {
        const ushort code = c.unicode();
        if (code == '/')
            result += '\\';
        else if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')
                 || code == '_' || code == '-' || code == '.')
            result += char(code);
        else if (code <= 0xFF)
            result += '%' + QByteArray(1, kHexDigits[code / 16]) + kHexDigits[code % 16];
        else
            result += "%U" + QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
    }
}

void EscapeText(const QString& text, QByteArray& result)
{
    static const std::pair<ushort, const char*> kNamed[] = {{'\a', "\\a"},
                                                            {'\b', "\\b"},
                                                            {'\f', "\\f"},
                                                            {'\n', "\\n"},
                                                            {'\r', "\\r"},
                                                            {'\t', "\\t"},
                                                            {'\v', "\\v"},
                                                            {'"', "\\\""},
                                                            {'\\', "\\\\"}};
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const int start = result.size();
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // These would end, split or cut a bare value, so the text is quoted.
        needsQuotes = needsQuotes || code == ';' || code == ',' || code == '=';
        // Because Number reads digits greedily, a hex digit right after a "\0" or "\x" escape is
        // escaped too, as are any further digits. Otherwise "\xe9" followed by "A" would read back
        // as 0xE9A.
        if (escapeNextIfDigit && IsHexDigit(code)) {
            result += "\\x" + QByteArray::number(code, 16);
            continue;
        }
        escapeNextIfDigit = false;
        const auto named = std::find_if(
            std::begin(kNamed), std::end(kNamed), [code](auto const& entry) { return entry.first == code; });
        if (code == 0) {
            result += "\\0";
            escapeNextIfDigit = true;
        } else if (named != std::end(kNamed)) {
            result += named->second;
        } else if (code <= 0x1F || code >= 0x7F) {
            result += "\\x" + QByteArray::number(code, 16);
            escapeNextIfDigit = true;
        } else {
            result += char(code);
        }
    }
    // Leading or trailing spaces would be skipped or chopped on reading, so they are quoted too.
    if (needsQuotes
        || (start < result.size() && (result.at(start) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(start, '"');
        result += '"';
    }
}

QString TextOf(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        // Each byte becomes one Latin-1 character, which EscapeText escapes when above 0x7E.
        // Reading gives it back through toLatin1: byte 0xFF, "\xff", then 0xFF.
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size())
            + QLatin1Char(')');
    }
    // Numbers Qt would write in its binary form.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Long: return QString::number(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::ULong: return QString::number(value.toULongLong());
    default: break;
    }
    if (!value.canConvert<QString>()) {
        // As Qt writes it; nothing of the program stores such a value.
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size())
            + QLatin1Char(')');
    }
    const QString text = value.toString();
    // A text holding NUL is wrapped in "@String(...)", which TextValue unwraps.
    if (text.contains(QChar::Null))
        return QStringLiteral("@String(") + text + QLatin1Char(')');
    // A leading "@" is doubled so the reader does not take the text for a form.
    return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
}

void EscapeValue(const QVariant& value, QByteArray& result)
{
    if (TextIniFormat::IsUnreadable(value)) {
        // Kept bytes are written unescaped; KeptForm made them safe to stand after "=".
        result += UnreadableBytes::Bytes(value.value<UnreadableValue>());
        return;
    }
    // A variant list of exactly one item is written as a single value, not as a list.
    const bool list = value.userType() == QMetaType::QStringList
        || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        EscapeText(TextOf(value), result);
        return;
    }
    const QVariantList items = value.toList();
    // An empty list is written as "@Invalid()", which reads back as an empty QVariant.
    if (items.isEmpty())
        result += "@Invalid()";
    for (int i = 0; i < items.size(); ++i) {
        if (i != 0)
            result += ", ";
        EscapeText(TextOf(items.at(i)), result);
    }
}

} // namespace

QSettings::Format TextIniFormat::Format()
{
    static const QSettings::Format format = [] {
        // The handle type gets its run-time id before any file is read.
        qRegisterMetaType<UnreadableValue>();
        const QSettings::Format registered =
            QSettings::registerFormat(QStringLiteral("conf"), &TextIniFormat::Read, &TextIniFormat::Write);
        // Qt shares one cache of a file's content among the QSettings of its
        // path, whatever their format: a default QSettings of Qt's own format
        // would leave its sections for Qt's reader to decode.
        QSettings::setDefaultFormat(registered);
        return registered;
    }();
    return format;
}

bool TextIniFormat::IsUnreadable(const QVariant& value)
{
    return value.userType() == qMetaTypeId<UnreadableValue>();
}

bool TextIniFormat::Read(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray data = device.readAll();
    // Its mark makes the file UTF-8, as Qt reads it; keys stay Latin-1, as Qt's do.
    const bool utf8 = data.startsWith("\xef\xbb\xbf");
    // The mark is skipped so that it is not taken as part of the first key.
    int pos = utf8 ? 3 : 0;
    int start = 0;
    int length = 0;
    int equals = 0;
    QString section;
    while (NextLine(data, pos, start, length, equals)) {
        // A line starting with "[" sets the section for the keys after it; a line with no "=" is
        // ignored.
        if (data.at(start) == '[') {
            section = SectionOf(data, start, length);
            continue;
        }
        if (equals == -1)
            continue;
        int keyEnd = equals;
        while (keyEnd > start && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        // QMap's insert replaces an existing entry, so of two equal keys the later one wins.
        map.insert(section + UnescapeKey(data, start, keyEnd),
                   ValueOf(data, equals + 1, start + length, utf8));
    }
    return true;
}

bool TextIniFormat::Write(QIODevice& device, const QSettings::SettingsMap& map)
{
    // As Qt writes a new file: General first, then the sections by name, each
    // with its keys by name.
    QMap<QString, QVector<std::pair<QString, QVariant>>> sections;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const int slash = entry.key().indexOf(QLatin1Char('/'));
        // The key is split at its first "/": "a/b/c" goes to section "a" as key "b/c", written as
        // "b\c". Keys without "/" go under the empty name, which QMap orders first.
        sections[slash == -1 ? QString() : entry.key().left(slash)].append(
            {entry.key().mid(slash + 1), entry.value()});
    }
    QByteArray text;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name;
        EscapeKey(section.key(), name);
        if (name.isEmpty())
            name = "General";
        else if (qstricmp(name.constData(), "general") == 0)
            name = "%General";
        if (!text.isEmpty())
            text += '\n';
        text += '[' + name + "]\n";
        for (const auto& [key, value] : section.value()) {
            EscapeKey(key, text);
            text += '=';
            EscapeValue(value, text);
            text += '\n';
        }
    }
    // True only when every byte was written.
    return device.write(text) == text.size();
}
