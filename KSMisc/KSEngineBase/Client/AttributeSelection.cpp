/*
 * Keeps one bit per attribute index of a channel map and fills it from attribute sets,
 * channel-and-type ranges, a channel's non-intensity attributes or attribute levels. Each path
 * asks the map to turn an id or a channel-and-type key into an index, then sets the bit through
 * Select, which asserts that the index is below 8192. Write and Read store the bits as a version
 * word, a count word and one byte per bit.
 */
#include "KSEngineBase/Client/AttributeSelection.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Client/AttributeSet.h"
#include "KSEngineBase/Client/EngineTypes.h"

namespace lxe {

namespace {

// Attribute type numbers lie below this.
constexpr unsigned int kMaxNumFixtureAttributes = 500;

// Packs the channel into the upper 16 bits and the type into the lower: channel 3, type 5 gives
// 0x30005. Types are asserted below 500, so they fit the low half.
unsigned int ChannelAttributeKey(int channel, unsigned int type)
{
    return static_cast<unsigned int>(channel) << 16 | type;
}

} // namespace

AttributeSelection::AttributeSelection(IChannelMap const* map) : mMap(const_cast<IChannelMap*>(map))
{
}

AttributeSelection::AttributeSelection(IChannelMap const* map, AttributeSet const& set)
    : AttributeSelection(map)
{
    // NextId returns Size() once no id remains, which ends the loop; each id found is mapped to
    // its selection index.
    for (unsigned int id = set.NextId(0); id < set.Size(); id = set.NextId(id + 1))
        Select(map->GetAttributeIndex(id), true);
}

void AttributeSelection::Select(unsigned int index, bool select)
{
    KS_ASSERT(index < kMaxNumAttributes);
    mBits.set(index, select);
}

void AttributeSelection::Write(CAF::OutStream& out) const
{
    out->WriteWord32(kVersion);
    out->WriteWord32(kMaxNumAttributes);
    // All 8192 bits are written, one byte each, after the two 32-bit words, whatever the count of
    // set bits.
    for (unsigned int i = 0; i < kMaxNumAttributes; ++i)
        out->WriteByte(mBits.test(i) ? 1 : 0);
}

void AttributeSelection::Read(CAF::InStream& in)
{
    unsigned int version = 0;
    in->ReadWord32(&version);
    // Only version 1 or below is understood; a newer record asks for a program update instead of
    // being misread.
    if (version >= 2)
        throw NeedAppUpdate();
    unsigned int count = 0;
    in->ReadWord32(&count);
    // A count above 8192 would run past the bitset, so it is refused before the buffer is sized.
    if (count > kMaxNumAttributes)
        throw CAF::XCAF(E_FAIL);
    std::vector<unsigned char> bytes(count);
    in->ReadBytes(bytes.data(), count);
    // A short read leaves every bit untouched; only a complete buffer is copied, bit i from byte
    // i.
    if (FAILED(in->StreamState()))
        return;
    for (unsigned int i = 0; i < count; ++i)
        mBits.set(i, bytes[i] != 0);
}

void AttributeSelection::SelectRange(IChannelMap* map, int firstChannel, int endChannel,
                                     AttributeType firstType, AttributeType endType, bool select)
{
    // An empty channel range returns before the asserts, so its bounds are not checked.
    if (firstChannel == endChannel)
        return;
    KS_ASSERT(firstChannel < map->GetLastChannelNum());
    KS_ASSERT(endChannel <= map->GetLastChannelNum());
    KS_ASSERT(firstType < kMaxNumFixtureAttributes);
    KS_ASSERT(endType <= kMaxNumFixtureAttributes);
    for (int channel = firstChannel; channel < endChannel; ++channel) {
        for (unsigned int type = firstType; type < endType; ++type) {
            const unsigned int key = ChannelAttributeKey(channel, type);
            // Channel-and-type pairs the map lacks are skipped; each pair present has its bit set
            // or cleared.
            if (map->HasChannelAttribute(key))
                Select(map->GetChannelAttributeIndex(key), select);
        }
    }
}

void AttributeSelection::SelectNonIntAttributes(int channel)
{
    const unsigned int first = mMap->GetFirstAttributeIndex(channel);
    const unsigned int end = mMap->GetEndAttributeIndex(channel);
    // The first index is the channel's intensity, so fewer than two indexes leaves nothing to
    // select. Comparing with first + 2 also covers an end below first without unsigned wrap.
    if (end < first + 2)
        return;
    for (unsigned int index = first + 1; index < end; ++index)
        Select(index, true);
}

void AttributeSelection::SelectNonIntAttributes(std::vector<int> const& channels)
{
    for (int channel : channels)
        SelectNonIntAttributes(channel);
}

AttributeSelection& AttributeSelection::operator|=(AttributeSelection const& other)
{
    // Union of the two selections; this selection keeps its own map.
    mBits |= other.mBits;
    return *this;
}

// Declared with the attribute levels; defined here, where selections are known.
AttributeSelection AttributeValueSet::GetAttributes(IChannelMap* map) const
{
    // Only the ids are used: a pair with level 0 still selects its attribute.
    AttributeSelection selection(map);
    for (auto const& pair : *this)
        selection.Select(map->GetAttributeIndex(pair.first), true);
    return selection;
}

} // namespace lxe
