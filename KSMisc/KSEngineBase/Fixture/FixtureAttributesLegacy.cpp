// The attribute table of old fixture files: one fixed entry per attribute type
// 0-255 saying whether the fixture has it and on which channels, followed by
// name pairs and discrete value lists keyed by attribute type.

#include "KSEngineBase/Fixture/FixtureAttributes.h"

#include "KSEngineBase/Fixture/RecordIO.h"

#include <array>
#include <map>
#include <utility>

namespace lxe {
namespace {

constexpr unsigned int kTableEntries = 256;
constexpr unsigned int kEntrySize = 24;
constexpr unsigned int kKindOffset = 4;
constexpr unsigned int kSingleOrFineOffset = 8;
constexpr unsigned int kCoarseOffset = 12;
// Name pairs and discrete lists are keyed by type; 0 ends each list.
constexpr std::uint32_t kEndOfList = 0;
constexpr std::uint32_t kIndexLimit = 500;

enum LegacyKind : std::uint32_t {
    kNoAttribute = 0,
    k16BitA = 2,
    k8Bit = 3,
    k16BitB = 4,
};

using Table = std::array<unsigned char, kTableEntries * kEntrySize>;
// Per type: the extra text (A) and the name (B).
using NamePairs = std::map<std::uint32_t, std::pair<CAF::String, CAF::String>>;

std::uint32_t Word32At(Table const& table, unsigned int offset)
{
    return std::uint32_t(table[offset]) | std::uint32_t(table[offset + 1]) << 8
        | std::uint32_t(table[offset + 2]) << 16 | std::uint32_t(table[offset + 3]) << 24;
}

std::uint16_t Word16At(Table const& table, unsigned int offset)
{
    return static_cast<std::uint16_t>(table[offset] | table[offset + 1] << 8);
}

// The next list index; the end of the list on a failed stream, which reads 0.
std::uint32_t ReadIndex(CAF::InStream& in)
{
    const std::uint32_t index = record::ReadU32(in);
    if (index >= kIndexLimit)
        record::RefuseRecord();
    return index;
}

NamePairs ReadNamePairs(CAF::InStream& in)
{
    NamePairs pairs;
    for (std::uint32_t index = ReadIndex(in); index != kEndOfList; index = ReadIndex(in)) {
        CAF::String extraText = record::ReadString(in);
        CAF::String name = record::ReadString(in);
        pairs[index] = {extraText, name};
    }
    return pairs;
}

void SkipDiscreteLists(CAF::InStream& in)
{
    for (std::uint32_t index = ReadIndex(in); index != kEndOfList; index = ReadIndex(in)) {
        const std::uint32_t count = record::ReadU32(in);
        for (std::uint32_t i = 0; i < count && !record::Failed(in); ++i) {
            record::ReadU32(in);
            record::ReadString(in);
        }
    }
}

} // namespace

void FixtureAttributes::ReadV2(CAF::InStream& in)
{
    Table table{};
    record::ReadBytes(in, table.data(), static_cast<unsigned int>(table.size()));
    const NamePairs pairs = ReadNamePairs(in);
    SkipDiscreteLists(in);
    for (std::uint32_t type = 0; type < kTableEntries; ++type) {
        const unsigned int entry = type * kEntrySize;
        const std::uint32_t kind = Word32At(table, entry + kKindOffset);
        if (kind == kNoAttribute)
            continue;
        const auto pair = pairs.find(type);
        const bool named = pair != pairs.end();
        const CAF::String name = named ? pair->second.second : CAF::String();
        const std::uint16_t singleOrFine = Word16At(table, entry + kSingleOrFineOffset);
        FixtureAttribute* attribute = nullptr;
        if (kind == k8Bit)
            attribute = new FixtureAttribute(this, type, singleOrFine, name);
        else if (kind == k16BitA || kind == k16BitB)
            attribute =
                new FixtureAttribute(this, type, Word16At(table, entry + kCoarseOffset), singleOrFine, name);
        else
            record::RefuseRecord();
        if (named)
            attribute->SetExtraText(pair->second.first);
        AddNewAttributeEntry(attribute);
    }
}

} // namespace lxe
