// The fixture class as JSON, as the enciphered hexadecimal text of that JSON,
// and its two text reports.

#include "KSEngineBase/Fixture/FixtureClass.h"

#include "KSEngineBase/Client/EngineTypes.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/FreeInBackground.h"
#include "json++/cjj.h"
#include "sys/HexDigit.h"
#include "sys/ReplaceFile.h"
#include "util/BlowFish.h"
#include "util/Parse.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lxe {

namespace {

const char kId[] = "Id";
const char kIdHistory[] = "IdHistory";
const char kUserName[] = "UserName";
const char kFlags[] = "Flags";
const char kOriginalData[] = "OriginalData";
const char kManufacturer[] = "Manu";
const char kName[] = "Name";
const char kAddressMode[] = "AddressMode";
const char kNumComp[] = "NumComp";
const char kAttributes[] = "Attributes";
const char kPerFixture[] = "Fixture";
const char kPerCell[] = "Cell";

const char kLineEnd[] = "\r\n";

// The integer part of value + 0.5, held to the 64-bit range: a word written
// as a number too large to read back exactly (all ones, say) reads as all
// ones, and no flag value fails the whole class.
FixtureFlags FlagsOf(jsonxx::Number value)
{
    const jsonxx::Number rounded = std::trunc(value + 0.5L);
    if (rounded >= 0x1p64L)
        return ~FixtureFlags(0);
    if (std::isnan(rounded) || rounded < -0x1p63L)
        return 0;
    return jsonxx::cjj::TruncatedTo<FixtureFlags>(rounded);
}
constexpr std::size_t kCipherBlock = 8;

// A tree this large takes milliseconds to free: the reader's caller, often
// the window, does not wait for it.
constexpr std::size_t kFreeInBackgroundBytes = 1 << 20;

// Built once from the key, and rebuilt only by SetCipherKey at start-up; a
// cipher object is not changed by use, so every thread shares it.
utl::BlowFish& Cipher()
{
    static utl::BlowFish sCipher(kDefaultFixtureCipherKey.data(), kDefaultFixtureCipherKey.size());
    return sCipher;
}

// The digit values of every 8-bit character, -1 for those that are none.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[static_cast<std::size_t>(c)] =
            static_cast<std::int8_t>(sys::HexDigitValue(static_cast<char>(c)));
    return values;
}();

#ifdef __SSE2__
// Sixteen digits at a time while all of them are digits; returns how many were
// decoded, leaving the rest, and the refusal of a character that is none, to
// the loop of single digits. A block's bytes land before its digits end.
std::size_t DecodeHexBlocks(char const* digits, std::size_t count, char* out)
{
    const __m128i zeros = _mm_set1_epi8('0');
    const __m128i nines = _mm_set1_epi8(9);
    const __m128i caseBits = _mm_set1_epi8(0x20);
    const __m128i lowerAs = _mm_set1_epi8('a');
    const __m128i fives = _mm_set1_epi8(5);
    const __m128i tens = _mm_set1_epi8(10);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    std::size_t i = 0;
    for (; count - i >= 16; i += 16) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<__m128i const*>(digits + i));
        // Unsigned bytes: "0" to "9" become 0 to 9, a letter of either case 0 to 5.
        const __m128i decimal = _mm_sub_epi8(text, zeros);
        const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, nines), decimal);
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(text, caseBits), lowerAs);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, fives), letter);
        if (_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) != 0xFFFF)
            break;
        const __m128i values = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                            _mm_andnot_si128(isDecimal, _mm_add_epi8(letter, tens)));
        // Each 16-bit lane holds a byte's high digit, then its low one.
        const __m128i bytes =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, lowBytes), 4), _mm_srli_epi16(values, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i / 2), _mm_packus_epi16(bytes, bytes));
    }
    return i;
}
#endif

// The bytes of hexadecimal text, read from its 8-bit form (the low byte of
// each unit, up to the first zero) in one pass. False for a character that is
// no digit or an odd number of digits.
template <class Unit>
bool DecodeHex(Unit const* units, std::string& bytes)
{
    std::size_t count = 0;
    if constexpr (std::is_same_v<Unit, char>) {
        count = std::strlen(units);
    } else {
        while (units[count] != 0 && (units[count] & 0xFF) != 0)
            ++count;
    }
    if (count % 2 != 0)
        return false;
    // Each byte lands at or before the digits it comes from, so the text may
    // be decoded into itself (which never grows it here).
    if (bytes.size() < count / 2)
        bytes.resize(count / 2);
    char* out = bytes.data();
    std::size_t i = 0;
#ifdef __SSE2__
    if constexpr (std::is_same_v<Unit, char>)
        i = DecodeHexBlocks(units, count, out);
#endif
    for (; i < count; i += 2) {
        const int high = kHexValues[units[i] & 0xFF];
        const int low = kHexValues[units[i + 1] & 0xFF];
        if ((high | low) < 0)
            return false;
        out[i / 2] = static_cast<char>(high << 4 | low);
    }
    bytes.resize(count / 2);
    return true;
}

// Whole cipher blocks, deciphered in place; the padding blanks are white
// space after the object.
void ReadCipherBytes(FixtureClass& fixtureClass, std::string& bytes)
{
    if (bytes.empty() || bytes.size() % kCipherBlock != 0)
        throw 0;
    Cipher().Decrypt(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), utl::BlowFish::ECB);
    fixtureClass.FromJson(bytes);
}

// GUID text from outside: 36 characters, or 38 in braces, nothing hidden
// behind a zero byte.
bool IsGuidText(std::string const& text)
{
    return std::strlen(text.c_str()) == text.size() && sys::ClassId::IsValidGuidStr(text.c_str());
}

std::string JoinedIds(std::vector<sys::ClassId> const& ids)
{
    std::string text;
    for (sys::ClassId const& id : ids) {
        if (!text.empty())
            text += ", ";
        text += id.c_str();
    }
    return text;
}

} // namespace

// ---- JSON

void FixtureClass::WriteToJson(std::ostream& os) const
{
    os << JsonText();
}

std::string FixtureClass::JsonText() const
{
    std::string text;
    JsonText(text);
    return text;
}

void FixtureClass::JsonText(std::string& text) const
{
    jsonxx::Array history;
    for (sys::ClassId const& id : mIdHistory)
        history << std::string(id.c_str());
    jsonxx::Object defn;
    mDefn.ToJson(defn);

    jsonxx::Object json;
    json << kId << std::string(mClassId.c_str());
    json << kIdHistory << std::move(history);
    json << kUserName << mUserName;
    json << kFlags << static_cast<jsonxx::Number>(mFlags);
    if (!mUploadState.mImportText.empty())
        json << kOriginalData << mUploadState.mImportText;
    json << kManufacturer << ToUtf8(mManufacturer.Str());
    json << kName << ToUtf8(mName.Str());
    json << kAddressMode << (mAddressType == kAddressPerFixture ? kPerFixture : kPerCell);
    json << kNumComp << std::to_string(static_cast<std::int32_t>(mCompartments));
    json << kAttributes << std::move(defn);
    json.json(text);
}

CAF::String FixtureClass::AsJson() const
{
    return CAF::String(JsonText());
}

void FixtureClass::FromJson(std::string const& text)
{
    auto json = std::make_unique<jsonxx::Object>();
    if (!json->parse(text))
        throw 0;
    FromJson(*json);
    if (text.size() >= kFreeInBackgroundBytes)
        jsonxx::FreeInBackground(std::move(json));
}

FixtureClass* FixtureClass::FromJsonText(std::string& text, jsonxx::ParseBounds const& bounds,
                                         jsonxx::ParseEnd& end)
{
    auto json = std::make_unique<jsonxx::Object>();
    end = jsonxx::ParseBounded(text, *json, bounds);
    const std::size_t textBytes = text.size();
    // The tree holds all the class needs: the text need not sit beside the class too.
    std::string().swap(text);
    if (end.kind != jsonxx::ParseEnd::kParsed)
        return nullptr;
    std::unique_ptr<FixtureClass> made(new FixtureClass(sys::ClassId()));
    made->FromJson(*json);
    if (textBytes >= kFreeInBackgroundBytes)
        jsonxx::FreeInBackground(std::move(json));
    return made.release();
}

void FixtureClass::FromJson(jsonxx::Object const& json)
{
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* addressMode = members.Next(kAddressMode);
    const jsonxx::Value* attributes = members.Next(kAttributes);
    const jsonxx::Value* flags = members.Next(kFlags);
    const jsonxx::Value* idMember = members.Next(kId);
    const jsonxx::Value* historyMember = members.Next(kIdHistory);
    const jsonxx::Value* manufacturerMember = members.Next(kManufacturer);
    const jsonxx::Value* nameMember = members.Next(kName);
    const jsonxx::Value* compartments = members.Next(kNumComp);
    const jsonxx::Value* userName = members.Next(kUserName);
    std::string const& id = Required<std::string>(idMember);
    if (!IsGuidText(id))
        throw XJson();
    jsonxx::Array const* history = As<jsonxx::Array>(historyMember);
    if (auto const* text = As<std::string>(userName))
        mUserName = *text;
    if (auto const* word = As<jsonxx::Number>(flags))
        mFlags = FlagsOf(*word) & kFixtureFlagsKept;
    std::string const& manufacturer = Required<std::string>(manufacturerMember);
    std::string const& name = Required<std::string>(nameMember);
    // Any other text is taken as absent.
    auto const* mode = As<std::string>(addressMode);
    mAddressType = mode != nullptr && *mode == kPerCell ? kAddressPerCell : kAddressPerFixture;

    mClassId = sys::ClassId(id.c_str());
    // A history entry that is no GUID text is dropped; the rest stays usable.
    if (history != nullptr) {
        for (std::size_t i = 0; i < history->size(); ++i) {
            if (history->has<std::string>(i) && IsGuidText(history->get<std::string>(i)))
                mIdHistory.emplace_back(history->get<std::string>(i).c_str());
        }
    }
    mName.Set(CAF::String(name), false);
    mManufacturer.Set(CAF::String(manufacturer), false);
    mCompartments =
        static_cast<std::uint32_t>(utl::Parse::AtoiSaturated(Required<std::string>(compartments).c_str()));
    mDefn.FromJson(Required<jsonxx::Object>(attributes));
}

bool FixtureClass::WriteJSON(CAF::String const& path) const
{
    return sys::ReplaceFile(ToUtf8(path), JsonText());
}

// ---- the enciphered form

// The JSON text itself serves as its UTF-8 bytes: decoding it and encoding it
// again would give the same bytes.
CAF::String FixtureClass::AsEncryptedHex() const
{
    std::string text;
    EncryptedHexText(text);
    return CAF::String(text.c_str());
}

void FixtureClass::EncryptedHexText(std::string& text) const
{
    JsonText(text);
    EncipherJsonText(text);
}

// The digits are written from the back, each byte's after the bytes before
// it: the one buffer holds the JSON, the cipher and the text in turn.
void FixtureClass::EncipherJsonText(std::string& text)
{
    text.append(kCipherBlock - text.size() % kCipherBlock, ' ');
    const std::size_t count = text.size();
    Cipher().Encrypt(reinterpret_cast<std::uint8_t*>(text.data()), count, utl::BlowFish::ECB);
    text.resize(2 * count);
    sys::WriteLowerHex(text.data(), reinterpret_cast<std::uint8_t const*>(text.data()), count);
}

void FixtureClass::FromEncryptedHex(CAF::String const& text)
{
    std::string bytes;
    if (!DecodeHex(text.A, bytes))
        throw 0;
    ReadCipherBytes(*this, bytes);
}

void FixtureClass::FromEncryptedHex(std::string& text)
{
    if (!DecodeHex(text.c_str(), text))
        throw 0;
    ReadCipherBytes(*this, text);
}

void FixtureClass::FromEncryptedHex(char const* digits)
{
    std::string bytes;
    if (!DecodeHex(digits, bytes))
        throw 0;
    ReadCipherBytes(*this, bytes);
}

void FixtureClass::SetCipherKey(FixtureCipherKey const& key)
{
    Cipher() = utl::BlowFish(key.data(), key.size());
}

// ---- text reports

std::ostream& FixtureClass::StreamAsText1(std::ostream& os) const
{
    os << "Name: " << ToUtf8(mName.Str()) << kLineEnd;
    os << "Manufacturer: " << ToUtf8(mManufacturer.Str()) << kLineEnd;
    os << "Category: " << ToUtf8(mCategory.Str()) << kLineEnd;
    os << "Uuid: " << mClassId.c_str() << kLineEnd;
    if (!mIdHistory.empty())
        os << "UuidHistory: " << JoinedIds(mIdHistory) << kLineEnd;
    os << "UserName: " << mUserName << kLineEnd;
    os << "Weight:" << ToUtf8(mWeight.Str()) << kLineEnd;
    os << "Power:" << static_cast<std::int32_t>(mPower) << kLineEnd;
    os << "Image:" << ToUtf8(mImage) << kLineEnd;
    os << "Symbol:" << ToUtf8(mSymbol) << kLineEnd;
    os << "GelSize: " << ToUtf8(GelSize(mGelSize).Str()) << kLineEnd;
    os << "NumModes: " << static_cast<std::int32_t>(mDefn.GetModeCount()) << kLineEnd;
    for (unsigned int i = 0; i < mDefn.GetModeCount(); ++i) {
        FixtureModeDefn const& mode = *mDefn.GetMode(i);
        os << "---- Mode: " << static_cast<std::int32_t>(i) << kLineEnd;
        os << "---- Name: " << ToUtf8(mode.GetName()) << kLineEnd;
        os << "Cell Count: " << static_cast<std::int32_t>(mode.GetCellCount()) << kLineEnd;
        for (unsigned int j = 0; j < mode.GetCellCount(); ++j) {
            StreamTabs(os, 1) << "---Cell: " << static_cast<std::int32_t>(j) << kLineEnd;
            StreamTabs(os, 1) << "Attributes: " << mode.GetCell(j)->GetAttributeSet()->GetDefinedAttrsStr()
                              << kLineEnd;
            StreamTabs(os, 1) << "---" << kLineEnd;
        }
    }
    return os;
}

std::ostream& FixtureClass::StreamAsText(std::ostream& os)
{
    os << "[" << kLineEnd;
    os << "Name = " << ToUtf8(mName.Str()) << kLineEnd;
    os << "Manu = " << ToUtf8(mManufacturer.Str()) << kLineEnd;
    os << "Cat = " << ToUtf8(mCategory.Str()) << kLineEnd;
    os << "Weight = " << mWeight.Value() << kLineEnd;
    os << "Compartments = " << static_cast<std::int32_t>(mCompartments) << kLineEnd;
    os << "Id = " << mClassId.c_str() << kLineEnd;
    if (!mIdHistory.empty())
        os << "IdHistory = " << JoinedIds(mIdHistory) << kLineEnd;
    os << "UserName = " << mUserName << kLineEnd;
    os << "GelSize = " << ToUtf8(GelSize(mGelSize).Str()) << kLineEnd;
    os << "Power = " << static_cast<std::int32_t>(mPower) << kLineEnd;
    os << "Image = " << ToUtf8(mImage) << kLineEnd;
    os << "Symbol = " << ToUtf8(mSymbol) << kLineEnd;
    os << "]" << kLineEnd;
    return os;
}

CAF::String FixtureClass::AsText() const
{
    std::ostringstream text;
    StreamAsText1(text);
    return CAF::String(text.str());
}

} // namespace lxe
