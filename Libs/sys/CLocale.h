#pragma once

// Number text is locale-independent, while the application sets the process
// locale from the environment: formatting and parsing switch to the C locale
// on their own thread only.

#include <locale.h>

namespace sys {

// The C locale object, made once for the process.
inline locale_t CLocale()
{
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// Switches the calling thread to the C locale for as long as it lives.
class CLocaleScope {
public:
    CLocaleScope() : mPrevious(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(mPrevious); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t mPrevious;
};

} // namespace sys
