/*
 * Checks FixtureClass as an object in memory: defaults and value limits, adjuster lookup through
 * the class's adjuster site, copying and cloning, its COM interfaces and queries, and modes, cells
 * and attributes. Further tests cover construction from attribute entries or stored text, the
 * loader's chain of creators, and streaming through the registered class object. Found and Text
 * wrap the out-parameter conventions: Found drops the reference that GetAdjuster hands out and
 * keeps only the pointer for identity checks, while Text takes ownership of a handed-out string.
 * Live-class counts are checked around constructions that must not register, or must unregister
 * when they fail.
 */
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSEngineBase/Fixture/FixtureClassLoader.h"
#include "KSEngineBase/Fixture/FixtureClassObject.h"

#include "AttributeTypeIds.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "FixtureClassTestUtil.h"
#include "FixtureTestUtil.h"
#include "Support/StreamBytes.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using lxe::FixtureClass;
namespace Id = lxe::FixtureAdjusterId;

IAdjuster* Found(FixtureClass& fixtureClass, unsigned int id, HRESULT* result = nullptr)
{
    // Starts as a non-null marker so that a lookup which misses must actively write nullptr.
    IAdjuster* adjuster = reinterpret_cast<IAdjuster*>(1);
    const HRESULT hr = fixtureClass.GetAdjuster(id, &adjuster);
    if (result != nullptr)
        *result = hr;
    // Drops the reference added by GetAdjuster; the class still holds its own adjuster, and the
    // pointer returned is only compared, never used.
    if (adjuster != nullptr)
        adjuster->Release();
    return adjuster;
}

CAF::String Text(ICAFString* handed)
{
    // Takes over the reference from the getter so that it is freed when the CAF::String goes away.
    return CAF::AdoptString(handed);
}

TEST(FixtureClassTest, DefaultsOfANewClass)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    EXPECT_EQ(fixtureClass->mClassId, sys::ClassId(kClassId));
    EXPECT_EQ(Utf8(fixtureClass->mName), "Un-named");
    EXPECT_EQ(fixtureClass->mWeight.Value(), 1000);
    EXPECT_EQ(fixtureClass->mAngles[5].Value(), 10);
    EXPECT_EQ(fixtureClass->mTiltPanAngles[1].Value(), 360);
    EXPECT_EQ(fixtureClass->mCompartments, 1u);
    EXPECT_EQ(fixtureClass->mAddressType, lxe::kAddressPerFixture);
    EXPECT_EQ(fixtureClass->mBeamType, lxe::kBeamType1);
    unsigned int pan = 0, tilt = 0;
    // GetHomePanTilt returns the tilt and writes the pan; both are 50 by default.
    EXPECT_EQ(fixtureClass->GetHomePanTilt(&pan, &tilt), 50u);
    EXPECT_EQ(pan, 50u);
    EXPECT_TRUE(fixtureClass->mSwitch1 && fixtureClass->mSwitch2 && fixtureClass->mSwitch3);
    EXPECT_EQ(fixtureClass->mInstanceCount, 0u);
}

TEST(FixtureClassTest, WeightShowsWithPrefixAndStaysInRange)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    // The default weight value 1000 is shown as "1.0 Kg".
    EXPECT_EQ(fixtureClass->mWeight.Str().utf8StdString(), "1.0 Kg");
    struct Case {
        double set;
        double value;
    };
    // Values below 100 (50 and −5) become 100 and 1e9 becomes 100000; 250 comes back as 300, so an
    // in-range value is not always kept exactly.
    const Case kCases[] = {{50, 100}, {250, 300}, {1e9, 100000}, {-5, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        fixtureClass->mWeight.SetValue(c.set, true);
        EXPECT_EQ(fixtureClass->mWeight.Value(), c.value);
    }
}

TEST(FixtureClassTest, AnglesOfferedByBeamType)
{
    struct Case {
        lxe::FixtureBeamType beam;
        std::uint32_t id;
        bool offered;
    };
    // Type 1 offers angles 2 and 4 but not 5 and 6, and type 2 is the reverse. Type 3 offers
    // neither 2 nor 5, yet still offers angles 1 and 3. An angle not offered gives S_FALSE and
    // nullptr.
    const Case kCases[] = {
        {lxe::kBeamType1, Id::kAngle2, true},
        {lxe::kBeamType1, Id::kAngle4, true},
        {lxe::kBeamType1, Id::kAngle5, false},
        {lxe::kBeamType1, Id::kAngle6, false},
        {lxe::kBeamType2, Id::kAngle2, false},
        {lxe::kBeamType2, Id::kAngle4, false},
        {lxe::kBeamType2, Id::kAngle5, true},
        {lxe::kBeamType2, Id::kAngle6, true},
        {lxe::FixtureBeamType(3), Id::kAngle2, false},
        {lxe::FixtureBeamType(3), Id::kAngle5, false},
        {lxe::FixtureBeamType(3), Id::kAngle1, true},
        {lxe::FixtureBeamType(3), Id::kAngle1 + 2, true},
    };
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.beam) + " " + std::to_string(c.id));
        fixtureClass->SetBeamType(c.beam);
        HRESULT hr = E_FAIL;
        IAdjuster* adjuster = Found(*fixtureClass, c.id, &hr);
        EXPECT_EQ(hr, c.offered ? S_OK : S_FALSE);
        EXPECT_EQ(adjuster,
                  c.offered ? static_cast<IAdjuster*>(&fixtureClass->mAngles[c.id - Id::kAngle1]) : nullptr);
    }
}

TEST(FixtureClassTest, TheSiteHoldsWhatInitAdopted)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    struct Case {
        std::uint32_t id;
        IAdjuster* expected;
    };
    // The tilt/pan angle ids and an unknown id give nullptr, even though the class has
    // mTiltPanAngles.
    const Case kCases[] = {
        {Id::kWeight, &fixtureClass->mWeight},
        {Id::kCategory, &fixtureClass->mCategory},
        {Id::kName, &fixtureClass->mName},
        {Id::kManufacturer, &fixtureClass->mManufacturer},
        {Id::kTiltPanAngle1, nullptr},
        {Id::kTiltPanAngle1 + 1, nullptr},
        {0x12345678u, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Found(*fixtureClass, c.id), c.expected);
    }
    EXPECT_EQ(fixtureClass->GetWeight(), &fixtureClass->mWeight);
}

TEST(FixtureClassTest, FullDataClassHasAnEmptySiteUntilCloned)
{
    const unsigned int before = FixtureClass::GetLiveClassCount();
    // This constructor keeps the class off the live list and puts no adjusters in its site. Clone
    // makes a fully set-up copy that is counted as live until it is released.
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId),
                                                     {sys::ClassId(kOldClassId)},
                                                     lxe::kFixtureFlagLocal,
                                                     "ann@example.com",
                                                     CAF::String("Spot"),
                                                     CAF::String("Acme"),
                                                     lxe::FixtureDefn()));
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), before);
    EXPECT_EQ(Found(*fixtureClass, Id::kWeight), nullptr);
    EXPECT_EQ(Utf8(fixtureClass->mName), "Spot");
    // Compartments keep their default of 1 because this constructor does not set them.
    EXPECT_EQ(fixtureClass->mCompartments, 1u);

    COMPtr<IFixtureClass> clone;
    EXPECT_EQ(fixtureClass->Clone(clone.Receive()), S_OK);
    auto* copy = static_cast<FixtureClass*>(clone.Get());
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), before + 1);
    EXPECT_EQ(Found(*copy, Id::kWeight), &copy->mWeight);
    clone.Release();
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), before);
}

TEST(FixtureClassTest, CopyKeepsTheDataNotTheState)
{
    auto source = FromJsonText(ClassJson());
    source->mWeight.SetValue(2500, true);
    source->mAngles[3].SetValue(45, true);
    source->mTiltPanAngles[0].SetValue(540, true);
    source->mModificationVersion = 7;
    source->mPower = 575;
    // The instance count and the upload state belong to the object and must not pass to a copy.
    source->mInstanceCount = 3;
    source->UploadState().mImportText = "<cef/>";
    source->UploadState().mUpdateExisting = true;

    const auto copy = Adopt(new FixtureClass(*source));
    EXPECT_EQ(copy->mClassId, source->mClassId);
    EXPECT_EQ(copy->mIdHistory, source->mIdHistory);
    EXPECT_EQ(copy->mUserName, "ann@example.com");
    EXPECT_EQ(copy->mFlags, 9u);
    // The name and the flags value 9 come from ClassJson, not from anything set above.
    EXPECT_EQ(Utf8(copy->mName), "Spot 1");
    EXPECT_EQ(copy->mWeight.Value(), 2500);
    EXPECT_EQ(copy->mAngles[3].Value(), 45);
    EXPECT_EQ(copy->mTiltPanAngles[0].Value(), 540);
    EXPECT_EQ(copy->mCompartments, 2u);
    EXPECT_EQ(copy->mModificationVersion, 7u);
    EXPECT_EQ(copy->mPower, 575u);
    EXPECT_TRUE(copy->mDefn == source->mDefn);
    EXPECT_EQ(copy->mInstanceCount, 0u);
    EXPECT_EQ(copy->UploadState().mImportText, "");
    EXPECT_FALSE(copy->UploadState().mUpdateExisting);
    // The copy's adjusters report to the copy: the source may go first.
    source.Release();
    // Both calls run after the source is gone, so they would touch freed memory if the copy's
    // adjusters still pointed at it.
    copy->mTiltPanAngles[0].SetValue(100, true);
    copy->mWeight.SetValue(300, true);
    EXPECT_EQ(copy->mWeight.Value(), 300);
}

TEST(FixtureClassTest, ImageAndSymbolAdjustersAreSnapshots)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    fixtureClass->mImage = CAF::String("spot.png");
    fixtureClass->SetFixtureFile(CAF::String("spot.ksfix"));
    struct Case {
        std::uint32_t id;
        const char* text;
    };
    // The image adjuster shows mImage, and the symbol adjuster shows the name given to
    // SetFixtureFile, which also ends up in mSymbol.
    const Case kCases[] = {{Id::kImage, "spot.png"}, {Id::kSymbol, "spot.ksfix"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        COMPtr<IAdjuster> adjuster;
        EXPECT_EQ(fixtureClass->GetAdjuster(c.id, adjuster.Receive()), S_OK);
        ASSERT_TRUE(adjuster.IsValid());
        EXPECT_EQ(adjuster->GetId(), c.id);
        EXPECT_EQ(Text([&] {
                      ICAFString* s = nullptr;
                      adjuster->GetString(&s);
                      return s;
                  }())
                      .utf8StdString(),
                  c.text);
        // The string passed here is released when the temporary CAF::String dies; the checks after
        // the loop show that the change reached neither field.
        adjuster->SetString(CAF::String("changed").GetADIStringINoAddRef(), 0);
        // The holder's Release frees it; LeakSanitizer would see it otherwise.
    }
    EXPECT_EQ(fixtureClass->mImage, CAF::String("spot.png"));
    EXPECT_EQ(fixtureClass->mSymbol, CAF::String("spot.ksfix"));
}

TEST(FixtureClassTest, InterfacesAnswered)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    IFixtureClass* face = fixtureClass.Get();
    struct Case {
        const char* name;
        _GUID iid;
        void* expected;
    };
    // IDataObject is refused even though GetData and EnumDAdvise exist and answer E_NOTIMPL.
    const Case kCases[] = {
        {"IUnknown", IID_IUnknown, static_cast<IFixtureClass*>(fixtureClass.Get())},
        {"IFixtureClass", IID_IFixtureClass, static_cast<IFixtureClass*>(fixtureClass.Get())},
        {"IPersistObject", IID_IPersistObject, static_cast<IPersistObject*>(fixtureClass.Get())},
        {"IAdjusterSite", IID_IAdjusterSite, static_cast<IAdjusterSite*>(fixtureClass.Get())},
        {"IDataObject", IID_IDataObject, nullptr},
        {"other", IID_IDrawing, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A non-null marker; a refused query must reset it to nullptr.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(face->QueryInterface(c.iid, &out), c.expected ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out, c.expected);
        // Each successful query added a reference, released here through the IUnknown of the
        // IFixtureClass base so the count stays balanced.
        if (out != nullptr)
            static_cast<IUnknown*>(static_cast<IFixtureClass*>(fixtureClass.Get()))->Release();
    }
    EXPECT_EQ(fixtureClass->GetData(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(fixtureClass->EnumDAdvise(nullptr), E_NOTIMPL);
    // With the queries balanced, the COMPtr holds the only reference, so AddRef gives 2 and
    // Release gives 1.
    EXPECT_EQ(fixtureClass->AddRef(), 2u);
    EXPECT_EQ(fixtureClass->Release(), 1u);
}

TEST(FixtureClassTest, InterfaceQueries)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    fixtureClass->mGelSize = 0x00060004;
    fixtureClass->mPower = 300;
    fixtureClass->mTiltPanAngles[0].SetValue(540, true);
    IFixtureClass* face = fixtureClass.Get();

    EXPECT_EQ(Text([&] {
                  ICAFString* s = nullptr;
                  face->GetLightName(&s);
                  return s;
              }()),
              CAF::String("Spot 1"));
    EXPECT_EQ(Text([&] {
                  ICAFString* s = nullptr;
                  face->GetManufacturer(&s);
                  return s;
              }()),
              CAF::String("Acme"));
    face->SetCategory(CAF::String("Moving").GetADIStringINoAddRef());
    EXPECT_EQ(Text([&] {
                  ICAFString* s = nullptr;
                  face->GetCategory(&s);
                  return s;
              }()),
              CAF::String("Moving"));
    _GUID const* inside = nullptr;
    face->GetLightClassId(&inside);
    // GetLightClassId hands out a pointer to the class's own GUID, while GetFixtureId writes a
    // copy into the caller's struct.
    EXPECT_EQ(inside, &fixtureClass->mClassId.GetGuid());
    _GUID id{};
    face->GetFixtureId(&id);
    EXPECT_EQ(sys::ClassId(id), sys::ClassId(kClassId));
    unsigned int gel = 0;
    face->GetGelSize(&gel);
    EXPECT_EQ(gel, 0x00060004u);
    EXPECT_EQ(face->GetPowerInWatts(), 300u);

    lxe::FixtureClassInfo info;
    EXPECT_EQ(face->GetInfo(&info), S_OK);
    // GetInfo reports angles and weight as floats; the second tilt/pan angle and the weight keep
    // their defaults of 360 and 1000.
    EXPECT_EQ(info.mTiltPanAngle1, 540.0f);
    EXPECT_EQ(info.mTiltPanAngle2, 360.0f);
    EXPECT_EQ(info.mWeight, 1000.0f);
    EXPECT_EQ(info.mPower, 300u);
    EXPECT_EQ(info.mCompartments, 2u);
    EXPECT_EQ(info.mSwitch2, 1);
    EXPECT_EQ(info.mIntelligent, 0);

    face->SetHomePanTilt(10, 20);
    unsigned int pan = 0, tilt = 0;
    // As with the defaults, the tilt (20) is returned and the pan (10) is written out.
    EXPECT_EQ(face->GetHomePanTilt(&pan, &tilt), 20u);
    EXPECT_EQ(pan, 10u);
    lxe::AddressType address = lxe::kAddressPerFixture;
    // The out value is preset to a different value so that a correct result must come from the
    // class.
    EXPECT_EQ(face->GetDMXAddressType(&address), lxe::kAddressPerCell);
    EXPECT_EQ(address, lxe::kAddressPerCell);
    lxe::FixtureBeamType beam = lxe::kBeamType2;
    EXPECT_EQ(face->GetBeamType(&beam), lxe::kBeamType1);

    face->SetImageFileName(CAF::String("a.png").GetADIStringINoAddRef());
    EXPECT_EQ(Text([&] {
                  ICAFString* s = nullptr;
                  face->GetFixtureImageName(&s);
                  return s;
              }()),
              CAF::String("a.png"));
    IDrawing* drawing = reinterpret_cast<IDrawing*>(1);
    // A class with no drawing still answers S_OK, with nullptr.
    EXPECT_EQ(face->GetDrawing(&drawing), S_OK);
    EXPECT_EQ(drawing, nullptr);
}

TEST(FixtureClassTest, ModesCellsAndAttributes)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    IFixtureClass* face = fixtureClass.Get();
    unsigned int count = 0;
    // The class from ClassJson has one cell and two attributes in mode 0.
    EXPECT_EQ(face->GetNumOfCells(0, &count), 1u);
    EXPECT_EQ(face->GetNumAttributes(0, &count), 2u);
    EXPECT_EQ(face->GetNumAttributes(0, 5, &count), 2u);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(face->GetNumAttributesOnCell(0, 0, &count), 2u);

    AttributeDefnStruct defn;
    defn.mDmxHi = 77;
    // An attribute the cell lacks gives false and resets the whole struct, clearing the preset
    // mDmxHi of 77.
    EXPECT_FALSE(face->GetAttributeInfo(0, 0, kPan, &defn));
    EXPECT_EQ(defn, AttributeDefnStruct());
    EXPECT_TRUE(face->GetAttributeInfo(0, 0, kIntensity, &defn));
    EXPECT_EQ(defn.mNumChannels, 1);

    IFixture* fixture = reinterpret_cast<IFixture*>(1);
    // CreateFixture gives S_FALSE and writes nullptr for this class.
    EXPECT_EQ(face->CreateFixture(1, &fixture), S_FALSE);
    EXPECT_EQ(fixture, nullptr);
}

TEST(FixtureClassDeathTest, ModeNumbersOutOfRangeStopTheProgram)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    unsigned int count = 0;
    // A mode or cell index past the end fails an assertion whose message contains "i < mCount" and
    // stops the program.
    EXPECT_DEATH(fixtureClass->GetNumOfCells(1, &count), "i < mCount");
    EXPECT_DEATH(fixtureClass->GetNumAttributesOnCell(0, 1, &count), "i < mCount");
}

TEST(FixtureClassTest, ClassFromAttributeEntries)
{
    struct Case {
        const char* name;
        lxe::AttributeEntryArray entries;
        lxe::LightType light;
    };
    // One entry gives the default light type and two give the multi-attribute type; in both cases
    // the entries go into a single mode with one cell.
    const Case kCases[] = {
        {"one entry", {lxe::FixtureAttribute(kIntensity, 0)}, lxe::kLightTypeDefault},
        {"two entries",
         {lxe::FixtureAttribute(kIntensity, 0), lxe::FixtureAttribute(kPan, 1)},
         lxe::kLightTypeMultiAttribute},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        lxe::AttributeEntryArray entries = c.entries;
        const auto fixtureClass = Adopt(new FixtureClass(CAF::String("Par"), CAF::String("Acme"), entries));
        EXPECT_EQ(fixtureClass->mLightType, c.light);
        EXPECT_EQ(fixtureClass->mCompartments, 1u);
        EXPECT_EQ(Utf8(fixtureClass->mName), "Par");
        ASSERT_EQ(fixtureClass->mDefn.GetModeCount(), 1u);
        EXPECT_EQ(fixtureClass->mDefn.GetMode(0)->GetCellCount(), 1u);
        EXPECT_EQ(fixtureClass->mDefn.GetAttributes(0, 0)->GetCount(), entries.size());
    }
}

TEST(FixtureClassTest, StoredFormOfUnknownFormatIsRefused)
{
    const unsigned int before = FixtureClass::GetLiveClassCount();
    // Format 7 is unknown, so the constructor throws an int.
    EXPECT_THROW(FixtureClass(lxe::FixtureFormat(7), CAF::String(ClassJson()), 0), int);
    // The class that failed left the list of live classes.
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), before);
    // The third argument becomes the modification version, and the class id comes from the JSON
    // text.
    const auto fromJson = Adopt(new FixtureClass(lxe::kFixtureFormatJson, CAF::String(ClassJson()), 12));
    EXPECT_EQ(fromJson->mModificationVersion, 12u);
    EXPECT_EQ(fromJson->mClassId, sys::ClassId(kClassId));
}

TEST(FixtureClassLoaderTest, CreatorsAskedInOrder)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    // No creator is registered yet, so the lookup finds nothing.
    EXPECT_FALSE(lxe::FixtureClassLoader::GetClass(sys::ClassId(kClassId)).IsValid());
    lxe::SimpleFixtureClassCreator empty;
    lxe::SimpleFixtureClassCreator holding;
    holding.Add(fixtureClass.Get());
    lxe::FixtureClassLoader::AddCreator(&empty);
    lxe::FixtureClassLoader::AddCreator(&holding);
    // Creators are asked in the order they were added; the empty creator has no answer, so the
    // holding one supplies the class.
    EXPECT_EQ(lxe::FixtureClassLoader::GetClass(sys::ClassId(kClassId)).Get(),
              static_cast<IFixtureClass*>(fixtureClass.Get()));
    EXPECT_FALSE(lxe::FixtureClassLoader::GetClass(sys::ClassId(kOldClassId)).IsValid());
    lxe::FixtureClassLoader::RemoveCreator(&holding);
    lxe::FixtureClassLoader::RemoveCreator(&empty);
    // Once both creators are removed, lookups find nothing again, so the test leaves the loader as
    // it found it.
    EXPECT_FALSE(lxe::FixtureClassLoader::GetClass(sys::ClassId(kClassId)).IsValid());
}

// Once the class object is registered, a stream holding a fixture class as an
// object reads back its reduced record.
TEST(FixtureClassObjectTest, StreamedClassesReadBack)
{
    EXPECT_EQ(lxe::RegisterFixtureClassObject(), S_OK);
    // Registering a second time is refused with E_FAIL.
    EXPECT_EQ(lxe::RegisterFixtureClassObject(), E_FAIL);

    const auto fixtureClass = FromJsonText(ClassJson());
    fixtureClass->mModificationVersion = 4;
    unsigned int classId = 0;
    fixtureClass->GetObjId(&classId);
    EXPECT_EQ(classId, FixtureClass::TypeId::GetId());
    // WriteObject stores the reduced record, so the user name and history are dropped while the
    // modification version 4 and the definition survive the round trip.
    std::string bytes = persisttest::WriteStream(
        [&](CAFCore::BinOutStreamImpl& out) { EXPECT_EQ(out.WriteObject(fixtureClass.Get()), S_OK); });
    CAF::InStream in(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    COMPtr<IFixtureClass> back;
    EXPECT_EQ(in->ReadObjectAndQuery(IID_IFixtureClass, back.ReceiveVoid()), S_OK);
    ASSERT_TRUE(back.IsValid());
    auto* read = static_cast<FixtureClass*>(back.Get());
    EXPECT_EQ(read->mClassId, sys::ClassId(kClassId));
    EXPECT_EQ(read->mModificationVersion, 4u);
    EXPECT_EQ(read->mUserName, "");
    EXPECT_TRUE(read->mIdHistory.empty());
    EXPECT_TRUE(read->mDefn == fixtureClass->mDefn);
}

} // namespace
