#pragma once

// The small value types of the engine side: attribute levels, gel sizes, times
// in milliseconds, the percent text of DMX levels, DMX byte buffers and the
// reference to one mode of one fixture class. Only the gel size's text serves
// the fixture class itself (its report); the rest serve the engine instances.

#include "Base/Assert.h"
#include "CAF/String/CAFString.h"
#include "sys/ClassId.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

struct IChannelMap;

namespace lxe {

class AttributeSelection;

// Thrown by readers of engine records newer than this program reads.
class NeedAppUpdate {};

// ---- attribute levels

// Attribute ids with their levels, in order.
class AttributeValueSet : public std::vector<std::pair<std::uint32_t, std::uint32_t>> {
public:
    static constexpr std::uint16_t kVersion = 2;

    // Replaces the pairs by those of the record. A version below 2 throws
    // CAF::XCAF; pairs stop where the stream ends.
    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    // The selection over the map of every attribute id of the pairs.
    AttributeSelection GetAttributes(IChannelMap* map) const;
};

// ---- gel size

// Two 16-bit numbers in one word, the first of the text "6_4" in the upper
// half; 0 means none.
class GelSize {
public:
    constexpr GelSize(std::uint32_t value = 0) : mValue(value) {}
    // "a_b"; an empty text or one without "_" gives 0.
    explicit GelSize(char const* text);

    constexpr operator std::uint32_t() const { return mValue; }
    // "NA" for 0, else the larger half, "_" and the smaller.
    CAF::String Str() const;

private:
    std::uint32_t mValue;
};

// ---- time

// A signed number of milliseconds with the text form "mm:ss.mmm".
class KSTime {
public:
    static constexpr std::int32_t kDefault = -1;
    static constexpr std::int32_t kMax = 1000000;
    static constexpr std::int32_t kUndefined = 2147483647;

    constexpr KSTime(std::int32_t ms = kDefault) : mMs(ms) {}
    // "m:s.fff", ":s.fff" or "s.fff"; empty text gives kUndefined. Numbers read
    // as atoi and atof do in the C locale, the result saturated to 32 bits.
    explicit KSTime(CAF::String const& text);

    constexpr operator std::int32_t() const { return mMs; }
    // Empty for kUndefined. The text lives in a buffer of the calling thread
    // that its next call overwrites. Exact from 0 to kMax.
    char const* Str() const;

private:
    std::int32_t mMs;
};

// ---- percent text of DMX levels

class NumLookup {
public:
    // Entry i: i as a rounded percentage, "0" to "99", and "FL" for full.
    struct NumLookupTable {
        NumLookupTable();
        char mEntries[256][4];
    };

    static char const* Text(std::uint8_t level) { return smNumLookupTable.mEntries[level]; }

    static const NumLookupTable smNumLookupTable;
};

// A percentage 0..100 as a DMX level: 50 gives 128.
inline std::uint8_t PercentToDimmerValue(int percent)
{
    KS_ASSERT(percent >= 0 && percent <= 100);
    const int level = (percent * 255 + 50) / 100;
    return static_cast<std::uint8_t>(level < 255 ? level : 255);
}

// ---- DMX bytes

// A range of DMX levels, either wrapped (the caller's bytes) or owned.
class DMXBuff {
public:
    DMXBuff(unsigned char* begin, unsigned char* end) : mBegin(begin), mEnd(end) {}
    // That many bytes, all 0, owned.
    explicit DMXBuff(unsigned int size);
    DMXBuff(DMXBuff const&) = delete;
    DMXBuff& operator=(DMXBuff const&) = delete;
    ~DMXBuff() = default;

    // Drops owned bytes and owns that many new ones (not cleared); returns
    // their end.
    unsigned char* Allocate(unsigned int size);
    // Highest takes precedence over the shorter of the two lengths.
    void Merge(DMXBuff const& other);

    unsigned char* begin() const { return mBegin; }
    unsigned char* end() const { return mEnd; }
    std::size_t size() const { return static_cast<std::size_t>(mEnd - mBegin); }
    bool Owns() const { return mOwned != nullptr; }

private:
    std::unique_ptr<unsigned char[]> mOwned;
    unsigned char* mBegin = nullptr;
    unsigned char* mEnd = nullptr;
};

// ---- one mode of one fixture class

class FixtureSpecifier {
public:
    FixtureSpecifier(sys::ClassId const& classId, unsigned int mode) : mClassId(classId), mMode(mode) {}
    // "{class id},mode". A text without a comma names mode 0; a piece that is
    // not a class id gives the null GUID.
    explicit FixtureSpecifier(std::string const& text) { Init(text); }
    explicit FixtureSpecifier(CAF::String const& text) { Init(text.c_str()); }
    explicit FixtureSpecifier(char const* text) { Init(text); }

    void Init(std::string const& text);

    sys::ClassId const& GetClassId() const { return mClassId; }
    unsigned int GetMode() const { return mMode; }

private:
    sys::ClassId mClassId;
    unsigned int mMode = 0;
};

} // namespace lxe
