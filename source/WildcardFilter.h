#pragma once

// WildcardFilter: the library panel's search rule. A text passes when it
// holds a match of the pattern, where "*" matches any run of characters, "?"
// any one character and "[...]" a set of characters, ignoring letter case; an
// empty pattern passes every text. Plain ASCII patterns over ASCII texts skip
// the regular-expression engine, which costs most of a search over a long list.

#include <QRegExp>
#include <QString>

class WildcardFilter {
public:
    WildcardFilter() = default;
    explicit WildcardFilter(QString const& pattern);

    QString const& Pattern() const { return mPattern; }
    bool Passes(QString const& text) const;
    // Whether every text this filter passes also passes the previous one, so
    // that only the previous one's texts need testing.
    bool Narrows(WildcardFilter const& previous) const;

private:
    QString mPattern;
    QRegExp mRegExp;
    bool mPlainAscii = true;
};
