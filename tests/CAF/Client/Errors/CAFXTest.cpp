/*
 * Checks the framework's exception type. Codes in the framework table carry their table text,
 * while other codes and the default constructor carry a general text. The text constructor carries
 * E_FAIL and the given text exactly. The exception survives being thrown and caught by value. A
 * framework-style code past the end of the table, or a non-framework code passed to the
 * framework-only formatter, stops on an assertion.
 */
#include "CAF/Client/Errors/CAFX.h"

#include <gtest/gtest.h>

namespace {

TEST(XCAFTest, FrameworkCodesCarryTheirTableText)
{
    struct Case {
        long code;
        const char* text;
    };
    // Fourteen consecutive codes, 0x80048200 to 0x8004820D, each must give its own text both from
    // the constructor and from MakeMsg.
    const Case kCases[] = {
        {0x80048200L, "Map in stream bad"},
        {0x80048201L, "Uint over max size"},
        {0x80048202L, "Uint not equal"},
        {0x80048203L, "Array input error"},
        {0x80048204L, "Bad Version number"},
        {0x80048205L, "Need Version update"},
        {0x80048206L, "Invalid Version Number"},
        {0x80048207L, "Disk Full"},
        {0x80048208L, "Growable MemMap Corrupted Region"},
        {0x80048209L, "Unable To Create Streamed Object"},
        {0x8004820AL, "Too Many Documents Open"},
        {0x8004820BL, "Document Already Open"},
        {0x8004820CL, "Unsupported Old File Version"},
        {0x8004820DL, "General File Read Error"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CAF::XCAF x(c.code);
        // Both sides are compared as unsigned, so the check compares bit patterns.
        EXPECT_EQ(static_cast<unsigned>(x.Result()), static_cast<unsigned>(c.code));
        EXPECT_EQ(x.Message(), c.text);
        EXPECT_EQ(CAF::XCAF::MakeMsg(c.code), c.text);
    }
}

TEST(XCAFTest, OtherCodesCarryTheGeneralText)
{
    struct Case {
        const char* name;
        long code;
    };
    const Case kCases[] = {
        {"E_FAIL", E_FAIL},
        {"E_FAIL as unsigned", 0x80004005L},
        {"S_OK", S_OK},
        {"facility 4 without bit 15 or 9", 0x80040001L},
        {"bit 15 in another facility", 0x80078200L},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAF::XCAF x(c.code);
        EXPECT_EQ(x.Message(), "XCAF Exception, no further information");
        // Result keeps the given code even when only the general text is available.
        EXPECT_EQ(x.Result(), static_cast<HRESULT>(c.code));
    }
}

TEST(XCAFTest, TextConstructorCarriesEFailAndTheTextExactly)
{
    CAF::XCAF x("Unable to read fixture record");
    // The text constructor's result has E_FAIL's bit pattern.
    EXPECT_EQ(x.Result(), static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(x.Message(), "Unable to read fixture record");
}

TEST(XCAFTest, DefaultCarriesEFailAndTheGeneralText)
{
    CAF::XCAF x;
    EXPECT_EQ(x.Result(), E_FAIL);
    EXPECT_EQ(x.Message(), "XCAF Exception, no further information");
}

TEST(XCAFTest, IsThrownAndCaughtByValue)
{
    try {
        throw CAF::XCAF(0x80048209L);
    } catch (CAF::XCAF x) {
        EXPECT_EQ(x.Message(), "Unable To Create Streamed Object");
        return;
    }
    FAIL() << "not caught";
}

TEST(XCAFDeathTest, CodeOutsideTheFrameworkTableStops)
{
    // 0x80040201 is taken as a framework code but indexes past the table, so the bounds assertion
    // fires. E_FAIL given to MakeMsgForCAF_HR fails the is_cafhr assertion.
    EXPECT_DEATH(CAF::XCAF(0x80040201L),
                 "Assertion failed: index < sizeof\\(errorMsg\\) / sizeof\\(errorMsg\\[0\\]\\)");
    EXPECT_DEATH(CAF::XCAF::MakeMsgForCAF_HR(E_FAIL), "Assertion failed: is_cafhr,");
}

} // namespace
