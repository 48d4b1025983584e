#pragma once

// The process-wide locale texts that number parsing and clock text consult.
// Nothing fills them: every reader sees empty texts and a 12-hour flag of false,
// so number text stays independent of the user's locale.

#include <string>

class LocaleInfo {
public:
    std::string mDecimalSep;
    std::string mThousandSep;
    std::string mTimeSep;
    std::string mDateSep;
    std::string mListSep;
    std::string mAMSuffix;
    std::string mPMSuffix;
    char mReserved = 0;
    bool m24Hour = false;

    static const LocaleInfo TheLocaleInfo;
};
