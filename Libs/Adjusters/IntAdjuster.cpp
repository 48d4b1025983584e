/*
 * Implements the integer adjusters. IntBase holds an int within [min, max]. Int and NInt differ
 * from it only in message data type; Bool also sets limits 0 and 1 and parses text its own way.
 * Changes through Set, SetValue, SetAsPercentage, Inc and Dec compute their value in long long and
 * clamp it in Validate, so arithmetic near INT_MIN and INT_MAX cannot overflow. PrivateSet stores
 * the value, marks it present and notifies. The action factories compute the same value and wrap
 * the old and new values in an AdjusterAction, or give null when unchanged.
 */
#include "Adjusters/IntAdjuster.h"

#include "Adjusters/AdjusterAction.h"
#include "Base/Assert.h"
#include "CAF/String/CAFStringParse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ADJ {

namespace {

constexpr int kMaxTicks = 10;

// A double as an integer in the long long range; NaN is 0.
long long ToLongLong(double x)
{
    // NaN compares false with everything, so clamp would not tame it; it is caught first. The
    // bound of ±9e18 lies inside long long's range (about 9.22e18), so infinities convert without
    // undefined behaviour.
    if (std::isnan(x))
        return 0;
    return static_cast<long long>(std::clamp(x, -9.0e18, 9.0e18));
}

// atoi without its undefined overflow: the leading decimal number, saturated.
long long ReadInteger(char const* text)
{
    // Null reads as 0. strtoll skips leading blanks, stops at the first non-digit and saturates at
    // the long long limits; Validate then clamps the result.
    return text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
}

} // namespace

IntBase::IntBase(LifeTimeControl lifeTime, MsgDataType dataType) : Adjuster(lifeTime, dataType)
{
}

IntBase::IntBase(LifeTimeControl lifeTime, MsgDataType dataType, unsigned int id, unsigned int msgId)
    : Adjuster(lifeTime, dataType, id, msgId, false)
{
}

IntBase::~IntBase() = default;

// ---- setting

int IntBase::Validate(long long v) const
{
    // With inverted limits every value reads as max, so the clamp below only ever sees min <= max,
    // which std::clamp requires.
    if (mMin > mMax)
        return mMax;
    return static_cast<int>(std::clamp<long long>(v, mMin, mMax));
}

void IntBase::Set(int v, bool code)
{
    ValidateAndSet(v, code);
}

void IntBase::ValidateAndSet(int v, bool code)
{
    PrivateSet(Validate(v), code);
}

void IntBase::PrivateSet(int v, bool code)
{
    mValue = v;
    mHasValue = true;
    NotifyChange(code);
}

void IntBase::SetValue(double x, bool code)
{
    PrivateSet(NewValSetValue(x), code);
}

void IntBase::Set(char const* text, bool code)
{
    PrivateSet(NewValSet(text), code);
}

void IntBase::SetAsPercentage(double fraction, bool code)
{
    PrivateSet(NewValSetAsPercentage(fraction), code);
}

void IntBase::Inc(int n, bool code)
{
    PrivateSet(NewValInc(n), code);
}

void IntBase::Dec(int n, bool code)
{
    PrivateSet(NewValDec(n), code);
}

int IntBase::NewValInc(int n) const
{
    // Example: value INT_MAX plus 1 gives 2147483648 in long long, which Validate clamps to at
    // most max instead of wrapping.
    return Validate(static_cast<long long>(mValue) + n);
}

int IntBase::NewValDec(int n) const
{
    return Validate(static_cast<long long>(mValue) - n);
}

int IntBase::NewValSetValue(double x) const
{
    // Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
    return Validate(ToLongLong(std::floor(x + 0.5)));
}

int IntBase::NewValSetAsPercentage(double fraction) const
{
    const double span = static_cast<double>(static_cast<long long>(mMax) - mMin);
    // The span is taken in long long, then as a double, and the product is truncated toward zero.
    // Example: min 0, max 10 and fraction 0.37 give 3.7, truncated to 3.
    return Validate(mMin + ToLongLong(std::trunc(span * fraction)));
}

int IntBase::NewValSet(char const* text) const
{
    return Validate(ReadInteger(text));
}

// ---- reading

double IntBase::GetAsFraction()
{
    // In 64 bits: the span of the widest limits does not fit an int.
    const long long span = static_cast<long long>(mMax) - mMin;
    // Equal limits read as fraction 0 instead of dividing by zero. Example: min -5, max 5 and
    // value 0 give 5 / 10 = 0.5.
    if (span == 0)
        return 0.0;
    return static_cast<double>(static_cast<long long>(mValue) - mMin) / static_cast<double>(span);
}

CAF::String IntBase::Str() const
{
    if (!mHasValue)
        return CAF::String();
    CAF::String text = IntToString(mValue);
    if (mUnits.Len() != 0) {
        // The units follow the number after one blank.
        text += " ";
        text += mUnits;
    }
    return text;
}

CAF::String IntBase::IntToString(int n)
{
    return CAF::String(std::to_string(n));
}

// ---- set-up

void IntBase::Setup(int min, int max, int value, CAF::String const& units)
{
    // The value is stored as given, without clamping to the new limits. Only the set-up event is
    // sent, not a value change.
    mMin = min;
    mMax = max;
    mValue = value;
    mUnits = units;
    NotifyObserversOf(kSetupEvent);
}

void IntBase::InitParams(CAF::String const& text)
{
    std::vector<CAF::String> params;
    utl::Parse::SplitCommaSepString(text, params);
    // "IADJ(1, 10, 1)" gives three parameters: the limits are the first two.
    KS_ASSERT(params.size() >= 2);
    // Each limit is the leading decimal number of its parameter, clamped into the int range. Any
    // further parameter is ignored, and the stored value is not revalidated.
    mMin =
        static_cast<int>(std::clamp<long long>(ReadInteger(NumberText(params[0]).c_str()), INT_MIN, INT_MAX));
    mMax =
        static_cast<int>(std::clamp<long long>(ReadInteger(NumberText(params[1]).c_str()), INT_MIN, INT_MAX));
}

int IntBase::GetTickCount()
{
    const long long span = static_cast<long long>(mMax) - mMin;
    // Example: min 0 and max 3 give 3 ticks, a span over 10 gives 10, and max below min gives 0.
    return static_cast<int>(std::clamp<long long>(span, 0, kMaxTicks));
}

double IntBase::GetTick(int index)
{
    const int count = GetTickCount();
    KS_ASSERT_TEXT(index < count, "index < count");
    // Example: with 3 ticks, index 2 gives about 0.667.
    return static_cast<double>(index) / count;
}

// ---- actions

IAction* IntBase::ActionTo(int v)
{
    // A change to the same value gives null, so no undo step is made.
    if (v == mValue)
        return nullptr;
    return new AdjusterAction<IntBase, int>(this, mValue, v);
}

IAction* IntBase::CreateSetStringAction(ICAFString* text, AdjusterFlags)
{
    return ActionTo(NewValSet(NumberText(text).c_str()));
}

IAction* IntBase::CreateSetValueAction(double value, AdjusterFlags)
{
    return ActionTo(NewValSetValue(value));
}

IAction* IntBase::CreateSetPercentageAction(double fraction, AdjusterFlags)
{
    return ActionTo(NewValSetAsPercentage(fraction));
}

IAction* IntBase::CreateIncAction(AdjusterFlags)
{
    // Increment and decrement actions move by exactly one; the flags are not read.
    return ActionTo(NewValInc(1));
}

IAction* IntBase::CreateDecAction(AdjusterFlags)
{
    return ActionTo(NewValDec(1));
}

// ---- kinds

Int::Int(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId)
    : IntBase(lifeTime, kIntMsgDataType, id, msgId)
{
}

NInt::NInt(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId)
    : IntBase(lifeTime, kOneBasedIntMsgDataType, id, msgId)
{
}

// The one id serves as both the id and the message id.
Bool::Bool(unsigned int id, bool value) : Bool(kLifeTimeNone, id, id, value)
{
}

Bool::Bool(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId, bool value)
    : IntBase(lifeTime, kIntMsgDataType, id, msgId)
{
    Init(value);
}

void Bool::Init(bool value)
{
    // The value is true as 1 and false as 0, with no units.
    Setup(0, 1, value ? 1 : 0, CAF::String());
}

int Bool::NewValSet(char const* text) const
{
    std::string upper = text != nullptr ? text : "";
    // ASCII-only upper-casing that does not depend on the locale: "true", "True" and "TRUE" all
    // give 1. Any other text, "1" and null included, gives 0.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return Validate(upper == "TRUE" ? 1 : 0);
}

} // namespace ADJ
