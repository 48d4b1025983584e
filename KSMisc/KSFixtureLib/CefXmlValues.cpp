/*
 * Turns the attribute text of CEF elements into the integer fields a fixture stores. Qt's toInt
 * and toFloat do the reading. Text that is not a plain numeral reads as 0. A numeral that does not
 * convert, or a value outside the field's range, goes to CefCheck, which fails the fixture. Scaled
 * values are multiplied by 100 as floats and range-checked before the cast, so no cast ever sees a
 * value its type cannot hold.
 */
#include "KSFixtureLib/CefXmlValues.h"

#include "KSFixtureLib/CefFault.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace lxe {

namespace {

bool IsNumeral(QString const& text)
{
    // Only optional white space, an optional sign and digits match, so "1.5", "1e3" and "" are no
    // numerals: when they fail to convert they read as 0 instead of failing the check.
    static QRegularExpression const numeral(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    return numeral.match(text).hasMatch();
}

// toFloat reads "inf", "nan" and values beyond any field; those fail.
float CefFiniteDecimal(QString const& text)
{
    bool ok = false;
    float const value = text.toFloat(&ok);
    if (!ok) {
        // A numeral that failed to convert is one too long for the type, e.g. fifty nines, and
        // fails the fixture; any other unreadable text reads as 0.
        CefCheck(!IsNumeral(text));
        return 0.0f;
    }
    CefCheck(std::isfinite(value));
    return value;
}

} // namespace

QString CefRequiredAttribute(QDomElement const& element, QString const& name)
{
    CefCheck(element.hasAttribute(name));
    return element.attribute(name);
}

std::int32_t CefInteger(QString const& text)
{
    bool ok = false;
    int const value = text.toInt(&ok);
    if (ok)
        return value;
    // "99999999999" matches the numeral pattern but overflows toInt, so the check fails; "abc" or
    // "1.5" returns 0.
    CefCheck(!IsNumeral(text));
    return 0;
}

std::uint16_t CefLevel(QString const& text)
{
    std::int32_t const value = CefInteger(text);
    // The value goes through the 32-bit reader first, so "70000" passes CefInteger but fails here,
    // and "-1" fails as well.
    CefCheck(value >= 0 && value <= 0xFFFF);
    return static_cast<std::uint16_t>(value);
}

std::uint16_t CefRateTimes100(QString const& text)
{
    float const scaled = CefFiniteDecimal(text) * 100.0f;
    // The bounds are exclusive so that truncation lands in 0..65535: "1.5" gives 150, and "-0.005"
    // gives -0.5, which truncates to 0.
    CefCheck(std::isfinite(scaled) && scaled > -1.0f && scaled < 65536.0f);
    return static_cast<std::uint16_t>(std::trunc(scaled));
}

std::int32_t CefPositionTimes100(QString const& text)
{
    // The product is formed in float and only then widened, and the 0.5 rounds positives half up:
    // "2.5" gives 250.5, which is cast to 250, while "-1.25" gives -124.5, which truncates to
    // -124.
    double const scaled = static_cast<double>(CefFiniteDecimal(text) * 100.0f) + 0.5;
    CefCheck(std::isfinite(scaled) && scaled > -2147483649.0 && scaled < 2147483648.0);
    return static_cast<std::int32_t>(scaled);
}

CAF::String CefText(QString const& text)
{
    // A framework string ends at its first zero unit; a character reference
    // to U+0000 would cut the name there.
    QString whole = text;
    // The copy is needed because the argument is const.
    whole.replace(QChar(0), QChar::ReplacementCharacter);
    // The explicit length carries every unit across, including U+FFFD where zeros stood.
    return CAF::String(reinterpret_cast<char16_t const*>(whole.utf16()), whole.size());
}

} // namespace lxe
