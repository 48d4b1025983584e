#pragma once

// One CEF wheel and its slots, read from a Wheel element. The colour-wheel
// value list is built from its slots' names and colours.

#include <QColor>
#include <QDomElement>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace lxe {

class WheelItem {
public:
    enum Kind : std::int32_t { kOpen = 0, kFilter = 1, kGobo = 2 };

    // Fails the fixture for an unknown tag or a missing Identifier or Brand, and
    // with "Colour not found" for a filter the filter-colour map lacks.
    explicit WheelItem(QDomElement const& slot);

    Kind GetKind() const { return mKind; }
    QString const& GetName() const { return mName; }
    QString const& GetBrand() const { return mBrand; }
    QUuid const& GetIdentifier() const { return mIdentifier; }
    // Open: opaque white; filter: from the map; gobo: invalid.
    QColor const& GetColour() const { return mColour; }

private:
    Kind mKind = kOpen;
    QString mName;
    QString mBrand;
    QUuid mIdentifier;
    QColor mColour;
};

// What a wheel carries, which decides the attribute types of its channels.
enum WheelType : std::int32_t {
    kColourWheel = 0,
    kGoboWheel = 1,
    kRotatingGoboWheel = 2,
    kMixedWheel = 3,
    kPrismWheel = 4,
    kNumberOfWheelTypes = 5,
};

class FixtureWheel {
public:
    explicit FixtureWheel(QDomElement const& wheel);

    // Prism, colour, gobo or mixed; a gobo wheel becomes rotating only through
    // the channels that turn it.
    WheelType Classify() const;

    // The Index attribute minus 1.
    std::int32_t GetIndex() const { return mIndex; }
    bool IsPrism() const { return mPrism; }
    std::size_t GetSlotCount() const { return mSlots.size(); }
    WheelItem const& GetSlot(std::size_t position) const { return *mSlots[position]; }

private:
    std::vector<std::unique_ptr<WheelItem>> mSlots;
    std::int32_t mIndex = -1;
    bool mPrism = false;
};

} // namespace lxe
