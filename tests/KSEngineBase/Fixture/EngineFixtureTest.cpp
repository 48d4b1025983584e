// Engine fixtures: what CreateFixture builds, their numbers, actions, cell
// enumeration, position, clean-up and records.

#include "EngineFixtureTestUtil.h"

#include "KSEngineBase/Fixture/FixtureActions.h"
#include "KSEngineBase/Fixture/FixtureClassLoader.h"
#include "Support/StreamBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace fixture_test;
using lxe::Fixture;
using lxe::FixtureCell;

TEST(EngineFixtureTest, CreateFixtureBuildsNamedCellsOfTheMode)
{
    const auto fixtureClass = EngineClass();
    IFixture* none = nullptr;
    // Mode 2 lies past the class's modes, which gives S_FALSE, a null fixture and no instance
    // counted.
    EXPECT_EQ(fixtureClass->CreateFixture(2, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(fixtureClass->mInstanceCount, 0u);
    {
        const auto fixture = MakeFixture(*fixtureClass, 1);
        // mInstanceCount counts live fixtures of the class: 1 here, 2 with the second fixture, and
        // 0 once both leave scope.
        EXPECT_EQ(fixtureClass->mInstanceCount, 1u);
        EXPECT_EQ(fixture->GetFixtureClass(), static_cast<IFixtureClass*>(fixtureClass.Get()));
        EXPECT_EQ(fixture->GetMode(), 1u);
        EXPECT_EQ(fixture->GetVersionNumber(), 42u);
        EXPECT_EQ(fixture->GetUserType(), 11);
        EXPECT_EQ(fixture->GetUnit(), 0);
        EXPECT_TRUE(fixture->ShowOnLXPlan());
        EXPECT_EQ(fixture->GetControlGroup(), 0u);
        // dimmer starts at -1, so reading 0 shows that the fixture set it.
        long dimmer = -1;
        fixture->GetStartDimmer(&dimmer);
        EXPECT_EQ(dimmer, 0);
        EXPECT_EQ(fixture->GetDrawingItem(), nullptr);
        // Mode 1 has three cells in compartment order, of which only cell 1 is hidden.
        ASSERT_EQ(fixture->GetCellCount(), 3u);

        std::set<std::string> names;
        for (long i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto cell = CellOf(*fixture, i);
            unsigned int index = 99;
            cell->GetCompartmentIndex(&index);
            EXPECT_EQ(index, static_cast<unsigned int>(i));
            bool hidden = false;
            cell->GetHidden(&hidden);
            EXPECT_EQ(hidden, i == 1);
            ICAFString* name = nullptr;
            cell->GetInstanceName(&name);
            names.insert(Text(name));
            IFixture* owner = nullptr;
            // GetFixture hands back a counted reference, which is released right away.
            cell->GetFixture(&owner);
            EXPECT_EQ(owner, static_cast<IFixture*>(fixture.Get()));
            owner->Release();
            ICAFString* typeName = nullptr;
            cell->GetTypeName(&typeName);
            // Type names number the cells from one, so cell 0 is "Spot 1: 1".
            EXPECT_EQ(Text(typeName), "Spot 1: " + std::to_string(i + 1));
        }
        EXPECT_EQ(names.size(), 3u);
        for (std::string const& name : names)
            EXPECT_EQ(name.rfind("Fixture ", 0), 0u) << name;

        const auto second = MakeFixture(*fixtureClass, 0);
        EXPECT_EQ(fixtureClass->mInstanceCount, 2u);
        // Mode 0 gives a single cell.
        EXPECT_EQ(second->GetCellCount(), 1u);
    }
    EXPECT_EQ(fixtureClass->mInstanceCount, 0u);
}

TEST(EngineFixtureTest, InterfaceMap)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    for (_GUID const* iid :
         {&IID_IUnknown, &IID_IFixture, &IID_IPersistObject, &IID_IObjectLifeTime, &IID_IAdjusterSite}) {
        COMPtr<IUnknown> face;
        EXPECT_EQ(fixture->QueryInterface(*iid, face.ReceiveVoid()), S_OK);
        EXPECT_TRUE(face.IsValid());
    }
    void* face = &face;
    // face starts pointing at itself, so the refusal is seen to set it to null.
    EXPECT_EQ(fixture->QueryInterface(IID_IFixtureCell, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    unsigned int classId = 0;
    // The object id is the fixture's type id: its low half is 1 and its high half matches that of
    // FixtureClass's type id.
    fixture->GetObjId(&classId);
    EXPECT_EQ(classId, Fixture::TypeId::GetId());
    EXPECT_EQ(classId & 0xFFFFu, 1u);
    EXPECT_EQ(classId >> 16, lxe::FixtureClass::TypeId::GetId() >> 16);
}

TEST(EngineFixtureTest, UnitNumbersStayWithinTheAdjustersLimits)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    struct Case {
        long set;
        long got;
    };
    // Units are clamped to 0 to 999, so 2000 gives 999 and -7 gives 0.
    for (Case c : {Case{5, 5}, Case{999, 999}, Case{2000, 999}, Case{-7, 0}, Case{0, 0}}) {
        fixture->SetUnit(c.set);
        EXPECT_EQ(fixture->GetUnit(), c.got) << c.set;
    }
    fixture->SetShowOnLXPlan(false);
    EXPECT_FALSE(fixture->ShowOnLXPlan());
}

TEST(EngineFixtureTest, UserTypeActionDoesAndUndoes)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    fixture->SetUserType(5);
    COMPtr<IAction> action(new lxe::SetFixtureUserTypeAction(fixture, 13));
    short changed = 0;
    EXPECT_EQ(action->Do(&changed), S_OK);
    EXPECT_EQ(fixture->GetUserType(), 13);
    // Undo restores 5, the type from before Do.
    action->Undo(&changed);
    EXPECT_EQ(fixture->GetUserType(), 5);
    ICAFString* description = nullptr;
    action->GetDescription(&description);
    EXPECT_EQ(Text(description), "Set Fixture Type");
}

TEST(EngineFixtureTest, ControlGroupActionRefusesGroupsAboveFour)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    fixture->SetControlGroup(2);
    int calls = 0;
    short changed = 0;

    COMPtr<IAction> refused(new lxe::SetFixtureControlGroupAction(fixture, 5, [&] { ++calls; }));
    // Group 5 is refused with S_FALSE, which leaves group 2 and never calls the callback.
    EXPECT_EQ(refused->Do(&changed), S_FALSE);
    EXPECT_EQ(fixture->GetControlGroup(), 2u);
    EXPECT_EQ(calls, 0);

    COMPtr<IAction> action(new lxe::SetFixtureControlGroupAction(fixture, 3, [&] { ++calls; }));
    EXPECT_EQ(action->Do(&changed), S_OK);
    EXPECT_EQ(fixture->GetControlGroup(), 3u);
    // The callback runs once for Do and once more for Undo.
    EXPECT_EQ(calls, 1);
    action->Undo(&changed);
    EXPECT_EQ(fixture->GetControlGroup(), 2u);
    EXPECT_EQ(calls, 2);
    ICAFString* description = nullptr;
    action->GetDescription(&description);
    EXPECT_EQ(Text(description), "Set Control Group");

    // Without a callback the change alone happens.
    COMPtr<IAction> silent(new lxe::SetFixtureControlGroupAction(fixture, 4, nullptr));
    EXPECT_EQ(silent->Do(&changed), S_OK);
    EXPECT_EQ(fixture->GetControlGroup(), 4u);
    silent->Undo(&changed);
    // Undo restores 2, the group from before this action's Do, not 3 from the earlier action.
    EXPECT_EQ(fixture->GetControlGroup(), 2u);
}

TEST(EngineFixtureTest, CellEnumeratorKeepsItsFixtureAlive)
{
    const auto fixtureClass = EngineClass();
    COMPtr<IEnumCells> cells;
    {
        const auto fixture = MakeFixture(*fixtureClass, 1);
        EXPECT_EQ(fixture->EnumCells(cells.Receive()), S_OK);
    }
    // The enumerator's reference is the only one left.
    EXPECT_EQ(fixtureClass->mInstanceCount, 1u);
    IFixtureCell* got[4] = {};
    ULONG fetched = 0;
    // Asking for four of three cells gives S_FALSE with fetched set to 3; the cells come in
    // compartment order and each carries a reference that is released here.
    EXPECT_EQ(cells->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i) {
        unsigned int index = 99;
        got[i]->GetCompartmentIndex(&index);
        EXPECT_EQ(index, i);
        got[i]->Release();
    }
    // Releasing the enumerator frees the fixture, so the instance count drops to 0.
    cells.Release();
    EXPECT_EQ(fixtureClass->mInstanceCount, 0u);
}

TEST(EngineFixtureTest, PositionIsAChildSite)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    FakePosition position;
    fixture->SetPosition(&position);
    COMPtr<IPosition> held;
    fixture->GetPosition(held.Receive());
    EXPECT_EQ(held.Get(), static_cast<IPosition*>(&position));
    held.Release();

    COMPtr<IAdjuster> height;
    // The fixture answers a lookup for the position's height adjuster with the position's own
    // member.
    fixture->GetAdjuster(FakePosition::kHeightId, height.Receive());
    EXPECT_EQ(height.Get(), static_cast<IAdjuster*>(&position.mHeight));
    height.Release();
    // The cells find it through their fixture.
    CellOf(*fixture, 0)->GetAdjuster(FakePosition::kHeightId, height.Receive());
    EXPECT_TRUE(height.IsValid());
    height.Release();

    fixture->SetPosition(nullptr);
    // Once the position is cleared the height adjuster is no longer found, and the position holds
    // no references.
    fixture->GetAdjuster(FakePosition::kHeightId, height.Receive());
    EXPECT_FALSE(height.IsValid());
    EXPECT_EQ(position.mRefs, 0u);
}

TEST(EngineFixtureTest, CleanupBreaksEveryReference)
{
    auto fixtureClass = EngineClass();
    auto fixture = MakeFixture(*fixtureClass, 1);
    FakePosition position;
    fixture->SetPosition(&position);
    // This cell reference is kept across Cleanup.
    const auto cell = CellOf(*fixture, 0);
    // Cleanup empties the cells and drops the class and the position, so the instance count falls
    // to 0 while fixture is still held.
    EXPECT_EQ(fixture->Cleanup(), S_OK);
    EXPECT_EQ(fixture->GetCellCount(), 0u);
    EXPECT_EQ(fixture->GetFixtureClass(), nullptr);
    EXPECT_EQ(position.mRefs, 0u);
    EXPECT_EQ(fixtureClass->mInstanceCount, 0u);
    // The class may go before the cleaned-up fixture.
    fixtureClass.Release();
    fixture.Release();
}

// ---- records

class EngineFixtureRecordTest : public ::testing::Test {
protected:
    // gtest runs this once, before any test of the suite.
    static void SetUpTestSuite() { RegisterEngineClassObjects(); }

    void SetUp() override
    {
        // The creator hands out mClass, and registering it lets reading find the class by id;
        // TearDown unregisters it again.
        mCreator.Add(mClass.Get());
        lxe::FixtureClassLoader::AddCreator(&mCreator);
    }
    void TearDown() override { lxe::FixtureClassLoader::RemoveCreator(&mCreator); }

    // The fixture as a framework object in a whole stream.
    static std::string StreamOf(Fixture& fixture)
    {
        return persisttest::WriteStream(
            [&](CAFCore::BinOutStreamImpl& out) { EXPECT_EQ(out.WriteObject(&fixture), S_OK); });
    }

    static COMPtr<Fixture> ReadBack(std::string bytes)
    {
        // bytes is taken by value because InStream is given a non-const pointer into it.
        CAF::InStream in(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        COMPtr<IFixture> back;
        in->ReadObjectAndQuery(IID_IFixture, back.ReceiveVoid());
        return COMPtr<Fixture>(static_cast<Fixture*>(back.Get()));
    }

    // Each test gets its own class, which SetUp adds to the creator.
    COMPtr<lxe::FixtureClass> mClass = EngineClass();
    lxe::SimpleFixtureClassCreator mCreator;
};

TEST_F(EngineFixtureRecordTest, RoundTrip)
{
    const auto fixture = MakeFixture(*mClass, 1);
    fixture->SetUnit(7);
    fixture->SetShowOnLXPlan(false);
    fixture->SetStartDimmer(-5);
    fixture->SetUserType(13);
    fixture->SetControlGroup(3);
    CellOf(*fixture, 2)->SetInstanceName(CAF::String("Third"));
    const std::string bytes = StreamOf(*fixture);

    const auto back = ReadBack(bytes);
    ASSERT_TRUE(back.IsValid());
    // The read fixture is the second live instance and found its class through the creator.
    EXPECT_EQ(mClass->mInstanceCount, 2u);
    EXPECT_EQ(back->GetFixtureClass(), static_cast<IFixtureClass*>(mClass.Get()));
    EXPECT_EQ(back->GetUnit(), 7);
    EXPECT_FALSE(back->ShowOnLXPlan());
    long dimmer = 0;
    back->GetStartDimmer(&dimmer);
    EXPECT_EQ(dimmer, -5);
    EXPECT_EQ(back->GetMode(), 1u);
    EXPECT_EQ(back->GetVersionNumber(), 42u);
    EXPECT_EQ(back->GetUserType(), 13);
    EXPECT_EQ(back->GetControlGroup(), 3u);
    ASSERT_EQ(back->GetCellCount(), 3u);
    const auto third = CellOf(*back, 2);
    ICAFString* name = nullptr;
    third->GetInstanceName(&name);
    EXPECT_EQ(Text(name), "Third");
    IFixture* owner = nullptr;
    third->GetFixture(&owner);
    EXPECT_EQ(owner, static_cast<IFixture*>(back.Get()));
    owner->Release();
    // Cleanup breaks the read fixture's references, as CleanupBreaksEveryReference shows.
    back->Cleanup();
}

// Records written field by field as each older version laid them out.
TEST_F(EngineFixtureRecordTest, OlderVersionsRead)
{
    // source supplies the cell written into each record.
    const auto source = MakeFixture(*mClass, 1);
    // Mode 0 (one intensity cell) proposes type 8, mode 1 (three cells) 11.
    struct Case {
        std::uint32_t version;
        bool show;
        unsigned int mode;
        long dimmer;
        unsigned int versionNumber;
        IFixture::UserType type;
        unsigned int group;
    };
    const Case kCases[] = {
        {1, true, 0, 0, 0, 8, 0},
        {2, false, 0, 0, 0, 8, 0},
        {3, false, 1, 0, 0, 11, 0},
        {4, false, 1, -3, 0, 11, 0},
        {5, false, 1, -3, 9, 11, 0},
        {6, false, 1, -3, 9, 13, 0},
        {7, false, 1, -3, 9, 13, 4},
        // A newer record is read as far as this program knows it.
        {8, false, 1, -3, 9, 13, 4},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.version);
        std::string bytes = persisttest::WriteStream([&](CAFCore::BinOutStreamImpl& out) {
            CAF::OutStream wrapper(&out);
            // The layout is a version word, the cells, two null shared objects, a unit word and
            // the class id's 16 bytes. From version 2 a show byte follows, and then fields 3 to 7.
            out.WriteWord32(c.version);
            utl::InterfaceArray<IFixtureCell> cells;
            cells.Add(CellOf(*source, 0).Get());
            wrapper.WriteSharedObjects(cells);
            out.WriteSharedObject(nullptr);
            out.WriteSharedObject(nullptr);
            // The unit word 3 reads back as unit 2.
            out.WriteWord32(3);
            out.WriteBytes(&mClass->mClassId.GetGuid(), 16);
            if (c.version >= 2)
                out.WriteByte(0);
            // Fields 3 to 7 by version; the mode's and the group's words keep their low halves.
            const std::uint32_t fields[] = {0, 0, 0, 0x10001, static_cast<std::uint32_t>(-3), 9, 13, 0x20004};
            // The loop stops at 7, so the version 8 record carries only what version 7 does.
            for (std::uint32_t v = 3; v <= c.version && v <= 7; ++v)
                out.WriteWord32(fields[v]);
        });
        CAF::InStream in(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        COMPtr<Fixture> fixture(Fixture::CreateFromStream(0, in.GetStream()));
        ASSERT_TRUE(fixture.IsValid());
        EXPECT_EQ(fixture->GetCellCount(), 1u);
        EXPECT_EQ(fixture->GetUnit(), 2);
        EXPECT_EQ(fixture->ShowOnLXPlan(), c.show);
        EXPECT_EQ(fixture->GetMode(), c.mode);
        long dimmer = 0;
        fixture->GetStartDimmer(&dimmer);
        EXPECT_EQ(dimmer, c.dimmer);
        EXPECT_EQ(fixture->GetVersionNumber(), c.versionNumber);
        EXPECT_EQ(fixture->GetUserType(), c.type);
        EXPECT_EQ(fixture->GetControlGroup(), c.group);
        // Cleanup drops each read fixture's class reference before the next case.
        fixture->Cleanup();
    }
}

TEST_F(EngineFixtureRecordTest, UnreadableRecordsMakeNoFixture)
{
    const auto source = MakeFixture(*mClass, 1);
    struct Case {
        char const* name;
        bool cells;
        std::uint32_t mode;
        bool known;
    };
    const Case kCases[] = {
        {"no cells", false, 0, true},
        {"a mode the class lacks", true, 2, true},
        {"an unknown class", true, 0, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without the creator the class id is unknown; the creator is added back after the case.
        if (!c.known)
            lxe::FixtureClassLoader::RemoveCreator(&mCreator);
        std::string bytes = persisttest::WriteStream([&](CAFCore::BinOutStreamImpl& out) {
            CAF::OutStream wrapper(&out);
            // A version 3 record: cells, a unit word, the class id, a show byte and the mode word.
            out.WriteWord32(3);
            utl::InterfaceArray<IFixtureCell> cells;
            if (c.cells)
                cells.Add(CellOf(*source, 0).Get());
            wrapper.WriteSharedObjects(cells);
            out.WriteSharedObject(nullptr);
            out.WriteSharedObject(nullptr);
            out.WriteWord32(1);
            out.WriteBytes(&mClass->mClassId.GetGuid(), 16);
            out.WriteByte(1);
            out.WriteWord32(c.mode);
        });
        CAF::InStream in(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(Fixture::CreateFromStream(0, in.GetStream()), nullptr);
        // No case makes a fixture, and the count stays at the source's 1, so nothing half-built is
        // left counted.
        EXPECT_EQ(mClass->mInstanceCount, 1u);
        if (!c.known)
            lxe::FixtureClassLoader::AddCreator(&mCreator);
    }

    // Through the stream's object reading: the record is passed over.
    const std::string whole = StreamOf(*source);
    // With the creator removed, reading through the stream's object reading gives no fixture; the
    // creator is added back for TearDown.
    lxe::FixtureClassLoader::RemoveCreator(&mCreator);
    EXPECT_FALSE(ReadBack(whole).IsValid());
    lxe::FixtureClassLoader::AddCreator(&mCreator);
}

} // namespace
