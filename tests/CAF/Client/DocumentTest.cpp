/*
 * Tests a client document in three roles. As an object domain it numbers objects from zero and
 * looks them up by id, and it keeps a suspend count that holds back revert notifications until the
 * last matching resume. For as long as it lives it also holds a unique id from the framework's
 * allocator. TestDocument answers no interfaces and counts no references, so documents can live on
 * the stack with no host.
 */
#include "CAF/Client/CAFDocument.h"

#include "CAF/CAFCore/CafCoreDynIdFactory.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ks::test::Delivery;
using ks::test::RecordingObserver;

// The event the view observer is registered for in the revert cases.
constexpr std::uint32_t kRevert = 0x80050005u;

using Thing = ks::test::StackObject<ICAFObject>;

// A client document with no host behind it.
class TestDocument : public CAF::Document {
public:
    using CAF::Document::Document;
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release return a constant and delete nothing, so the document's lifetime is its
    // C++ scope.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

TEST(ObjectDomainTest, IdsCountFromZeroWithinADomain)
{
    TestDocument domain(nullptr);
    Thing first, second;
    // Ids start at 0 in each domain and go up by one per allocation.
    EXPECT_EQ(domain.AllocateId(&first), 0u);
    EXPECT_EQ(domain.AllocateId(&second), 1u);
    // A second id re-points the object; its first id still finds it.
    EXPECT_EQ(domain.AllocateId(&first), 2u);
    EXPECT_EQ(domain.LookupObject(0), &first);
    EXPECT_EQ(domain.LookupObject(2), &first);
    // Detaching drops the latest id (2), but the earlier id 0 still finds the object.
    domain.ObjectDetach(&first);
    EXPECT_EQ(domain.LookupObject(2), nullptr);
    EXPECT_EQ(domain.LookupObject(0), &first);
    EXPECT_EQ(domain.LookupObject(7), nullptr);
    // No reference taken by the domain remains on the object afterwards.
    EXPECT_EQ(first.Refs(), 0);
}

TEST(ObjectDomainDeathTest, DetachingAnObjectWithoutAnIdStops)
{
    TestDocument domain(nullptr);
    Thing stranger;
    // An object that was never given an id is not in the reverse map, so detaching it trips an
    // assertion.
    EXPECT_DEATH(domain.ObjectDetach(&stranger), "it != mReverseMap.end\\(\\)");
}

ICAFEventMap* EventMap()
{
    return CAFEventMapAccessor::Get();
}

TEST(DocumentTest, RevertNotificationsWaitForTheLastResume)
{
    struct Case {
        const char* name;
        std::function<void(CAF::Document&)> script;
        std::size_t reverts;
        std::int32_t count;
    };
    // Each suspend raises the count and each resume lowers it, never below zero. A revert is sent
    // when a resume brings the count back to zero, or when NotifyRevert is called while the count
    // is zero. For example, two suspends and one resume leave the count at 1 with nothing sent.
    const Case kCases[] = {
        {"suspend, resume",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.ResumeRevert();
         },
         1,
         0},
        {"suspend twice, resume once",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.SuspendRevert();
             d.ResumeRevert();
         },
         0,
         1},
        {"nested pairs send one",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.SuspendRevert();
             d.ResumeRevert();
             d.ResumeRevert();
         },
         1,
         0},
        {"an unmatched resume sends nothing", [](CAF::Document& d) { d.ResumeRevert(); }, 0, 0},
        {"an unmatched resume does not swallow the next revert",
         [](CAF::Document& d) {
             d.ResumeRevert();
             d.SuspendRevert();
             d.ResumeRevert();
         },
         1,
         0},
        {"notify while suspended sends nothing",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.NotifyRevert();
         },
         0,
         1},
        {"notify at rest sends", [](CAF::Document& d) { d.NotifyRevert(); }, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Delivery> log;
        RecordingObserver view("view", &log, {{kRevert, 0}});
        // The document base: the subject through which the document sends its revert event.
        ks::test::MapSubject<ICAFEventMap> base(EventMap());
        base.AttachObserver(&view);
        base.NotifyObservers(0, nullptr);
        // This stands for the reference the document holds on its base and gives back when it
        // goes, which the Refs() check after the block confirms.
        base.AddRef(); // the document's
        {
            TestDocument document(&base);
            c.script(document);
            EXPECT_EQ(log.size(), c.reverts);
            EXPECT_EQ(document.GetRevertSuspendCount(), c.count);
        }
        EXPECT_EQ(base.Refs(), 0);
        // The base subject is taken off the event map before it is destroyed at the end of the
        // iteration.
        EventMap()->DetachSubject(&base);
    }
}

TEST(DocumentTest, ADocumentHoldsAUniqueIdWhileItLives)
{
    IUniqueIdAllocator* allocator = COMClassObjectAccessor<IUniqueIdAllocator, &CLSID_CAFFrameWork>::Get();
    // The interface is cast to the concrete allocator so that the reference count kept for key 0
    // can be read.
    auto* counts = static_cast<CAFCore::UniqueIdAllocator*>(allocator);
    const std::uint32_t before = counts->GetReferenceCount(0);
    std::uint32_t firstId = 0;
    {
        TestDocument first(nullptr);
        TestDocument second(nullptr);
        firstId = first.GetUniqueId();
        // Documents created one after another receive consecutive unique ids, and each adds one
        // reference to the count for key 0.
        EXPECT_EQ(second.GetUniqueId(), firstId + 1);
        EXPECT_EQ(counts->GetReferenceCount(0), before + 2);
    }
    EXPECT_EQ(counts->GetReferenceCount(0), before);
    TestDocument third(nullptr);
    // The third document gets firstId + 2, so the ids given back by the first two documents are
    // not reused.
    EXPECT_EQ(third.GetUniqueId(), firstId + 2);
}

} // namespace
