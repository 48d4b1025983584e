/*
 * Reads, writes and formats the engine's small value types: attribute level lists as versioned
 * stream records, gel sizes and times as text, the percent text of each DMX level, DMX byte
 * buffers and class-and-mode references. Integers in text are read through
 * utl::Parse::AtoiSaturated, and times are clamped to 32 bits by SaturatedMs.
 */
#include "KSEngineBase/Client/EngineTypes.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "MacWin/itoa.h"
#include "sys/CLocale.h"
#include "util/Parse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lxe {

// ---- attribute levels

void AttributeValueSet::Read(CAF::InStream& in)
{
    // Clearing first means a record that fails midway leaves only the pairs read before the
    // failure.
    clear();
    unsigned short version = 0;
    in->ReadWord16(&version);
    // Records older than version 2 are refused; newer ones are read as if they were version 2.
    if (version < kVersion)
        throw CAF::XCAF(E_FAIL);
    unsigned int count = 0;
    in->ReadWord32(&count);
    // The count is outside content: pairs are appended only while bytes remain.
    for (unsigned int i = 0; i < count && SUCCEEDED(in->StreamState()); ++i) {
        unsigned int id = 0;
        unsigned int value = 0;
        in->ReadWord32(&id);
        in->ReadWord32(&value);
        // A pair is kept only when both words were read, so a record cut inside a pair drops that
        // half pair.
        if (SUCCEEDED(in->StreamState()))
            emplace_back(id, value);
    }
}

void AttributeValueSet::Write(CAF::OutStream& out) const
{
    out->WriteWord16(kVersion);
    out->WriteWord32(static_cast<unsigned int>(size()));
    for (auto const& [id, value] : *this) {
        out->WriteWord32(id);
        out->WriteWord32(value);
    }
}

// ---- gel size

GelSize::GelSize(char const* text) : mValue(0)
{
    if (text == nullptr)
        return;
    // Only the first "_" splits: "6_4" gives 6 in the upper half and 4 in the lower, 0x60004.
    char const* separator = std::strchr(text, '_');
    if (separator == nullptr)
        return;
    const std::string first(text, separator);
    const auto high = static_cast<std::uint32_t>(utl::Parse::AtoiSaturated(first.c_str()));
    const auto low = static_cast<std::uint32_t>(utl::Parse::AtoiSaturated(separator + 1));
    mValue = (high << 16) | low;
}

CAF::String GelSize::Str() const
{
    if (mValue == 0)
        return CAF::String("NA");
    // The larger half always prints first, so 0x40006 ("4_6") also prints "6_4".
    const std::uint32_t high = mValue >> 16;
    const std::uint32_t low = mValue & 0xFFFF;
    return CAF::String(
        (std::to_string(std::max(high, low)) + "_" + std::to_string(std::min(high, low))).c_str());
}

// ---- time

namespace {

std::int32_t SaturatedMs(double ms)
{
    // NaN becomes 0, and values beyond the int32 range clamp to its ends before the cast.
    if (std::isnan(ms))
        return 0;
    if (ms >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (ms <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(ms);
}

} // namespace

KSTime::KSTime(CAF::String const& text) : mMs(kUndefined)
{
    const std::string bytes = text.c_str();
    if (bytes.empty())
        return;
    // Text before the colon is whole minutes and the rest is seconds with a fraction: "1:02.5"
    // gives 60000 + 2500 = 62500 ms. With no colon, the whole text is seconds, and ":2" gives
    // 2000.
    const std::size_t colon = bytes.find(':');
    double minutes = 0;
    std::string seconds = bytes;
    if (colon != std::string::npos) {
        if (colon > 0)
            minutes = utl::Parse::AtoiSaturated(bytes.substr(0, colon).c_str());
        seconds = bytes.substr(colon + 1);
    }
    // The C locale makes atof read "." as the decimal point whatever the user's locale.
    const sys::CLocaleScope cLocale;
    mMs = SaturatedMs(minutes * 60000.0 + std::atof(seconds.c_str()) * 1000.0);
}

char const* KSTime::Str() const
{
    // Big enough for any int split into minutes, seconds and milliseconds.
    thread_local char tText[32];
    if (mMs == kUndefined) {
        tText[0] = '\0';
        return tText;
    }
    // Widened to 64 bits before dividing; 62500 ms prints "01:02.500".
    const std::int64_t ms = mMs;
    std::snprintf(tText,
                  sizeof tText,
                  "%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return tText;
}

// ---- percent text of DMX levels

NumLookup::NumLookupTable::NumLookupTable()
{
    for (int i = 0; i < 256; ++i) {
        // Rounds to the nearest percent: level 128 gives (12800 + 128) / 255 = 50. Levels 254 and
        // 255 both reach 100 and show "FL".
        const int percent = (100 * i + 128) / 255;
        if (percent == 100) {
            std::strcpy(mEntries[i], "FL");
        } else {
            char digits[32];
            // Each entry fits its four chars: at most two digits or "FL", plus the null.
            std::strcpy(mEntries[i], itoa(percent, digits, 10));
        }
    }
}

const NumLookup::NumLookupTable NumLookup::smNumLookupTable;

// ---- DMX bytes

DMXBuff::DMXBuff(unsigned int size) : mOwned(new unsigned char[size]())
{
    // The buffer both owns and wraps the same bytes, which the trailing () value-initialises to 0.
    mBegin = mOwned.get();
    mEnd = mBegin + size;
}

unsigned char* DMXBuff::Allocate(unsigned int size)
{
    // Earlier owned bytes are freed, so pointers taken from begin() before this call dangle.
    mOwned.reset(new unsigned char[size]);
    mBegin = mOwned.get();
    mEnd = mBegin + size;
    return mEnd;
}

void DMXBuff::Merge(DMXBuff const& other)
{
    // Only the common prefix is merged, each byte becoming the larger of the two; the rest of a
    // longer buffer is untouched.
    const std::size_t count = std::min(size(), other.size());
    for (std::size_t i = 0; i < count; ++i)
        mBegin[i] = std::max(mBegin[i], other.mBegin[i]);
}

// ---- one mode of one fixture class

void FixtureSpecifier::Init(std::string const& text)
{
    std::vector<std::string> pieces;
    // Piece 0 is the class id text and piece 1, if present, the mode.
    utl::Parse::SplitCommaSepString(text, pieces);
    mClassId = sys::ClassId(pieces[0].c_str());
    mMode = pieces.size() > 1 ? static_cast<unsigned int>(utl::Parse::AtoiSaturated(pieces[1].c_str())) : 0u;
}

} // namespace lxe
