#pragma once

// lxe::AttributeSelection: up to 8192 selected attributes of a channel map,
// one bit per attribute index of the map. The selection holds a reference on
// its map for its lifetime.

#include "KSEngineBase/Client/AttributeType.h"
#include "KSEngineBase/Client/IChannelMap.h"
#include "util/COMPtr.h"

#include <bitset>
#include <vector>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace lxe {

class AttributeSet;

class AttributeSelection {
public:
    static constexpr unsigned int kMaxNumAttributes = 8192;
    static constexpr unsigned int kVersion = 1;

    // A null map is allowed.
    explicit AttributeSelection(IChannelMap const* map);
    // The attributes of the set, at their indexes in the map.
    AttributeSelection(IChannelMap const* map, AttributeSet const& set);

    void Write(CAF::OutStream& out) const;
    // Version 2 or newer throws NeedAppUpdate; more than 8192 bits throws
    // CAF::XCAF. A record cut short changes no bit; bits beyond the stored
    // count keep their values.
    void Read(CAF::InStream& in);

    // Sets (or clears) the attributes of types [firstType, endType) of the
    // channels [firstChannel, endChannel) that the map holds.
    void SelectRange(IChannelMap* map, int firstChannel, int endChannel, AttributeType firstType,
                     AttributeType endType, bool select);
    // Sets every attribute of the channel but its intensity.
    void SelectNonIntAttributes(int channel);
    void SelectNonIntAttributes(std::vector<int> const& channels);

    AttributeSelection& operator|=(AttributeSelection const& other);
    bool operator==(AttributeSelection const& other) const { return mBits == other.mBits; }

    bool IsSelected(unsigned int index) const { return mBits.test(index); }
    void Select(unsigned int index, bool select);
    std::size_t Count() const { return mBits.count(); }
    IChannelMap const* GetChannelMap() const { return mMap; }

private:
    std::bitset<kMaxNumAttributes> mBits;
    COMPtr<IChannelMap> mMap;
};

} // namespace lxe
