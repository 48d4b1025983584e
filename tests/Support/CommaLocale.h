#pragma once

// Runs tests under a locale whose decimal separator is a comma, as the program
// runs under the user's locale (the Qt application sets it from the
// environment). Both the C locale and the global C++ locale are switched, and
// restored afterwards; tests skip when the machine lacks the locale.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>

namespace ks::test {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Switches both locales for its lifetime; active() tells whether it could.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name = kCommaLocale)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mSavedC = previous ? previous : "C";
        if (std::setlocale(LC_ALL, name) == nullptr)
            return;
        try {
            mSavedGlobal = std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, mSavedC.c_str());
            return;
        }
        mActive = true;
    }

    ~ScopedLocale()
    {
        if (!mActive)
            return;
        std::locale::global(mSavedGlobal);
        std::setlocale(LC_ALL, mSavedC.c_str());
    }

    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool active() const { return mActive; }

private:
    std::string mSavedC;
    std::locale mSavedGlobal;
    bool mActive = false;
};

// A whole test under the comma locale.
class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mLocale.active())
            GTEST_SKIP() << "locale " << kCommaLocale << " is not installed";
    }

private:
    ScopedLocale mLocale;
};

// A test run once under the C locale and once under the comma locale; declare
// the suite with KS_COMMA_AND_C_LOCALES.
class LocaleParamTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        mLocale.reset(new ScopedLocale(GetParam()));
        if (!mLocale->active())
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }

    void TearDown() override { mLocale.reset(); }

private:
    std::unique_ptr<ScopedLocale> mLocale;
};

inline std::string LocaleParamName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "C" ? "C" : "Comma";
}

} // namespace ks::test

// For a test that switches part of the way through.
#define KS_SKIP_UNLESS_ACTIVE(locale)                                                                        \
    if (!(locale).active())                                                                                  \
    GTEST_SKIP() << "locale " << ::ks::test::kCommaLocale << " is not installed"

#define KS_COMMA_AND_C_LOCALES(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Locales, Suite, ::testing::Values("C", ::ks::test::kCommaLocale), ::ks::test::LocaleParamName)
