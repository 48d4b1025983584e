/*
 * Implements the floating-point adjuster. Each setter takes its new value from a NewVal helper,
 * which passes it through Validate to bring it into range. PrivateSet then stores the value, marks
 * it present and notifies. The action factories compute the same new values but do not store them:
 * they wrap the old and new values in an AdjusterAction, or give null when nothing would change.
 * Str formats the value, with or without SI prefixes, and appends the units.
 */
#include "Adjusters/DoubleAdjuster.h"

#include "Adjusters/AdjusterAction.h"
#include "Base/Assert.h"
#include "util/SIUnits.h"

#include <cmath>
#include <sstream>
#include <string>

namespace ADJ {

namespace {

constexpr double kDefaultValue = 1.0;
constexpr double kDefaultMin = -100000.0;
constexpr double kDefaultMax = 100000.0;
constexpr double kDefaultStep = 0.001;
constexpr int kMaxTicks = 10;

// Number text is ASCII plus the micro sign byte 0xB5, which is U+00B5.
CAF::String FromLatin1(std::string const& bytes)
{
    std::u16string units;
    // Each byte goes through unsigned char before widening, so 0xB5 becomes code unit 0x00B5
    // rather than a sign-extended 0xFFB5.
    for (char c : bytes)
        units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return CAF::String(units.c_str());
}

} // namespace

Double::Double(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId)
    : Adjuster(lifeTime, kDoubleMsgDataType, id, msgId, false)
{
    Init();
}

Double::~Double() = default;

void Double::Init()
{
    mValue = kDefaultValue;
    mMin = kDefaultMin;
    mMax = kDefaultMax;
    mStep = kDefaultStep;
    // By default the prefix powers span the widest range SIUnits offers, from its smallest prefix
    // to its largest.
    mLowestPower = SIUnits::Pow10ScaleFactor(SIUnits::smSmallestPrefix);
    mHighestPower = SIUnits::Pow10ScaleFactor(SIUnits::smLargestPrefix);
    mDefaultPrefix = '\0';
    mUsePrefix = false;
}

// ---- setting

double Double::Validate(double v) const
{
    SIUnits::LimitWithinRange(mMin, mMax, mStep, v);
    return v;
}

void Double::SetValue(double v, bool code)
{
    ValidateAndSet(v, code);
}

void Double::ValidateAndSet(double v, bool code)
{
    PrivateSet(Validate(v), code);
}

void Double::PrivateSet(double v, bool code)
{
    mValue = v;
    // From here on Str gives text; before the first store it gives the empty text.
    mHasValue = true;
    NotifyChange(code);
}

void Double::Set(char const* text, bool code)
{
    PrivateSet(NewValSet(text), code);
}

void Double::SetAsPercentage(double fraction, bool code)
{
    PrivateSet(NewValSetAsPercentage(fraction), code);
}

void Double::Inc(int, bool code)
{
    PrivateSet(NewValInc(), code);
}

void Double::Dec(int, bool code)
{
    PrivateSet(NewValDec(), code);
}

double Double::NewValInc() const
{
    return Validate(mValue + mStep);
}

double Double::NewValDec() const
{
    return Validate(mValue - mStep);
}

double Double::NewValSetValue(double v) const
{
    return Validate(v);
}

double Double::NewValSet(char const* text) const
{
    return Validate(SIUnits::ConvertToDouble(text, mDefaultPrefix, mUsePrefix));
}

double Double::NewValSetAsPercentage(double fraction) const
{
    const double span = mMax - mMin;
    // Example: min -10, max 10 and fraction 0.25 give -10 + 20 * 0.25 = -5, before validation.
    if (std::isfinite(span))
        return Validate(mMin + span * fraction);
    // Limits far apart: weigh them instead of taking their overflowing difference.
    return Validate(mMin * (1 - fraction) + mMax * fraction);
}

// ---- reading

double Double::GetAsFraction()
{
    // Halves keep the differences finite for limits near the largest doubles.
    const double span = mMax / 2 - mMin / 2;
    // Equal limits would divide by zero, so they read as fraction 0. Example: min 0, max 10 and
    // value 5 give (2.5 - 0) / 5 = 0.5.
    if (span == 0)
        return 0.0;
    return (mValue / 2 - mMin / 2) / span;
}

bool Double::CanInc() const
{
    // A tenth of a step of tolerance means a value a rounding error below max cannot go up.
    // Example: max 1 and step 0.1 give a bound of 0.99, so 0.95 can rise but 0.9999999 cannot.
    return mValue < mMax - mStep / 10;
}

bool Double::CanDec() const
{
    return mValue > mMin + mStep / 10;
}

CAF::String Double::Str() const
{
    if (!mHasValue)
        return CAF::String();
    std::ostringstream os;
    if (mUsePrefix)
        SIUnits::FormatNumberWithPrefix(mValue, mStep, mLowestPower, mHighestPower, os);
    else
        SIUnits::FormatNumber(mValue, mStep, os);
    CAF::String text = FromLatin1(os.str());
    if (mUnits.Len() != 0) {
        // The prefix form already ends with its blank, or its letter, before the units.
        if (!mUsePrefix)
            text += " ";
        text += mUnits;
    }
    return text;
}

// ---- range

void Double::SetRange(double min, double max, double step)
{
    mMin = min;
    mMax = max;
    mStep = step;
    // Revalidating moves a value that the new limits or step exclude. It notifies with code 0 even
    // when the value is unchanged, and this comes before the set-up event.
    ValidateAndSet(mValue, false);
    NotifyObserversOf(kSetupEvent);
}

void Double::SetPrefixRange(char lowest, char highest)
{
    // Only the formatting limits change: the value is not revalidated and no observer is told.
    mLowestPower = SIUnits::Pow10ScaleFactor(lowest);
    mHighestPower = SIUnits::Pow10ScaleFactor(highest);
}

int Double::GetTickCount()
{
    // In doubles: a huge range or a tiny step must not overflow an int.
    const double n = std::trunc(std::fabs((mMax - mMin) / mStep) + 0.5);
    // Example: min 0 and max 1 give 10 ticks with step 0.1 and 4 with step 0.25. The default range
    // and step give 2e8, limited to 10.
    return n <= kMaxTicks ? static_cast<int>(n) : kMaxTicks;
}

double Double::GetTick(int index)
{
    const int count = GetTickCount();
    KS_ASSERT_TEXT(index < count, "index < count");
    // Ticks are evenly spaced fractions from 0. With 4 ticks, index 1 gives 0.25 and the last
    // index gives 0.75, never 1.
    return static_cast<double>(index) / count;
}

// ---- actions

IAction* Double::ActionTo(double v)
{
    // A change to the same value gives null, so no undo step is made. Otherwise the action
    // receives this adjuster and both values.
    if (v == mValue)
        return nullptr;
    return new AdjusterAction<Double, double>(this, mValue, v);
}

IAction* Double::CreateSetStringAction(ICAFString* text, AdjusterFlags)
{
    // None of these factories reads the flags.
    return ActionTo(NewValSet(NumberText(text).c_str()));
}

IAction* Double::CreateSetValueAction(double value, AdjusterFlags)
{
    return ActionTo(NewValSetValue(value));
}

IAction* Double::CreateSetPercentageAction(double fraction, AdjusterFlags)
{
    return ActionTo(NewValSetAsPercentage(fraction));
}

IAction* Double::CreateIncAction(AdjusterFlags)
{
    return ActionTo(NewValInc());
}

IAction* Double::CreateDecAction(AdjusterFlags)
{
    return ActionTo(NewValDec());
}

} // namespace ADJ
