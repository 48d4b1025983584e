/*
 * Runs a table of actions, each breaking one precondition or invariant of a container or reference
 * type: growth with a zero step, shrinking below capacity or count, ranges outside the count,
 * index bounds, a zero reference count, a null RefCountPtr, an all-ones COMPtr and a list whose
 * first end has been lost. Each action must die with an assertion message quoting the failing
 * expression exactly and naming the source file that checks it. Pattern turns that expression and
 * file into the death-test regular expression. PlainArray, Body, Value and CorruptibleList are the
 * small helpers the actions need.
 */
#include "util/Array.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"
#include "util/DList.h"
#include "util/HandleLookup.h"
#include "util/IndirectArray.h"
#include "util/RefCount.h"

#include "FakeUnknown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using utl_test::FakeUnknown;
using utl_test::IFake;

// A concrete VoidPtrArray; DeleteRange does nothing because the arrays here hold only null
// pointers and own nothing.
class PlainArray : public utl::VoidPtrArray {
public:
    // Forwards size, delta and doubling and fixes the other two constructor arguments at 0 and
    // false.
    PlainArray(unsigned int size, unsigned int delta, bool doubling)
        : VoidPtrArray(size, 0, delta, false, doubling)
    {
    }
    void DeleteRange(unsigned int, unsigned int) override {}
};

// The smallest RefCount type, used for the Release and RefCountPtr cases.
struct Body : utl::RefCount {};

// Used as the element of Array<Value, false, true>, for the Detach and Resize checks on that form.
struct Value {
    Value() = default;
    Value(const Value&) = default;
};

// A list whose first end can be lost, to reach the list's own guard.
class CorruptibleList : public DListBase {
public:
    CorruptibleList() : DListBase(false) {}
    // Clears mFirst while an item is still linked, so the next Append finds a last item but no
    // first one.
    void LoseFirst() { mFirst = nullptr; }
};

// The expected death message: the expression exactly as quoted, then the file.
std::string Pattern(const char* text, const char* file)
{
    // Escapes regex specials so the expression matches literally: "(reinterpret_cast<...>" gets a
    // backslash before each parenthesis, while "i < mCount" passes unchanged.
    std::string out = "Assertion failed: ";
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr("\\^$.|?*+()[]{}", *p) != nullptr)
            out += '\\';
        out += *p;
    }
    // "[^,]*" allows any directory before the file name, and the line number may be any digits, so
    // moving the check within the file does not break the pattern.
    out += ", file [^,]*";
    out += file;
    out += ", line [0-9]+";
    return out;
}

struct DeathCase {
    const char* name;
    void (*action)();
    const char* text;
    const char* file;
};

const DeathCase kDeathCases[] = {
    {"Add past a zero step",
     [] {
         // Capacity 2 with step 0: the third Add must grow the array and hits the mDelta check.
         PlainArray a(2, 0, false);
         a.Add(nullptr);
         a.Add(nullptr);
         a.Add(nullptr);
     },
     "mDelta != 0",
     "VoidPtrArray.cpp"},
    {"Resize below the capacity",
     [] { PlainArray(8, 8, true).Resize(4); },
     "newSize >= mSize",
     "VoidPtrArray.cpp"},
    {"CloneData below the capacity",
     [] { delete[] PlainArray(8, 8, true).CloneData(4); },
     "sz >= mSize",
     "VoidPtrArray.cpp"},
    {"insert a range of itself",
     [] {
         PlainArray a(8, 8, true);
         a.Add(nullptr);
         // Inserting a range of the array into itself is refused even though the range is within
         // the count.
         a.Insert(0, a, 0, 1, false);
     },
     "other.Count() >= end && &other != this",
     "VoidPtrArray.cpp"},
    {"insert a range beyond the other's count",
     [] {
         PlainArray a(8, 8, true), b(8, 8, true);
         // b is empty, so end 1 lies beyond its count of 0.
         a.Insert(0, b, 0, 1, false);
     },
     "other.Count() >= end && &other != this",
     "VoidPtrArray.cpp"},
    {"SetOrAdd past a zero step", [] { PlainArray(2, 0, false).SetOrAdd(5); }, "mDelta", "VoidPtrArray.cpp"},
    {"untyped index", [] { (void)PlainArray(2, 8, true)[0]; }, "i < mCount", "VoidPtrArray.h"},
    {"IUnknownArray DeleteRange beyond the count",
     [] { utl::IUnknownArray().DeleteRange(0, 1); },
     "end <= Count() && start <= end",
     "COMArray.cpp"},
    {"IUnknownArray DeleteRange reversed",
     [] {
         FakeUnknown f;
         utl::IUnknownArray a;
         IUnknown* list[] = {&f, &f};
         // Two entries of the same object, then a range whose start 2 is past its end 1.
         a.Add(2, list);
         a.DeleteRange(2, 1);
     },
     "end <= Count() && start <= end",
     "COMArray.cpp"},
    {"IUnknownArray Detach beyond the count",
     [] { utl::IUnknownArray().Detach(0u); },
     "pos < mCount",
     "COMArray.cpp"},
    {"interface index", [] { (void)utl::InterfaceArray<IFake>()[0]; }, "i < GetCount()", "COMArray.h"},
    {"iterator past the end",
     [] {
         utl::InterfaceArray<IFake> a;
         auto it = a.end();
         // Incrementing the end iterator of an empty array.
         ++it;
     },
     "Ptr < End",
     "COMArray.h"},
    {"indirect index", [] { (void)utl::IndirectArray<int>()[0]; }, "pos < mCount", "IndirectArray.h"},
    {"handle beyond the table",
     [] { (void)utl::HandleLookup<unsigned int, int>()[256]; },
     "i < mCount",
     "HandleLookup.h"},
    {"value index", [] { (void)utl::Array<int, true, true>()[0]; }, "i < mCount", "Array.h"},
    {"SetItem beyond the count",
     [] { utl::Array<int, true, true>().SetItem(0, 1); },
     "pos < mCount",
     "Array.h"},
    {"value growth with a zero step",
     [] {
         // Zero capacity and zero step, so the first Add cannot grow the array.
         utl::Array<int, true, true> a(0, 0);
         a.Add(1);
     },
     "ArrayBase<T>::mDelta != 0",
     "Array.h"},
    {"Init with a zero step",
     [] { utl::ArrayInit<int, true, true>(0, 0).Init(1); },
     "ArrayBase<T>::mDelta != 0",
     "Array.h"},
    {"value Detach beyond the count",
     [] { utl::Array<Value, false, true>().Detach(0); },
     "pos < ArrayBase<T>::mCount",
     "Array.h"},
    {"copied values resized below the count",
     [] {
         utl::Array<Value, false, true> a(4, 4);
         a.Add(Value());
         a.Add(Value());
         // Two values in the array, so resizing to 1 would drop a live element.
         a.Resize(1);
     },
     "sz >= mCount",
     "Array.h"},
    {"Release at count 0", [] { (new Body)->Release(); }, "mRefCount > 0", "RefCount.h"},
    {"null RefCountPtr", [] { (void)utl::RefCountPtr<Body>()->GetRefCount(); }, "mT", "RefCount.h"},
    {"COMPtr holding -1",
     [] {
         alignas(COMPtr<IFake>) unsigned char storage[sizeof(COMPtr<IFake>)];
         // Filling the storage with 0xFF bytes makes the held pointer read as -1 through the long
         // reference that IsValid checks.
         std::memset(storage, 0xFF, sizeof(storage));
         (void)reinterpret_cast<COMPtr<IFake>*>(storage)->IsValid();
     },
     "(reinterpret_cast<const long&>(mInterface) != -1)",
     "COMPtr.h"},
    {"list without a first end",
     [] {
         DListBase::Item a, b;
         CorruptibleList list;
         list.Append(&a);
         list.LoseFirst();
         list.Append(&b);
     },
     "first && last",
     "DList.cpp"},
};

TEST(ContainerDeathTest, BrokenInvariantsStopWithTheQuotedExpression)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test binary
    // instead of a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const DeathCase& c : kDeathCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.action(), Pattern(c.text, c.file));
    }
}

} // namespace
