#pragma once

// Switches the process to a locale whose decimal separator is a comma, as the
// Qt application does from the environment, and restores the previous one.

#include <clocale>
#include <string>

class CommaLocale {
public:
    CommaLocale()
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mPrevious = previous ? previous : "C";
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return mActive; }

private:
    std::string mPrevious;
    bool mActive = false;
};

#define SKIP_WITHOUT_COMMA_LOCALE(locale)                                        \
    if (!(locale).active())                                                      \
    GTEST_SKIP() << "de_DE.UTF-8 is not generated (locale-gen)"
