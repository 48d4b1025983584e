#pragma once

// Reading attribute values of CEF elements. Numbers are checked: text that is
// no number reads as 0, but a number that the field cannot hold fails the
// fixture rather than being cast or truncated.

#include "CAF/String/CAFString.h"

#include <QDomElement>
#include <QString>

#include <cstdint>

namespace lxe {

// The attribute's text; fails the fixture when it is missing.
QString CefRequiredAttribute(QDomElement const& element, QString const& name);

// Base-10 integer; 0 for text that is no number; a numeral beyond 32 bits fails.
std::int32_t CefInteger(QString const& text);
// A DMX level, 0 to 65535.
std::uint16_t CefLevel(QString const& text);
// Decimal times 100, truncated toward zero; must fit 16 unsigned bits.
std::uint16_t CefRateTimes100(QString const& text);
// Decimal times 100, plus 0.5, truncated toward zero; must fit 32 signed bits.
std::int32_t CefPositionTimes100(QString const& text);

// Names cross by their UTF-16 units, never through an 8-bit form; a zero unit
// becomes U+FFFD.
CAF::String CefText(QString const& text);

} // namespace lxe
