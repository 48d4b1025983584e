/*
 * Tests the adjuster factory, which makes a new counted adjuster from a text such as "IADJ(1, 10)"
 * or from a numeric class id. SplitAdjArg splits the text into a name and an argument part.
 * CreateAdjuster looks the name or id up among the registered classes and gives the result its id
 * and message id, with kLifeTimeOwn, while RegisterFactoryClass adds classes. The index tests
 * change a FakeIndex: shared-list adjusters follow its changes, own-list adjusters keep their
 * first fill, and the class stops observing the index once released.
 */
#include "AdjusterTestSupport.h"
#include "Support/FakeIndex.h"

#include "Adjusters/AdjusterFactory.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IndexAdjusterClass.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/StringAdjuster.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ks::test::FakeIndex;
using ks::test::NamedItem;
using ks::test::Observe;
using ks::test::RecordingSite;
using ks::test::Take;
using ks::test::Units;
using Report = RecordingSite::Report;

// The factory's IUnknown, as a concrete subclass supplies it.
class TestFactory : public AdjusterFactory {
public:
    // AdjusterFactory leaves IUnknown to its subclasses; this one answers no interface and does no
    // counting, so it can live on the stack.
    HRESULT QueryInterface(const IID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// A refused text leaves adj invalid; the HRESULT is passed back only when the caller supplies hr.
COMPtr<IAdjuster> Make(IAdjusterFactory& factory, const char* adjText, unsigned int id, HRESULT* hr = nullptr)
{
    COMPtr<IAdjuster> adj;
    const HRESULT result =
        factory.CreateAdjuster(CAF::String(adjText).GetADIStringINoAddRef(), 0, id, adj.Receive());
    if (hr != nullptr)
        *hr = result;
    return adj;
}

// The name is everything before the first '(' and the arguments are what lies before the next ')',
// spaces kept. Text after that is dropped, as "A(b)c(d)" shows, and both outputs are overwritten
// even when empty. An opening parenthesis with no closing one fails the "close > open" assertion.
TEST(SplitAdjArg, NameAndArguments)
{
    struct Case {
        const char* adjText;
        std::u16string name;
        std::u16string args;
    };
    const Case kCases[] = {
        {"IADJ(1, 10, 1)", u"IADJ", u"1, 10, 1"},
        {"DADJ", u"DADJ", u""},
        {"DADJ()", u"DADJ", u""},
        {" SADJ ( x ) ", u" SADJ ", u" x "},
        {"A(b)c(d)", u"A", u"b"},
        {"", u"", u""},
    };
    for (const Case& c : kCases) {
        CAF::String name("old");
        CAF::String args("old");
        SplitAdjArg(CAF::String(c.adjText), name, args);
        EXPECT_EQ(Units(name), c.name) << c.adjText;
        EXPECT_EQ(Units(args), c.args) << c.adjText;
    }
    CAF::String name;
    CAF::String args;
    EXPECT_DEATH(SplitAdjArg(CAF::String("IADJ(1"), name, args), "close > open");
}

// Each name gives its own type with defaults: DADJ has step 0.001, IADJ with no arguments spans
// 1..100, BADJ spans 0..1 starting at 0, and each Int here starts at 1. "DADJ(1, 2)" still has
// minimum -100000. The id passed in becomes both the id and the message id.
TEST(AdjusterFactory, CreatesByText)
{
    struct Case {
        const char* adjText;
        std::function<bool(IAdjuster*)> check;
    };
    const auto isInt = [](int min, int max) {
        return [min, max](IAdjuster* adj) {
            auto* i = dynamic_cast<ADJ::Int*>(adj);
            return i != nullptr && i->GetMin() == min && i->GetMax() == max && i->Value() == 1.0;
        };
    };
    const Case kCases[] = {
        {"DADJ",
         [](IAdjuster* a) {
             auto* d = dynamic_cast<ADJ::Double*>(a);
             return d && d->GetStep() == 0.001;
         }},
        {"DADJ()", [](IAdjuster* a) { return dynamic_cast<ADJ::Double*>(a) != nullptr; }},
        {"DADJ(1, 2)",
         [](IAdjuster* a) {
             auto* d = dynamic_cast<ADJ::Double*>(a);
             return d && d->GetMin() == -100000;
         }},
        {"IADJ(1, 10)", isInt(1, 10)},
        {"IADJ(1, 10, 1)", isInt(1, 10)},
        {"IADJ", isInt(1, 100)},
        {"NIADJ(0, 5)",
         [](IAdjuster* a) {
             auto* n = dynamic_cast<ADJ::NInt*>(a);
             return n && n->GetMax() == 5;
         }},
        {"BADJ",
         [](IAdjuster* a) {
             auto* b = dynamic_cast<ADJ::Bool*>(a);
             return b && b->Value() == 0 && b->GetMin() == 0 && b->GetMax() == 1;
         }},
        {"SADJ", [](IAdjuster* a) { return dynamic_cast<ADJ::StringAdjuster*>(a) != nullptr; }},
    };
    TestFactory factory;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.adjText);
        HRESULT hr = E_FAIL;
        COMPtr<IAdjuster> adj = Make(factory, c.adjText, 77, &hr);
        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(adj.IsValid());
        EXPECT_TRUE(c.check(adj.Get()));
        EXPECT_EQ(adj->GetId(), 77u);
        auto* base = dynamic_cast<Adjuster*>(adj.Get());
        EXPECT_EQ(base->GetMsgId(), 77u);
        EXPECT_EQ(base->GetLifeTime(), Adjuster::kLifeTimeOwn);
    }
}

// Names must match exactly, so lower-case "dadj" fails, as do an unknown name, an empty text and a
// text opening with '('. Every failure returns E_FAIL and leaves the output null, also for an
// unregistered class id.
TEST(AdjusterFactory, UnknownNamesAndIdsFail)
{
    TestFactory factory;
    for (const char* adjText : {"XADJ(1)", "dadj", "", "(DADJ)"}) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(Make(factory, adjText, 1, &hr).IsValid()) << adjText;
        EXPECT_EQ(hr, E_FAIL) << adjText;
    }
    IAdjuster* out = nullptr;
    EXPECT_EQ(factory.CreateAdjuster(0x80140004u, 0, 1, 1, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

// Creating by class id takes the id and the message id separately, here 7 and 9.
TEST(AdjusterFactory, CreatesById)
{
    struct Case {
        std::uint32_t classId;
        std::function<bool(IAdjuster*)> isType;
    };
    const Case kCases[] = {
        {kDoubleAdjusterClass, [](IAdjuster* a) { return dynamic_cast<ADJ::Double*>(a) != nullptr; }},
        {kIntAdjusterClass, [](IAdjuster* a) { return dynamic_cast<ADJ::Int*>(a) != nullptr; }},
        {kBoolAdjusterClass, [](IAdjuster* a) { return dynamic_cast<ADJ::Bool*>(a) != nullptr; }},
        {kStringAdjusterClass, [](IAdjuster* a) { return dynamic_cast<ADJ::StringAdjuster*>(a) != nullptr; }},
        {kNIntAdjusterClass, [](IAdjuster* a) { return dynamic_cast<ADJ::NInt*>(a) != nullptr; }},
    };
    TestFactory factory;
    for (const Case& c : kCases) {
        COMPtr<IAdjuster> adj;
        ASSERT_EQ(factory.CreateAdjuster(c.classId, 0, 7, 9, adj.Receive()), S_OK) << std::hex << c.classId;
        EXPECT_TRUE(c.isType(adj.Get())) << std::hex << c.classId;
        EXPECT_EQ(adj->GetId(), 7u);
        EXPECT_EQ(dynamic_cast<Adjuster*>(adj.Get())->GetMsgId(), 9u);
    }
}

// Registering a class under an id already in use makes that id create the new class's adjusters,
// while the old name "IADJ" still makes Int adjusters. The count of 3 after one more AddRef shows
// the class is held after registration.
TEST(AdjusterFactory, Registration)
{
    TestFactory factory;
    auto* cls = new AdjusterClass<ADJ::Double>("ANGLE", kIntAdjusterClass);
    EXPECT_EQ(factory.RegisterFactoryClass(cls), S_OK);
    // The id now makes the new class's adjusters; the old name still makes its own.
    COMPtr<IAdjuster> byId;
    factory.CreateAdjuster(kIntAdjusterClass, 0, 1, 1, byId.Receive());
    EXPECT_NE(dynamic_cast<ADJ::Double*>(byId.Get()), nullptr);
    EXPECT_NE(dynamic_cast<ADJ::Int*>(Make(factory, "IADJ", 1).Get()), nullptr);
    EXPECT_NE(dynamic_cast<ADJ::Double*>(Make(factory, "ANGLE(0, 90)", 1).Get()), nullptr);
    EXPECT_EQ(cls->AddRef(), 3u);
    cls->Release();

    // A name already registered fails the mFactoryMap assertion, and a null class fails the "ac"
    // assertion.
    EXPECT_DEATH(factory.RegisterFactoryClass(new AdjusterClass<ADJ::Int>("SADJ", 0x80149999u)),
                 "it == mFactoryMap.end\\(\\)");
    EXPECT_DEATH(factory.RegisterFactoryClass(nullptr), "ac");
}

// GetName hands out a new string, which Take receives; QueryInterface answers IID_IAdjusterClass
// but not IID_IAdjusterFactory.
TEST(AdjusterClass, NameIdAndInterfaces)
{
    COMPtr<IAdjusterClass> cls(new AdjusterClass<ADJ::StringAdjuster>("SADJ", kStringAdjusterClass));
    ICAFString* name = nullptr;
    cls->GetName(&name);
    EXPECT_EQ(Units(Take(name)), u"SADJ");
    unsigned int id = 0;
    cls->GetId(&id);
    EXPECT_EQ(id, kStringAdjusterClass);
    void* out = nullptr;
    EXPECT_EQ(cls->QueryInterface(IID_IAdjusterFactory, &out), E_NOINTERFACE);
    ASSERT_EQ(cls->QueryInterface(IID_IAdjusterClass, &out), S_OK);
    static_cast<IAdjusterClass*>(out)->Release();
}

// ---- adjusters over an index

struct IndexFixture {
    // The two items exist before the class is made, which shows that creation does not fill shared
    // lists. cls is declared after index, so it is released first while the index still exists.
    IndexFixture()
    {
        index->Add(new NamedItem(u"Par 64"));
        index->Add(new NamedItem(u"B\u00fchnenlicht"));
        cls = CreateIndexAdjusterClass(0x80150000u, "IDX", index.Get(), nullptr);
    }
    COMPtr<FakeIndex> index{new FakeIndex};
    COMPtr<IndexAdjusterClass> cls;
};

// Walks GetFirstVal and then GetNextVal until one answers other than S_OK, collecting each
// returned text through Take.
std::vector<std::u16string> ChoicesOf(IAdjuster& adj)
{
    std::vector<std::u16string> texts;
    unsigned int value = 0;
    ICAFString* text = nullptr;
    for (HRESULT hr = adj.GetFirstVal(&value, &text); hr == S_OK; hr = adj.GetNextVal(&value, &text))
        texts.push_back(Units(Take(text)));
    return texts;
}

// A shared-list adjuster starts empty although the index already has two items, and it fills on
// the index's next change. That fill sends observers kSetupEvent and then message id 12, and
// reports kNotifyCodeFalse to the site.
TEST(IndexAdjusterClass, SharedListFollowsTheIndex)
{
    IndexFixture f;
    RecordingSite site;
    COMPtr<IAdjuster> adj;
    ASSERT_EQ(f.cls->CreateAdjuster(0, 11, 12, adj.Receive()), S_OK);
    auto* discrete = dynamic_cast<DiscreteIndexAdjuster*>(adj.Get());
    ASSERT_NE(discrete, nullptr);
    site.AddAdjuster(discrete);
    const auto observer = Observe(discrete, {12, Adjuster::kSetupEvent});
    EXPECT_TRUE(ChoicesOf(*adj).empty());

    f.index->Add(new NamedItem(u"Wash"));
    EXPECT_EQ(ChoicesOf(*adj), (std::vector<std::u16string>{u"Par 64", u"B\u00fchnenlicht", u"Wash"}));
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{Adjuster::kSetupEvent, 12}));
    EXPECT_EQ(site.mReports, (std::vector<Report>{{11, Adjuster::kNotifyCodeFalse}}));

    EXPECT_EQ(adj->SetIndex(2), S_OK);
    // Removing item 0 leaves two entries, while the selection stays at position 2.
    f.index->RemoveAt(0);
    EXPECT_EQ(ChoicesOf(*adj), (std::vector<std::u16string>{u"B\u00fchnenlicht", u"Wash"}));
    // The selection is not changed: index 2 is now beyond the list.
    EXPECT_EQ(Units(discrete->Str()), u"");
    f.index->Revert();
    // Seven messages in all have reached the observer by the end of the revert.
    EXPECT_EQ(observer->mHeard.size(), 7u);
}

// kOwnList fills the adjuster's list from the index when it is created and never updates it
// afterwards. GetSharedCount counts only shared-list adjusters, so it drops to 0 when the last one
// is released. Without an adapter, GetIndexVal(1) gives value 1.
TEST(IndexAdjusterClass, OwnListIsFilledOnce)
{
    IndexFixture f;
    COMPtr<IAdjuster> own;
    f.cls->CreateAdjuster(IAdjusterClass::kOwnList, own.Receive());
    COMPtr<IAdjuster> shared;
    f.cls->CreateAdjuster(0, shared.Receive());
    EXPECT_EQ(f.cls->GetSharedCount(), 1u);
    EXPECT_EQ(ChoicesOf(*own), (std::vector<std::u16string>{u"Par 64", u"B\u00fchnenlicht"}));
    unsigned int value = 9;
    ICAFString* text = nullptr;
    own->GetIndexVal(1, &value, &text);
    Take(text);
    EXPECT_EQ(value, 1u);
    f.index->Add(new NamedItem(u"Spot"));
    EXPECT_EQ(ChoicesOf(*own).size(), 2u);
    EXPECT_EQ(ChoicesOf(*shared).size(), 3u);
    shared = nullptr;
    EXPECT_EQ(f.cls->GetSharedCount(), 0u);
}

// Creating the class attaches it as an index observer and takes one index reference, which with
// the test's own makes 2. Releasing the class detaches it and drops that reference. The surviving
// adjuster keeps its last list, which no longer changes.
TEST(IndexAdjusterClass, LeavesTheIndexWhenItGoes)
{
    COMPtr<FakeIndex> index(new FakeIndex);
    COMPtr<IAdjuster> survivor;
    {
        COMPtr<IndexAdjusterClass> cls(CreateIndexAdjusterClass(1, "IDX", index.Get(), nullptr));
        EXPECT_EQ(index->ObserverCount(), 1u);
        EXPECT_EQ(index->RefCount(), 2u);
        cls->CreateAdjuster(0, survivor.Receive());
        void* out = nullptr;
        ASSERT_EQ(cls->QueryInterface(IID_IIndexObserver, &out), S_OK);
        EXPECT_NE(out, nullptr);
        static_cast<IIndexObserver*>(out)->Release();
        EXPECT_EQ(cls->AddRef(), 2u);
        cls->Release();
    }
    EXPECT_EQ(index->ObserverCount(), 0u);
    EXPECT_EQ(index->RefCount(), 1u);
    // The adjuster keeps the list it shared.
    index->Add(new NamedItem(u"late"));
    EXPECT_TRUE(ChoicesOf(*survivor).empty());
}

// Without an adapter each item added to the index must have a name; a FakeIndex item has none and
// fails the "no.IsValid" assertion.
TEST(IndexAdjusterClass, ItemWithoutANameStops)
{
    IndexFixture f;
    EXPECT_DEATH(f.index->Add(new FakeIndex), "no.IsValid");
}

// Positions as texts, and values ten times the position.
class PositionAdapter : public ObjectStringAdapter {
public:
    // Position 0 reads "0" with value 0 and position 1 reads "1" with value 10, so these items
    // need no names.
    CAF::String GetText(int position, IUnknown*) override { return CAF::String(std::to_string(position)); }
    unsigned int GetData(int position, IUnknown*) override
    {
        return 10u * static_cast<unsigned int>(position);
    }
};

TEST(IndexAdjusterClass, OwnAdapter)
{
    COMPtr<FakeIndex> index(new FakeIndex);
    index->Add(new FakeIndex);
    index->Add(new FakeIndex);
    // With this adapter, FakeIndex items without names are accepted.
    COMPtr<IndexAdjusterClass> cls(CreateIndexAdjusterClass(1, "IDX", index.Get(), new PositionAdapter));
    COMPtr<IAdjuster> adj;
    cls->CreateAdjuster(IAdjusterClass::kOwnList, adj.Receive());
    EXPECT_EQ(ChoicesOf(*adj), (std::vector<std::u16string>{u"0", u"1"}));
    // SetVal finds 10 among the adapter's values and selects its position, 1.
    EXPECT_EQ(adj->SetVal(10), S_OK);
    unsigned int index1 = 0;
    adj->GetIndex(&index1);
    EXPECT_EQ(index1, 1u);
}

} // namespace
