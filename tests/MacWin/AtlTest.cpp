/*
 * Exercises ATL-style templates that give a plain class COM reference counting and interface
 * lookup. CComObject<Widget> stands alone, counting from zero and deleting itself on the release
 * to zero. CComAggObject<Widget> lives inside Host, its outer object, so Widget's interfaces count
 * on and query through Host. A counter bumped in ~Widget shows whether, and how often, the object
 * was destroyed.
 */
#include "MacWin/atl/CComAggObject.h"
#include "MacWin/atl/CComObject.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

#include <gtest/gtest.h>

namespace {

const _GUID IID_IFoo = {0xF0000001, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
const _GUID IID_IBar = {0xF0000002, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
const _GUID IID_IHost = {0xF0000003, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
const _GUID IID_INobody = {0xF0000004, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IFoo : IUnknown {
    virtual int Foo() = 0;
};
struct IBar : IUnknown {
    virtual int Bar() = 0;
};
struct IHost : IUnknown {
    virtual int Greet() = 0;
};

// Counts its destruction; may touch a partner's count while it goes.
class Widget : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IFoo, public IBar {
public:
    // IFoo is the first map entry, so a query for IUnknown from either interface answers with the
    // IFoo pointer, as the second test expects.
    BEGIN_COM_MAP(Widget)
    COM_INTERFACE_ENTRY(IFoo)
    COM_INTERFACE_ENTRY_IID(IID_IBar, IBar)
    END_COM_MAP()

    explicit Widget(int* destroyed = nullptr) : mDestroyed(destroyed) {}
    // When mPartner is the aggregate already being destroyed, this AddRef and Release must not
    // start a second destruction; the last aggregate test expects the counter to reach exactly 1.
    ~Widget()
    {
        if (mPartner) {
            mPartner->AddRef();
            mPartner->Release();
        }
        if (mDestroyed)
            ++*mDestroyed;
    }
    int Foo() override { return 1; }
    int Bar() override { return 2; }

    IUnknown* mPartner = nullptr;

private:
    int* mDestroyed;
};

// Returns null when the query fails; on success the caller owns the reference the query took and
// must release it.
template <class I>
I* Query(IUnknown* object, const _GUID& iid)
{
    void* out = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &out)) ? static_cast<I*>(out) : nullptr;
}

// The count goes 0 after new, 1 after the IFoo query, 2 after the IBar query and 3 with AddRef,
// then back through 2, 1 and 0, and only that last release runs the destructor.
TEST(CComObjectTest, CountsFromZeroAndDeletesAtZero)
{
    int destroyed = 0;
    auto* object = new ATL::CComObject<Widget>(&destroyed);
    EXPECT_EQ(object->m_dwRef, 0);
    IFoo* foo = Query<IFoo>(static_cast<IFoo*>(object), IID_IFoo);
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->Foo(), 1);
    IBar* bar = Query<IBar>(foo, IID_IBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Bar(), 2);
    EXPECT_EQ(foo->AddRef(), 3u);
    EXPECT_EQ(foo->Release(), 2u);
    EXPECT_EQ(bar->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(foo->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// CreateInstance hands back an object at count 0; the two IUnknown queries raise it to 2, and the
// two releases below delete it.
TEST(CComObjectTest, UnknownIsTheFirstEntryFromEveryInterface)
{
    ATL::CComObject<Widget>* object = nullptr;
    ASSERT_EQ(ATL::CComObject<Widget>::CreateInstance(&object), S_OK);
    EXPECT_EQ(object->m_dwRef, 0);
    IUnknown* fromFoo = Query<IUnknown>(static_cast<IFoo*>(object), IID_IUnknown);
    IUnknown* fromBar = Query<IUnknown>(static_cast<IBar*>(object), IID_IUnknown);
    EXPECT_EQ(fromFoo, static_cast<IFoo*>(object));
    EXPECT_EQ(fromBar, fromFoo);
    fromBar->Release();
    fromFoo->Release();
    EXPECT_EQ(ATL::CComObject<Widget>::CreateInstance(nullptr), E_POINTER);
}

// A failed query writes null over whatever out held, a null out pointer is refused, and neither
// case moves the count of 1.
TEST(CComObjectTest, UnknownIdOrNullOut)
{
    auto* object = new ATL::CComObject<Widget>();
    object->AddRef();
    void* out = object;
    EXPECT_EQ(object->QueryInterface(IID_INobody, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IFoo, nullptr), E_POINTER);
    EXPECT_EQ(object->m_dwRef, 1);
    object->Release();
}

// An outer object that aggregates a Widget and exposes its IFoo and IBar.
class Host : public IHost {
public:
    // Host is passed as the outer object; the AddRef gives the aggregate its own count of 1, which
    // ~Host drops to delete it.
    explicit Host(int* widgetsDestroyed) : mWidget(new ATL::CComAggObject<Widget>(this, widgetsDestroyed))
    {
        mWidget->AddRef();
    }
    ~Host() { mWidget->Release(); }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IHost) {
            *out = static_cast<IHost*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == IID_IFoo || iid == IID_IBar)
            return mWidget->QueryInterface(iid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override { return --mRefs; }
    int Greet() override { return 3; }

    ULONG mRefs = 0;
    ATL::CComAggObject<Widget>* mWidget;
};

// The aggregate answers IUnknown with itself and counts that on its own m_dwRef, 1 to 2, leaving
// Host's count at 0.
TEST(CComAggObjectTest, AggregateAnswersUnknownWithItself)
{
    int destroyed = 0;
    Host host(&destroyed);
    IUnknown* unknown = Query<IUnknown>(host.mWidget, IID_IUnknown);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(host.mWidget));
    EXPECT_EQ(host.mWidget->m_dwRef, 2);
    EXPECT_EQ(host.mRefs, 0u);
    unknown->Release();
}

// The query goes through Host, so Host's count becomes 1 while the aggregate's stays at the 1 its
// constructor took.
TEST(CComAggObjectTest, InnerInterfacesCountOnTheOuterObject)
{
    int destroyed = 0;
    Host host(&destroyed);
    IFoo* foo = Query<IFoo>(&host, IID_IFoo);
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->Foo(), 1);
    EXPECT_EQ(host.mRefs, 1u);
    EXPECT_EQ(host.mWidget->m_dwRef, 1);
    EXPECT_EQ(foo->AddRef(), 2u);
    EXPECT_EQ(foo->Release(), 1u);

    // Any query on the inner object is the outer object's.
    IHost* back = Query<IHost>(foo, IID_IHost);
    EXPECT_EQ(back, static_cast<IHost*>(&host));
    IUnknown* identity = Query<IUnknown>(foo, IID_IUnknown);
    EXPECT_EQ(identity, static_cast<IHost*>(&host));
    IBar* bar = Query<IBar>(foo, IID_IBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Bar(), 2);
    EXPECT_EQ(host.mRefs, 4u);
    for (IUnknown* p :
         {static_cast<IUnknown*>(foo), static_cast<IUnknown*>(back), identity, static_cast<IUnknown*>(bar)})
        p->Release();
    EXPECT_EQ(host.mRefs, 0u);
    EXPECT_EQ(destroyed, 0);
}

TEST(CComAggObjectTest, NullOutAndUnknownIds)
{
    int destroyed = 0;
    Host host(&destroyed);
    EXPECT_EQ(host.mWidget->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(host.mWidget->QueryInterface(IID_IFoo, nullptr), E_POINTER);
    void* out = &host;
    // Host answers IHost, but the aggregate asked directly does not: it fails, nulls out and moves
    // no count.
    EXPECT_EQ(host.mWidget->QueryInterface(IID_IHost, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host.mWidget->m_dwRef, 1);
    EXPECT_EQ(host.mRefs, 0u);
}

TEST(CComAggObjectTest, ReleasingTheAggregateDestroysTheInnerObjectOnce)
{
    int destroyed = 0;
    {
        Host host(&destroyed);
        // The inner object takes and drops a reference on the aggregate while it goes.
        host.mWidget->m_contained.mPartner = host.mWidget;
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
