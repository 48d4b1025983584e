/*
 * Checks that sys::GuidTests::Run stops the program with the text of the first check that fails,
 * given vectors with one field changed from kVectors.
 */
#include "sys/GuidTests.h"

#include <gtest/gtest.h>

namespace {

TEST(GuidTestsDeathTest, AFailingCheckStopsTheProgram)
{
    struct Case {
        const char* name;
        sys::GuidTests::Vectors vectors;
        const char* message;
    };
    // Each case copies kVectors and alters a single field, so exactly one check disagrees. Braces
    // and parentheses in the expected messages are escaped because EXPECT_DEATH treats them as a
    // regular expression.
    sys::GuidTests::Vectors otherGuid = sys::GuidTests::kVectors;
    otherGuid.guid.Data4[7] = 0x11;
    sys::GuidTests::Vectors lowerCase = sys::GuidTests::kVectors;
    lowerCase.bracedText = "{01020304-0506-0708-090a-0b0c0d0e0f10}";
    sys::GuidTests::Vectors badBare = sys::GuidTests::kVectors;
    badBare.bareText = "01020304-0506-0708-090A-0B0C0D0E0F1";
    sys::GuidTests::Vectors upperUuid = sys::GuidTests::kVectors;
    upperUuid.uuidText = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
    const Case kCases[] = {
        {"another GUID", otherGuid, "Assertion failed: test1 == test, file .*GuidTests.cpp"},
        {"lower-case text",
         lowerCase,
         "Assertion failed: strcmp\\(test_str, \"\\{01020304-0506-0708-090A-"
         "0B0C0D0E0F10\\}\"\\) == 0"},
        {"short bare text", badBare, "Assertion failed: test2 == test"},
        {"upper-case uuid text", upperUuid, "Assertion failed: asStr == str1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(sys::GuidTests::Run(c.vectors), c.message);
    }
}

} // namespace
