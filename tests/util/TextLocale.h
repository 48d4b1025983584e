#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

// Runs number, date and colour text tests once under the C locale and once
// under de_DE.UTF-8 (decimal comma), as the program runs under the user's
// locale; the German run is skipped when the machine lacks that locale.
class TextLocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        mSavedC = std::setlocale(LC_ALL, nullptr);
        mSavedGlobal = std::locale();
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        try {
            std::locale::global(std::locale(GetParam()));
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, mSavedC.c_str());
            GTEST_SKIP() << "locale " << GetParam() << " is not usable by the C++ library";
        }
        mChanged = true;
    }

    void TearDown() override
    {
        if (!mChanged)
            return;
        std::locale::global(mSavedGlobal);
        std::setlocale(LC_ALL, mSavedC.c_str());
    }

private:
    std::string mSavedC;
    std::locale mSavedGlobal;
    bool mChanged = false;
};

inline std::string TextLocaleName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "C" ? "C" : "Comma";
}

#define KS_TEXT_LOCALES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values("C", "de_DE.UTF-8"), TextLocaleName)
