/*
 * Checks two things. The assertion macros stop the process with the failed expression, file and
 * line, and do nothing when the condition holds. FAILED and SUCCEEDED decide on the top bit of an
 * HRESULT alone.
 */
#include "Base/Assert.h"
#include "Base/ComBase.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertDeathTest, PrintsTheExpressionAndStops)
{
    unsigned i = 3;
    unsigned count = 3;
    // With i equal to count, 3 < 3 is false. The regex accepts any path ending in this file's name
    // and any line number.
    EXPECT_DEATH(KS_ASSERT(i < count), "Assertion failed: i < count, file .*AssertTest.cpp, line [0-9]+");
    // The text argument replaces the expression in the message.
    EXPECT_DEATH(KS_ASSERT_TEXT(i < count, "0"), "Assertion failed: 0, file ");
}

TEST(AssertTest, HoldingInvariantDoesNothing)
{
    int evaluated = 0;
    KS_ASSERT(++evaluated == 1);
    // A count of 1 shows the condition was evaluated exactly once, not skipped and not repeated.
    EXPECT_EQ(evaluated, 1);
}

TEST(ComBaseTest, FailureIsBit31)
{
    struct Case {
        const char* name;
        HRESULT hr;
        bool failed;
    };
    const Case kCases[] = {
        {"ok", S_OK, false},
        {"false", S_FALSE, false},
        {"fail", E_FAIL, true},
        {"no interface", E_NOINTERFACE, true},
        {"out of memory", E_OUTOFMEMORY, true},
        {"framework code", static_cast<HRESULT>(0x80048201u), true},
        {"large positive", 0x7FFFFFFF, false},
    };
    // The last two cases bracket the bit: 0x7FFFFFFF is the largest value with it clear, and the
    // framework code has it set.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FAILED(c.hr), c.failed);
        EXPECT_EQ(SUCCEEDED(c.hr), !c.failed);
    }
    static_assert(sizeof(HRESULT) == 4, "result codes are 32-bit");
    static_assert(sizeof(_GUID) == 16, "GUIDs are 16 bytes");
}

} // namespace
