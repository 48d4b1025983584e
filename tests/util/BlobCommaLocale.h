#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

// Runs a test under de_DE.UTF-8 (decimal comma, grouping dot), as the program
// runs under the user's locale; skips when the machine lacks that locale.
class BlobCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedC = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        try {
            mSavedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (std::runtime_error const&) {
            std::setlocale(LC_ALL, mSavedC.c_str());
            GTEST_SKIP() << "locale de_DE.UTF-8 is not usable by the C++ library";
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
