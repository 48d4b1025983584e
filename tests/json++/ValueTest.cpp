/*
 * Checks the value model: which values count as empty, that copies are deep and moves hand over
 * nodes, and that assigning or importing a part of the same tree works. It also covers how Object
 * and Array stream, import, assign and test members with has. Further cases cover the cjj checked
 * wrapper, whose get throws XJson, and the text each broken precondition prints before the process
 * stops.
 */
#include "json++/cjj.h"
#include "json++/jsonxx.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ValueTest, NewValueIsInvalidAndEmpty)
{
    Value value;
    EXPECT_EQ(value.type(), Value::INVALID_);
    EXPECT_TRUE(value.empty());
}

TEST(ValueTest, EmptyByKind)
{
    struct Case {
        const char* name;
        Value value;
        bool empty;
    };
    // Only strings, arrays and objects can be empty; zero, false and null are not.
    const Case kCases[] = {
        {"zero", Value(0), false},
        {"false", Value(false), false},
        {"null", Value(jsonxx::Null()), false},
        {"empty string", Value(""), true},
        {"string", Value("x"), false},
        {"empty array", Value(Array()), true},
        {"array", Value(Array(Value(1))), false},
        {"empty object", Value(Object()), true},
        {"object", Value(Object("k", 1)), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.empty(), c.empty);
    }
}

// Changing the nested object in the copy leaves the original's untouched, so nested containers are
// copied too.
TEST(ValueTest, CopiesAreDeep)
{
    Object inner("x", "one");
    Object outer("inner", inner);
    Object copy(outer);
    copy.get<Object>("inner").import("x", "two");
    EXPECT_EQ(outer.get<Object>("inner").get<String>("x"), "one");
    EXPECT_EQ(copy.get<Object>("inner").get<String>("x"), "two");

    Value invalid;
    Value copied(invalid);
    EXPECT_EQ(copied.type(), Value::INVALID_);
}

TEST(ValueTest, ResetFreesAndLeavesInvalid)
{
    Value value(Array(Value("x")));
    value.reset();
    EXPECT_EQ(value.type(), Value::INVALID_);
    EXPECT_TRUE(value.empty());
}

// The right side is part of the tree the assignment replaces, yet it must still be read correctly;
// for example, element 1, "five", becomes the whole value.
TEST(ValueTest, ImportOfOwnPartIsSafe)
{
    Array array;
    array << 5 << "five";
    Value value(array);
    value = value.get<Array>().get<Value>(1);
    EXPECT_EQ(value.get<String>(), "five");

    Value number(Array(Value(7)));
    number = number.get<Array>().get<Value>(0);
    EXPECT_EQ(number.get<Number>(), 7);

    Object object("a", Object("b", 1));
    // Replacing "a" with its own inner member b flattens it to a: 1.
    object.import("a", object.get<Object>("a").get<Value>("b"));
    EXPECT_EQ(Compact(object), "{\"a\": 1}");
}

// A move hands over the nodes themselves: the member keeps its address and
// the source is left empty and usable.
TEST(ValueTest, MovesTakeTheNodesWithoutCopying)
{
    Object inner("x", "one");
    const Value* member = &inner.get<Value>("x");
    Array array;
    array << std::move(inner);
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(&array.get<Object>(0).get<Value>("x"), member);

    Object outer;
    outer << "list" << std::move(array);
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(&outer.get<Array>("list").get<Object>(0).get<Value>("x"), member);

    Object wrapper;
    wrapper.import("outer", Value(std::move(outer)));
    EXPECT_EQ(&wrapper.get<Object>("outer").get<Array>("list").get<Object>(0).get<Value>("x"), member);
    EXPECT_EQ(Compact(wrapper), "{\"outer\": {\"list\": [{\"x\": \"one\"}]}}");

    // The moved-from object takes new members normally.
    inner << "y" << 2;
    EXPECT_EQ(Compact(inner), "{\"y\": 2}");
}

TEST(ValueTest, MoveOfOwnPartIsSafe)
{
    Array array;
    array << 5 << "five";
    Value value(std::move(array));
    value = std::move(value.get<Array>().get<Value>(1));
    EXPECT_EQ(value.get<String>(), "five");

    Object object("a", Object("b", Array(Value(1))));
    object.import("a", std::move(object.get<Object>("a").get<Value>("b")));
    EXPECT_EQ(Compact(object), "{\"a\": [1]}");

    Value self(Object("k", 1));
    Value& alias = self;
    // A self-move through a reference keeps the content.
    self = std::move(alias);
    EXPECT_EQ(Compact(self), "{\"k\": 1}");
}

// A string streamed into an object becomes the pending key, and the next value is stored under it.
// Compact output lists keys sorted.
TEST(ObjectTest, StreamingUsesPendingKey)
{
    Object object;
    object << "name"
           << "Spot"
           << "channels" << 16 << "sub" << Object("k", true);
    EXPECT_EQ(Compact(object), "{\"channels\": 16, \"name\": \"Spot\", \"sub\": {\"k\": true}}");
}

// import overwrites a key. Importing another object adds its members, and its values win;
// importing the object into itself changes nothing.
TEST(ObjectTest, ImportReplacesAndMerges)
{
    Object object;
    object.import("a", 1);
    object.import("a", "one");
    EXPECT_EQ(object.size(), 1u);
    EXPECT_EQ(object.get<String>("a"), "one");

    Object other;
    other << "a" << 2 << "b" << 3;
    object.import(other);
    EXPECT_EQ(Compact(object), "{\"a\": 2, \"b\": 3}");

    object.import(object);
    EXPECT_EQ(Compact(object), "{\"a\": 2, \"b\": 3}");
}

// import drops the pending key, so "pending" never gets a value and b gets 2.
TEST(ObjectTest, ImportClearsPendingKey)
{
    Object object;
    object << "pending";
    object.import("a", 1);
    object << "b" << 2;
    EXPECT_EQ(Compact(object), "{\"a\": 1, \"b\": 2}");
}

TEST(ObjectTest, AssignmentReplacesAndSelfAssignmentKeeps)
{
    Object object("old", 1);
    object = Object("new", 2);
    EXPECT_EQ(Compact(object), "{\"new\": 2}");
    const Object& self = object;
    object = self;
    EXPECT_EQ(Compact(object), "{\"new\": 2}");
}

TEST(ObjectTest, HasChecksKind)
{
    Object object;
    object << "n" << 5 << "s"
           << "x"
           << "b" << false << "a" << Array() << "o" << Object();
    EXPECT_TRUE(object.has<Number>("n"));
    EXPECT_FALSE(object.has<String>("n"));
    EXPECT_TRUE(object.has<String>("s"));
    EXPECT_TRUE(object.has<jsonxx::Boolean>("b"));
    EXPECT_TRUE(object.has<Array>("a"));
    EXPECT_TRUE(object.has<Object>("o"));
    EXPECT_FALSE(object.has<Number>("missing"));
    // has<Value> accepts a member of any kind.
    EXPECT_TRUE(object.has<Value>("o"));
}

TEST(ArrayTest, ImportAppendsCopies)
{
    Array array;
    array << 1 << "two";
    Array other;
    // Streaming an array appends its elements one by one, while wrapping it in Value appends it as
    // one nested array.
    other << array << Value(array);
    EXPECT_EQ(Compact(other), "[1, \"two\", [1, \"two\"]]");

    // Importing an array into itself appends a copy of its elements, doubling it.
    array.import(array);
    EXPECT_EQ(Compact(array), "[1, \"two\", 1, \"two\"]");
}

TEST(ArrayTest, AssignmentReplaces)
{
    Array array;
    array << 1 << 2;
    // Assigning a Value makes the array hold only that value.
    array = Value("only");
    EXPECT_EQ(Compact(array), "[\"only\"]");
    const Array& self = array;
    array = self;
    EXPECT_EQ(Compact(array), "[\"only\"]");
    array = array.get<Value>(0);
    EXPECT_EQ(Compact(array), "[\"only\"]");
}

TEST(ArrayTest, HasChecksIndexAndKind)
{
    Array array;
    array << 1 << "x";
    EXPECT_TRUE(array.has<Number>(0));
    EXPECT_FALSE(array.has<Number>(1));
    // An index past the end reports false rather than failing.
    EXPECT_FALSE(array.has<Number>(2));
}

TEST(CheckedObjectTest, GetThrowsForMissingOrOtherKind)
{
    Object object;
    object << "k" << 5 << "s"
           << "text"
           << "a" << Array(Value(1));
    // The checked wrapper's get throws XJson for a missing key or a member of another kind.
    const jsonxx::cjj::Object checked(object);
    EXPECT_EQ(checked.get<long double>("k"), 5);
    EXPECT_THROW(checked.get<std::string>("k"), jsonxx::cjj::XJson);
    EXPECT_THROW(checked.get<long double>("missing"), jsonxx::cjj::XJson);
    EXPECT_EQ(checked.get<std::string>("s"), "text");
    EXPECT_THROW(checked.get<jsonxx::Array>("s"), jsonxx::cjj::XJson);

    // get<Array> returns a copy, so appending to it leaves the wrapped object's array at one
    // element.
    Array copy = checked.get<jsonxx::Array>("a");
    copy << 2;
    EXPECT_EQ(object.get<Array>("a").size(), 1u);
}

TEST(JsonAssertionDeathTest, BrokenPreconditionsStopWithTheirText)
{
    Object object("n", 1);
    Array array;
    EXPECT_DEATH(object.get<String>("n"),
                 "\\[JSONXX\\] expression 'has<T>\\(key\\)' failed at .*:[0-9]+ -> ");
    EXPECT_DEATH(object.get<Number>("missing"), "'has<T>\\(key\\)'");
    EXPECT_DEATH(array.get<Number>(0), "'i < size\\(\\)'");
    EXPECT_DEATH(Value("x").get<Number>(), "'is<Number>\\(\\)'");
    EXPECT_DEATH(Value(1).get<String>(), "'is<String>\\(\\)'");
    EXPECT_DEATH(Value(1).get<Array>(), "'is<Array>\\(\\)'");
    // Streaming a non-string where a key is expected fails the key check.
    EXPECT_DEATH(object << Value(3), "'is<String>\\(\\)'");
    // xml accepts only the XML-like formats named in the message, so JSON stops.
    EXPECT_DEATH(object.xml(jsonxx::JSON),
                 "'format == jsonxx::JSONx \\|\\| format == jsonxx::JXML \\|\\| "
                 "format == jsonxx::JXMLex \\|\\| format == jsonxx::TaggedXML'");
}

} // namespace
