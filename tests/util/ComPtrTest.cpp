/*
 * Tests COMPtr and COMQPtr reference handling against FakeUnknown, whose Refs() and Releases() the
 * cases read. Each table row runs its callback on a fresh pair a and b. Then it checks the counts
 * left once the callback's pointers have been destroyed, so a leaked or extra reference shows as a
 * wrong final count. COMQPtr rows cover querying with the default IID, an explicit IID, an
 * interface the object lacks, and a null source.
 */
#include "util/COMPtr.h"

#include "FakeUnknown.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using utl_test::FakeUnknown;
using utl_test::IFake;

TEST(ComPtrTest, ReferenceCountsThroughTheLifetime)
{
    // use works on a and b; wantA and wantB are the counts after use returns, once every COMPtr it
    // made has been destroyed.
    struct Case {
        const char* name;
        void (*use)(FakeUnknown&, FakeUnknown&);
        int wantA, wantB;
    };
    const Case kCases[] = {
        {"construct",
         [](FakeUnknown& a, FakeUnknown&) {
             COMPtr<IFake> p(&a);
             EXPECT_EQ(a.Refs(), 1);
         },
         0,
         0},
        {"copy",
         [](FakeUnknown& a, FakeUnknown&) {
             COMPtr<IFake> p(&a);
             COMPtr<IFake> q(p);
             EXPECT_EQ(a.Refs(), 2);
         },
         0,
         0},
        {"move",
         [](FakeUnknown& a, FakeUnknown&) {
             COMPtr<IFake> p(&a);
             // Moving must hand the single reference over without AddRef or Release and leave the
             // source empty.
             COMPtr<IFake> q(std::move(p));
             EXPECT_EQ(a.Refs(), 1);
             EXPECT_FALSE(p.IsValid());
         },
         0,
         0},
        {"assign releases the previous",
         [](FakeUnknown& a, FakeUnknown& b) {
             COMPtr<IFake> p(&a);
             p = &b;
             EXPECT_EQ(a.Refs(), 0);
             EXPECT_EQ(b.Refs(), 1);
         },
         0,
         0},
        {"self-assignment keeps the interface",
         [](FakeUnknown& a, FakeUnknown&) {
             COMPtr<IFake> p(&a);
             COMPtr<IFake>& same = p;
             // Self-assignment through a reference: the count stays 1 although one Release
             // happened, so the assignment pairs it with an AddRef and a never drops to zero.
             p = same;
             EXPECT_EQ(a.Refs(), 1);
             EXPECT_EQ(a.Releases(), 1);
         },
         0,
         0},
        {"detach hands the reference out",
         [](FakeUnknown& a, FakeUnknown&) {
             COMPtr<IFake> p(&a);
             // Detach returns the pointer without Release, so nobody releases that reference and
             // a's final count is expected to be 1.
             IFake* raw = p.Detach();
             EXPECT_EQ(raw, &a);
             EXPECT_FALSE(p.IsValid());
         },
         1,
         0},
        {"attach takes a reference over",
         [](FakeUnknown& a, FakeUnknown&) {
             // The manual AddRef is the reference Attach adopts; Attach must not add another, so
             // the count is 1 and falls to 0 when p is destroyed.
             a.AddRef();
             COMPtr<IFake> p;
             p.Attach(&a);
             EXPECT_EQ(a.Refs(), 1);
         },
         0,
         0},
        {"receive releases before refilling",
         [](FakeUnknown& a, FakeUnknown& b) {
             COMPtr<IFake> p(&a);
             // ReceiveVoid gives QueryInterface a void** out slot; p must first release a, so a
             // ends at 0 and p then holds b.
             b.QueryInterface(IID_IUnknown, p.ReceiveVoid());
             EXPECT_EQ(a.Refs(), 0);
             EXPECT_EQ(p.Get(), &b);
         },
         0,
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeUnknown a, b;
        c.use(a, b);
        EXPECT_EQ(a.Refs(), c.wantA);
        EXPECT_EQ(b.Refs(), c.wantB);
    }
}

TEST(ComPtrTest, IsValidTellsNull)
{
    FakeUnknown a;
    COMPtr<IFake> p;
    EXPECT_FALSE(p.IsValid());
    p = &a;
    EXPECT_TRUE(p.IsValid());
    // operator-> reaches the held interface; 0 is the key this FakeUnknown reports.
    EXPECT_EQ(p->GetKey(), 0u);
    // Assigning nullptr releases the held interface, so a ends at 0.
    p = nullptr;
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(a.Refs(), 0);
}

TEST(ComQPtrTest, AsksForTheInterface)
{
    struct Case {
        const char* name;
        bool null;
        const _GUID* iid;
        bool wantValid;
        int wantRefs;
    };
    // A null iid means the COMQPtr is built without an IID argument.
    const Case kCases[] = {
        {"own interface by its id", false, nullptr, true, 1},
        {"explicit IUnknown id", false, &IID_IUnknown, true, 1},
        {"missing interface", false, &utl_test::IID_IOther, false, 0},
        {"null source", true, nullptr, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeUnknown a;
        IUnknown* source = c.null ? nullptr : &a;
        {
            // The inner scope destroys q before the check below, which must find a back at 0 in
            // every case, including the failed queries.
            COMQPtr<IFake> q = c.iid ? COMQPtr<IFake>(source, *c.iid) : COMQPtr<IFake>(source);
            EXPECT_EQ(q.IsValid(), c.wantValid);
            EXPECT_EQ(a.Refs(), c.wantRefs);
        }
        EXPECT_EQ(a.Refs(), 0);
    }
}

} // namespace
