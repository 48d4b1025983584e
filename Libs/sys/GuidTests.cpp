/*
 * Checks GUID text conversions against fixed vectors. ClassId built from a GUID must print the
 * braced text, and parsing the braced or the bare text must give the same GUID. Uuid's text must
 * also survive a round trip through the RFC 4122 form. A file-scope instance runs all the checks
 * during static initialization.
 */
#include "sys/GuidTests.h"

#include "Base/Assert.h"
#include "sys/ClassId.h"
#include "sys/Uuid.h"
#include "sys/UuidRfc4122.h"

#include <cstring>
#include <string>

namespace sys {

// The GUID's fields appear in order in the text: Data1 0x01020304 prints as 01020304, and the
// Data4 bytes 09 to 10 print as 090A-0B0C0D0E0F10.
const GuidTests::Vectors GuidTests::kVectors = {
    {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}},
    "{01020304-0506-0708-090A-0B0C0D0E0F10}",
    "01020304-0506-0708-090A-0B0C0D0E0F10",
    "{00112233-4455-6677-8899-aabbccddeeff}",
};

namespace {

void CheckClassIdText(const GuidTests::Vectors& v)
{
    const ClassId test(v.guid);
    const char* test_str = test.c_str();
    const ClassId test1(v.bracedText);
    KS_ASSERT_TEXT(test1 == test, "test1 == test");
    const ClassId test2(v.bareText);
    KS_ASSERT_TEXT(test2 == test, "test2 == test");
    KS_ASSERT_TEXT(std::strcmp(test_str, v.bracedText) == 0,
                   "strcmp(test_str, \"{01020304-0506-0708-090A-0B0C0D0E0F10}\") == 0");
    KS_ASSERT_TEXT(ClassId::IsValidGuidStr(v.bracedText),
                   "sys::ClassId::IsValidGuidStr(\"{01020304-0506-0708-090A-0B0C0D0E0F10}\")");
    KS_ASSERT_TEXT(ClassId::IsValidGuidStr(v.bareText),
                   "sys::ClassId::IsValidGuidStr(\"01020304-0506-0708-090A-0B0C0D0E0F10\")");
    KS_ASSERT_TEXT(ClassId::IsValidGuidStr(test_str), "sys::ClassId::IsValidGuidStr(test_str)");
}

void CheckUuidText(const GuidTests::Vectors& v)
{
    // The check requires Uuid to print the same lower-case braced text it was read from.
    const std::string str1 = v.uuidText;
    const Uuid uuid(v.uuidText);
    const std::string asStr = uuid.ToString();
    KS_ASSERT_TEXT(asStr == str1, "asStr == str1");
    const std::string str2 = uuid.ToRfc4122().ToString();
    KS_ASSERT_TEXT(asStr == str2, "asStr == str2");

    const ClassId generated(ClassId::Generate);
    const Uuid fromGuid(generated.GetGuid());
    const std::string str5 = fromGuid.ToString();
    const std::string str6 = fromGuid.ToRfc4122().ToString();
    KS_ASSERT_TEXT(str5 == str6, "str5 == str6");

    // A default-constructed Uuid and a default-constructed UuidRfc4122 must print the same text.
    const std::string str7 = UuidRfc4122().ToString();
    const std::string str8 = Uuid().ToString();
    KS_ASSERT_TEXT(str7 == str8, "str7 == str8");
}

} // namespace

GuidTests::GuidTests()
{
    Run(kVectors);
}

void GuidTests::Run(const Vectors& vectors)
{
    CheckClassIdText(vectors);
    CheckUuidText(vectors);
}

namespace {
// kVectors is defined above in this file, so it is initialized before this constructor reads it.
const GuidTests gGuidTests;
}

} // namespace sys
