/*
 * Tests an intrusive reference count and the RefCountPtr that holds it. A body starts uncounted,
 * each RefCountPtr adds one reference and drops it on destruction or reassignment, cow() gives its
 * holder a private copy when the body is shared, and counts stay exact under concurrent copying.
 * Body::smLive counts live bodies; it is static and shared by all tests, so each test has to end
 * with every body destroyed for the next test's checks to hold.
 */
#include "util/RefCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

// A body that counts its live instances.
struct Body : utl::RefCount {
    explicit Body(int v) : value(v) { ++smLive; }
    // Copies the RefCount base too, yet the test below expects the copy's count to start at 0.
    Body(const Body& other) : utl::RefCount(other), value(other.value) { ++smLive; }
    ~Body() override { --smLive; }
    int value;
    static int smLive;
};
int Body::smLive = 0;

TEST(RefCountTest, BodyStartsAtZeroAndCopiesStartAtZero)
{
    Body* body = new Body(1);
    EXPECT_EQ(body->GetRefCount(), 0);
    body->AddRef();
    body->AddRef();
    Body copy(*body);
    EXPECT_EQ(copy.GetRefCount(), 0);
    // Release returns the count after decrementing and deletes the body when it reaches 0.
    EXPECT_EQ(body->Release(), 1);
    EXPECT_EQ(body->Release(), 0); // deleted here
    EXPECT_EQ(Body::smLive, 1); // only the stack copy
}

TEST(RefCountPtrTest, TakingCopyingAndDestroying)
{
    {
        utl::RefCountPtr<Body> a(new Body(7));
        EXPECT_EQ(a->GetRefCount(), 1);
        {
            utl::RefCountPtr<Body> b(a);
            EXPECT_EQ(a->GetRefCount(), 2);
            utl::RefCountPtr<Body> c;
            c = b;
            EXPECT_EQ(a->GetRefCount(), 3);
            // Self-assignment must leave the count unchanged.
            c = c;
            EXPECT_EQ(a->GetRefCount(), 3);
        }
        EXPECT_EQ(a->GetRefCount(), 1);
        // Assigning a raw pointer releases the old body, whose count was 1, so it is deleted.
        a = new Body(8);
        EXPECT_EQ(Body::smLive, 1);
        EXPECT_EQ(a->value, 8);
    }
    EXPECT_EQ(Body::smLive, 0);
}

TEST(RefCountPtrTest, CopyOnWrite)
{
    struct Case {
        const char* name;
        int holders;
        bool wantCopy;
        int wantOwnCount, wantOtherCount;
    };
    // cow() copies the body through its copy constructor only when the count exceeds 1; the other
    // holders keep the original with one reference fewer.
    const Case kCases[] = {
        {"held once: changed in place", 1, false, 1, 0},
        {"held twice: private copy", 2, true, 1, 1},
        {"held three times", 3, true, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            utl::RefCountPtr<Body> mine(new Body(5));
            std::vector<utl::RefCountPtr<Body>> others(static_cast<std::size_t>(c.holders - 1), mine);
            Body* before = mine.Get();
            mine.cow();
            EXPECT_EQ(mine.Get() != before, c.wantCopy);
            EXPECT_EQ(mine->GetRefCount(), c.wantOwnCount);
            EXPECT_EQ(mine->value, 5);
            if (!others.empty()) {
                EXPECT_EQ(others[0]->GetRefCount(), c.wantOtherCount);
                mine->value = 6;
                EXPECT_EQ(others[0]->value, 5);
            }
        }
        EXPECT_EQ(Body::smLive, 0);
    }
    utl::RefCountPtr<Body> empty;
    empty.cow();
    EXPECT_FALSE(empty.IsValid());
}

// Out of line, so that the caller reads bytes the compiler did not see die.
[[gnu::noinline]] void ConstructAndDestroy(void* storage)
{
    auto* p = new (storage) utl::RefCountPtr<Body>(new Body(1));
    p->~RefCountPtr();
}

TEST(RefCountPtrTest, DestroyedPointerHoldsMinusOne)
{
    // Zeroed first, so a -1 read back can only come from the destructor.
    alignas(utl::RefCountPtr<Body>) unsigned char storage[sizeof(utl::RefCountPtr<Body>)] = {};
    ConstructAndDestroy(storage);
    // Read through volatile: the object's lifetime has ended, its bytes remain.
    const std::intptr_t value = *reinterpret_cast<const volatile std::intptr_t*>(storage);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Body::smLive, 0);
}

TEST(RefCountThreadTest, CountsChangeAtomically)
{
    utl::RefCountPtr<Body> shared(new Body(1));
    std::vector<std::thread> threads;
    // Four threads each copy and drop 10000 references; a final count of 1 means no increment or
    // decrement was lost.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) {
                utl::RefCountPtr<Body> copy(shared);
                (void)copy;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
}

} // namespace
