/*
 * Reads a CEF Wheel element into a FixtureWheel that owns one WheelItem for each child of its
 * Slots element, in document order. Each item takes its kind from its tag, and a filter also takes
 * its colour from CefColourMap by identifier. Classify then derives the wheel type from the prism
 * flag and the kinds of the slots. Malformed input fails the fixture through CefCheck or
 * ThrowCefFault.
 */
#include "KSFixtureLib/CefFixtureWheel.h"

#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefXmlValues.h"

#include <limits>

namespace lxe {

WheelItem::WheelItem(QDomElement const& slot)
{
    QString const tag = slot.tagName();
    // An Open slot returns here, so its kind stays kOpen and its identifier, brand and name stay
    // empty.
    if (tag == QLatin1String("Open")) {
        mColour = QColor(Qt::white);
        return;
    }
    if (tag == QLatin1String("Filter"))
        mKind = kFilter;
    else if (tag == QLatin1String("Gobo"))
        mKind = kGobo;
    else
        ThrowCefFault();
    mIdentifier = QUuid(CefRequiredAttribute(slot, QStringLiteral("Identifier")));
    mBrand = CefRequiredAttribute(slot, QStringLiteral("Brand"));
    mName = slot.attribute(QStringLiteral("Name"));
    // Only filters look up a colour; a gobo keeps a default-constructed, invalid QColor.
    if (mKind == kFilter && !CefColourMap::LookupColour(mIdentifier, mColour))
        ThrowCefFault(kCefColourNotFound);
}

FixtureWheel::FixtureWheel(QDomElement const& wheel)
{
    std::int32_t const index = CefInteger(CefRequiredAttribute(wheel, QStringLiteral("Index")));
    // Excluding the minimum keeps index - 1 from overflowing; for example, Index "1" gives mIndex
    // 0.
    CefCheck(index != std::numeric_limits<std::int32_t>::min());
    mIndex = index - 1;
    mPrism = wheel.attribute(QStringLiteral("Name")) == QLatin1String("Prism");
    QDomElement const slots = wheel.firstChildElement(QStringLiteral("Slots"));
    CefCheck(!slots.isNull());
    for (QDomNode node = slots.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // Every child of Slots must be an element, so a text or comment node there fails the
        // fixture.
        CefCheck(node.isElement());
        mSlots.push_back(std::make_unique<WheelItem>(node.toElement()));
    }
}

WheelType FixtureWheel::Classify() const
{
    // The prism flag wins whatever the slots hold.
    if (mPrism)
        return kPrismWheel;
    bool filter = false;
    bool gobo = false;
    for (auto const& slot : mSlots) {
        filter = filter || slot->GetKind() == WheelItem::kFilter;
        gobo = gobo || slot->GetKind() == WheelItem::kGobo;
    }
    // Gobo and filter slots give mixed, gobo slots alone give gobo, filter slots alone give
    // colour, and a wheel with only Open slots or no slots counts as gobo.
    if (gobo)
        return filter ? kMixedWheel : kGoboWheel;
    return filter ? kColourWheel : kGoboWheel;
}

} // namespace lxe
