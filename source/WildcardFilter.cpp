#include "source/WildcardFilter.h"

namespace {

bool IsAscii(QString const& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Characters that the wildcard syntax reads as more than themselves: the
// backslash changes how the character after it reads.
bool HasSpecial(QString const& pattern)
{
    for (QChar c : pattern)
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            return true;
    return false;
}

} // namespace

WildcardFilter::WildcardFilter(QString const& pattern)
    : mPattern(pattern), mRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard),
      mPlainAscii(IsAscii(pattern) && !HasSpecial(pattern))
{
}

bool WildcardFilter::Passes(QString const& text) const
{
    if (mPattern.isEmpty())
        return true;
    // ASCII on both sides: plain case-insensitive search and the engine
    // agree there whatever either does with other scripts.
    if (mPlainAscii && IsAscii(text))
        return text.contains(mPattern, Qt::CaseInsensitive);
    return text.contains(mRegExp);
}

bool WildcardFilter::Narrows(WildcardFilter const& previous) const
{
    // A longer pattern is the shorter one's expression followed by more, as
    // long as the shorter one ends no set or escape that the rest completes.
    QString const& shorter = previous.mPattern;
    return mPattern.startsWith(shorter) && !shorter.contains('[') && !shorter.contains('\\');
}
