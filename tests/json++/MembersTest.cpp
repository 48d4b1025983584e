#include "json++/jsonxx.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Texts list members in any order and may repeat keys: the object holds each
// key once, with its last value, in byte order of the keys, whatever the
// number of members (small objects and long lists are sorted apart).
TEST(MembersTest, AnyTextOrderGivesKeyOrderAndLastValues)
{
    std::mt19937 random(7);
    for (const int count : {1, 2, 7, 16, 17, 64, 65, 300}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<std::string, int>> members;
        for (int i = 0; i < count; ++i) {
            // Shared 8-byte prefixes and byte values above 127 test the order.
            char first = static_cast<char>(random() % 256);
            if (first == '"' || first == '\\')
                first = 'q';
            const std::string key = i % 3 == 0 ? "Attribute" + std::to_string(random() % 50)
                                               : first + std::to_string(random() % 20);
            members.emplace_back(key, i);
        }
        std::string text = "{";
        std::map<std::string, int> want;
        for (const auto& [key, number] : members) {
            text += (text.size() > 1 ? ", \"" : "\"") + key + "\": " + std::to_string(number);
            want[key] = number;
        }
        text += "}";

        Object object;
        ASSERT_TRUE(object.parse(text));
        ASSERT_EQ(object.size(), want.size());
        auto expected = want.begin();
        for (const Object::container::value_type& member : object.kv_map()) {
            EXPECT_EQ(member.first, expected->first);
            EXPECT_EQ(member.second->get<Number>(), expected->second);
            ++expected;
        }
    }
}

TEST(MembersTest, FailedObjectKeepsWhatCameBeforeInKeyOrder)
{
    Object object;
    EXPECT_FALSE(object.parse(std::string(R"({"c": 1, "a": 2, "c": 3, "b": 4 "d": 5})")));
    EXPECT_EQ(Compact(object), R"({"a": 2, "b": 4, "c": 3})");
}

TEST(MembersTest, LooksUpLikeAnOrderedMap)
{
    Object object;
    object << "m" << 1 << "Z" << 2 << "a" << 3;
    const Object::container& members = object.kv_map();
    EXPECT_EQ(members.find("a")->first, "a");
    EXPECT_EQ(members.find("b"), members.end());
    EXPECT_EQ(members.count("Z"), 1u);
    EXPECT_EQ(members.count("z"), 0u);
    EXPECT_EQ(members.lower_bound("b")->first, "m");
    EXPECT_EQ(members.at("m")->get<Number>(), 1);
    EXPECT_THROW(members.at("missing"), std::out_of_range);
    EXPECT_EQ(members.begin()->first, "Z");
}

} // namespace
