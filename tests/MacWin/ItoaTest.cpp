/*
 * Checks that itoa writes the value as decimal text into the caller's buffer and returns that
 * buffer, whatever radix it is given.
 */
#include "MacWin/itoa.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

TEST(ItoaTest, WritesDecimalTextWhateverTheRadix)
{
    struct Case {
        const char* name;
        int value;
        int radix;
        const char* want;
    };
    // INT_MIN cannot be negated within an int, so its digits must come out without that overflow.
    const Case kCases[] = {
        {"zero", 0, 10, "0"},
        {"positive", 255, 10, "255"},
        {"radix ignored", -42, 16, "-42"},
        {"radix 2 ignored", 5, 2, "5"},
        {"largest", INT_MAX, 10, "2147483647"},
        {"smallest", INT_MIN, 10, "-2147483648"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Exactly 32 bytes, so the address sanitizer sees any write beyond them.
        std::unique_ptr<char[]> buffer(new char[32]);
        EXPECT_EQ(itoa(c.value, buffer.get(), c.radix), buffer.get());
        EXPECT_STREQ(buffer.get(), c.want);
    }
}

} // namespace
