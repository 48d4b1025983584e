#pragma once

// What the engine fixture tests share: a class with a mode of one cell and a
// mode of three cells (the second hidden), its engine fixtures, a position,
// and the class objects through which streams recreate fixtures and cells.

#include "Adjusters/AdjusterSite.h"
#include "CAF/Client/QueryAnswer.h"
#include "KSEngineBase/Fixture/EngineFixtureClassObjects.h"
#include "KSEngineBase/Fixture/Fixture.h"
#include "KSEngineBase/Fixture/FixtureCell.h"

#include "FixtureClassTestUtil.h"

#include <string>

namespace fixture_test {

inline constexpr char kEngineClassId[] = "{5E6F7081-92A3-4B4C-8D9E-0F1A2B3C4D5E}";

inline std::string EngineClassJson(char const* addressMode)
{
    const std::string cell = R"({"cellname": "C", "hidden": %H, "attributes": {"Name": "", "Attributes": [
                                 {"Type": 1, "NumberChans": 1, "Course": %C, "Fine": 0, "AttrName": "Dim"}]}})";
    auto cellJson = [&](int channel, bool hidden) {
        std::string text = cell;
        text.replace(text.find("%H"), 2, hidden ? "true" : "false");
        text.replace(text.find("%C"), 2, std::to_string(channel));
        return text;
    };
    return std::string(R"({"Id": ")") + kEngineClassId
        + R"(", "Manu": "Acme", "Name": "Spot 1", "NumComp": "3", "AddressMode": ")" + addressMode
        + R"(", "Attributes": {"Attributes": [], "Modes1": [)"
        + R"({"name": "One", "dmxchannels": 0, "compartments": [)" + cellJson(0, false) + "]},"
        + R"({"name": "Three", "dmxchannels": 0, "compartments": [)" + cellJson(0, false) + ","
        + cellJson(1, true) + "," + cellJson(2, false) + "]}]}}";
}

// A class whose cells share the fixture's address ("Fixture") or have their own ("Cell").
inline COMPtr<lxe::FixtureClass> EngineClass(char const* addressMode = "Fixture")
{
    auto fixtureClass = FromJsonText(EngineClassJson(addressMode));
    fixtureClass->mModificationVersion = 42;
    return fixtureClass;
}

// The class's new fixture for the mode, taken over from CreateFixture.
inline COMPtr<lxe::Fixture> MakeFixture(lxe::FixtureClass& fixtureClass, unsigned int mode)
{
    IFixture* fixture = nullptr;
    EXPECT_EQ(fixtureClass.CreateFixture(mode, &fixture), S_OK);
    COMPtr<lxe::Fixture> taken;
    taken.Attach(static_cast<lxe::Fixture*>(fixture));
    return taken;
}

inline COMPtr<lxe::FixtureCell> CellOf(IFixture& fixture, long index)
{
    IFixtureCell* cell = nullptr;
    fixture.GetCell(index, &cell);
    COMPtr<lxe::FixtureCell> taken;
    taken.Attach(static_cast<lxe::FixtureCell*>(cell));
    return taken;
}

inline std::string Text(ICAFString* handed)
{
    return CAF::AdoptString(handed).utf8StdString();
}

// A position with one adjuster of its own, found through the fixture's site.
class FakePosition : public IPosition, public AdjusterSite {
public:
    static constexpr unsigned int kHeightId = 0x90000001u;

    FakePosition() { AddAdjuster(&mHeight); }

    HRESULT QueryInterface(_GUID const& iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_IAdjusterSite))
            return CAF::HandOut(static_cast<IAdjusterSite*>(this), true, out);
        return CAF::HandOut(
            static_cast<IPosition*>(this), CAF::IsAnyOf(iid, {&IID_IUnknown, &IID_IPosition}), out);
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override { return --mRefs; }

    ULONG mRefs = 0;
    ADJ::Int mHeight{Adjuster::kLifeTimeNone, kHeightId, kHeightId};
};

// Registered once for the test program.
inline void RegisterEngineClassObjects()
{
    static const HRESULT registered = lxe::RegisterEngineFixtureClassObjects();
    EXPECT_EQ(registered, S_OK);
}

} // namespace fixture_test
