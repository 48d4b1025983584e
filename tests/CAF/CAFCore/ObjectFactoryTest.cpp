/*
 * Tests the object factory, a registry of class objects keyed by class id. The first registration
 * of an id wins, and later ones are refused and released. Classes registered between
 * BeginRegistration and EndRegistration are tagged with that extension's index, and classes
 * outside any such pair get index 0. Enumerating by category GUID lists classes in class-id order
 * through an enumerator that holds its own references. Creation calls are forwarded to the
 * registered class object. TestClassObject reports its destruction through an optional counter,
 * and TagOf reads back the tag of the class registered under an id.
 */
#include "CAF/CAFCore/CafCoreObjectFactory.h"

#include "TestClassObject.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cafcoretest::TagOf;
using cafcoretest::TestClassObject;

// Category GUIDs serve only as keys; the tests show they are compared by value, not by address.
constexpr _GUID kFixtures = {0x898A2933, 0x1CBB, 0x4D08, {0xA1, 0x85, 0x28, 0x7C, 0xB5, 0x7A, 0xD8, 0x47}};
constexpr _GUID kViews = {0x0BADCAFE, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

COMPtr<IObjectFactory> NewFactory()
{
    // The new factory is held in a COMPtr so each test drops it when it ends.
    return COMPtr<IObjectFactory>(CAFCore::ObjectFactoryClassObject::CreateObjectFactory());
}

// Fetches one class object at a time until Next stops returning S_OK, records each type id, and
// releases each object Next handed out.
std::vector<std::uint32_t> Enumerate(IObjectFactory* factory, const _GUID* category)
{
    COMPtr<IEnumClassObjects> classes;
    EXPECT_EQ(factory->EnumCategory(category, classes.Receive()), S_OK);
    std::vector<std::uint32_t> ids;
    ICAFClassObject* next = nullptr;
    while (classes->Next(1, &next, nullptr) == S_OK) {
        std::uint32_t id = 0;
        next->GetTypeId(&id);
        ids.push_back(id);
        next->Release();
    }
    return ids;
}

std::string ExtensionName(IObjectFactory* factory, std::uint32_t index)
{
    ICAFString* name = nullptr;
    factory->GetExtensionName(index, &name);
    // AdoptString takes over the returned string, so the helper does not release it separately.
    return CAF::AdoptString(name).c_str();
}

std::uint32_t ExtensionOf(IObjectFactory* factory, std::uint32_t classId)
{
    // 0xEEEE stays in place if the factory does not write a handle.
    std::uint32_t extension = 0xEEEE;
    factory->GetObjectExtensionHandle(classId, &extension);
    return extension;
}

// A duplicate class id is refused with E_FAIL and the first object stays registered. A null
// registration is refused too, and an id nobody registered yields an empty tag.
TEST(ObjectFactoryTest, TheFirstRegistrationOfAClassIdWins)
{
    struct Step {
        std::uint32_t classId;
        const char* tag;
        HRESULT want;
    };
    // The second and fourth steps reuse 0x80000013, which is already taken, so exactly two
    // registrations fail.
    const Step kSteps[] = {
        {0x80000013u, "commands", S_OK},
        {0x80000013u, "second commands", E_FAIL},
        {0x00010000u, "fixtures", S_OK},
        {0x80000013u, "third commands", E_FAIL},
        {0x00010001u, "engine fixtures", S_OK},
    };
    const auto factory = NewFactory();
    int destroyed = 0;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.tag);
        EXPECT_EQ(
            factory->RegisterClassObject(new TestClassObject(step.classId, step.tag, nullptr, &destroyed)),
            step.want);
    }
    // A refused class object built with count 0 goes at once.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(TagOf(factory.Get(), 0x80000013u), "commands");
    EXPECT_EQ(TagOf(factory.Get(), 0x00010000u), "fixtures");
    EXPECT_EQ(TagOf(factory.Get(), 0x00010001u), "engine fixtures");
    EXPECT_EQ(TagOf(factory.Get(), 0x80000014u), "");
    EXPECT_EQ(factory->RegisterClassObject(nullptr), E_FAIL);
}

// Extension 0, "Default", exists from the start. Each BeginRegistration adds the next index:
// "Moving Heads" is 1 and "Lasers" is 2. Classes registered outside a Begin/End pair, before or
// between them, fall back to 0.
TEST(ObjectFactoryTest, ExtensionNamesTagTheClassesRegisteredUnderThem)
{
    const auto factory = NewFactory();
    EXPECT_EQ(ExtensionName(factory.Get(), 0), "Default");
    factory->RegisterClassObject(new TestClassObject(1, "before"));
    factory->BeginRegistration(CAF::String("Moving Heads").GetADIStringINoAddRef());
    factory->RegisterClassObject(new TestClassObject(2, "inside"));
    factory->EndRegistration();
    factory->RegisterClassObject(new TestClassObject(3, "after"));
    factory->BeginRegistration(CAF::String("Lasers").GetADIStringINoAddRef());
    factory->RegisterClassObject(new TestClassObject(4, "second extension"));
    factory->EndRegistration();

    struct Case {
        std::uint32_t classId;
        std::uint32_t extension;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 0}, Case{4, 2}}) {
        SCOPED_TRACE(c.classId);
        EXPECT_EQ(ExtensionOf(factory.Get(), c.classId), c.extension);
    }
    EXPECT_EQ(ExtensionName(factory.Get(), 1), "Moving Heads");
    EXPECT_EQ(ExtensionName(factory.Get(), 2), "Lasers");
    // Flushing keeps the names.
    factory->FlushFactory();
    EXPECT_EQ(ExtensionName(factory.Get(), 2), "Lasers");
}

// Asking for an extension index or class id the factory does not have triggers an assertion whose
// text the regex matches; the parentheses are escaped for it.
TEST(ObjectFactoryDeathTest, UnknownExtensionsAndClassesStop)
{
    const auto factory = NewFactory();
    EXPECT_DEATH(ExtensionName(factory.Get(), 1), "extid < mExtensionNames.Count\\(\\)");
    EXPECT_DEATH(ExtensionOf(factory.Get(), 0x80000013u), "pos != mFactories.end\\(\\)");
}

// Classes registered without a category form their own group under the null GUID. Every list comes
// out sorted by class id whatever the registration order: 0x80000024 was registered first but is
// listed last.
TEST(ObjectFactoryTest, CategoriesListTheirClassesInClassIdOrder)
{
    const auto factory = NewFactory();
    const _GUID fixturesCopy = kFixtures;
    factory->RegisterClassObject(new TestClassObject(0x80000024u, "doc manager"));
    factory->RegisterClassObject(new TestClassObject(0x00030000u, "fixture", &kFixtures));
    factory->RegisterClassObject(new TestClassObject(0x80000013u, "commands"));
    factory->RegisterClassObject(new TestClassObject(0x0002FFFFu, "view", &kViews));
    factory->RegisterClassObject(new TestClassObject(0x00010002u, "cell", &kFixtures));
    factory->RegisterClassObject(new TestClassObject(0x8000001Eu, "executor"));

    struct Case {
        const char* name;
        const _GUID* category;
        std::vector<std::uint32_t> want;
    };
    const Case kCases[] = {
        {"no category", nullptr, {0x80000013u, 0x8000001Eu, 0x80000024u}},
        {"a category", &kFixtures, {0x00010002u, 0x00030000u}},
        {"an equal GUID elsewhere in memory", &fixturesCopy, {0x00010002u, 0x00030000u}},
        {"another category", &kViews, {0x0002FFFFu}},
        {"a category nobody has", &IID_IUnknown, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Enumerate(factory.Get(), c.category), c.want);
        // The count starts at -1 so that a call which never writes it cannot pass.
        std::int64_t count = -1;
        EXPECT_EQ(factory->GetCategoryCount(c.category, &count), S_OK);
        EXPECT_EQ(count, static_cast<std::int64_t>(c.want.size()));
    }
}

// Two null pointers count as equal and null never equals a GUID. Otherwise the GUID values are
// compared, so a copy matches and a different GUID does not.
TEST(ObjectFactoryTest, CategoriesEqual)
{
    const _GUID copy = kFixtures;
    EXPECT_TRUE(CAFCore::ObjectFactoryImpl::CategoriesEqual(nullptr, nullptr));
    EXPECT_FALSE(CAFCore::ObjectFactoryImpl::CategoriesEqual(nullptr, &kFixtures));
    EXPECT_FALSE(CAFCore::ObjectFactoryImpl::CategoriesEqual(&kFixtures, nullptr));
    EXPECT_TRUE(CAFCore::ObjectFactoryImpl::CategoriesEqual(&kFixtures, &copy));
    EXPECT_FALSE(CAFCore::ObjectFactoryImpl::CategoriesEqual(&kFixtures, &kViews));
}

// Registered as 3, 1, 2, the classes enumerate as 1, 2, 3. Skip(1) moves past 1 and the clone is
// taken at that position. Next(3) then yields 2 and 3 with S_FALSE, a further Skip at the end
// gives S_FALSE, and Reset starts again at 1.
TEST(ObjectFactoryTest, TheEnumeratorWalksSkipsResetsAndClones)
{
    const auto factory = NewFactory();
    for (std::uint32_t id : {3u, 1u, 2u})
        factory->RegisterClassObject(new TestClassObject(id, "c"));
    COMPtr<IEnumClassObjects> classes;
    factory->EnumCategory(nullptr, classes.Receive());

    ICAFClassObject* got[3] = {};
    ULONG fetched = 99;
    // A null output array is refused.
    EXPECT_EQ(classes->Next(1, nullptr, nullptr), E_POINTER);
    // Asking for more than one object without a fetched counter is refused.
    EXPECT_EQ(classes->Next(2, got, nullptr), E_POINTER);
    EXPECT_EQ(classes->Skip(1), S_OK);
    COMPtr<IEnumClassObjects> clone;
    EXPECT_EQ(classes->Clone(clone.Receive()), S_OK);
    EXPECT_EQ(classes->Clone(nullptr), E_POINTER);
    // Only ids 2 and 3 remain after the skip, so 2 of the 3 requested arrive and the answer is
    // S_FALSE.
    EXPECT_EQ(classes->Next(3, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    std::uint32_t id = 0;
    got[0]->GetTypeId(&id);
    EXPECT_EQ(id, 2u);
    got[0]->Release();
    got[1]->Release();
    EXPECT_EQ(classes->Skip(1), S_FALSE);
    EXPECT_EQ(classes->Reset(), S_OK);
    EXPECT_EQ(classes->Next(1, got, nullptr), S_OK);
    got[0]->GetTypeId(&id);
    EXPECT_EQ(id, 1u);
    got[0]->Release();
    // The clone kept the position it was made at.
    EXPECT_EQ(clone->Next(1, got, &fetched), S_OK);
    got[0]->GetTypeId(&id);
    EXPECT_EQ(id, 2u);
    got[0]->Release();
}

// FlushFactory empties the factory (TagOf finds nothing), but the enumerator's own reference keeps
// the class object alive until the enumerator is released.
TEST(ObjectFactoryTest, AnEnumeratorKeepsItsClassesAfterAFlush)
{
    const auto factory = NewFactory();
    int destroyed = 0;
    factory->RegisterClassObject(new TestClassObject(5, "kept", nullptr, &destroyed));
    COMPtr<IEnumClassObjects> classes;
    factory->EnumCategory(nullptr, classes.Receive());
    factory->FlushFactory();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(TagOf(factory.Get(), 5), "");
    classes.Release();
    EXPECT_EQ(destroyed, 1);
}

// Unknown class id 8 makes both creation calls fail with E_FAIL. Asking a known class for an
// interface it lacks gives E_NOINTERFACE. In every case the out pointer, primed with a stale
// value, is nulled. Unregistering is not implemented.
TEST(ObjectFactoryTest, CreatingThroughUnknownOrUnfitClassesFails)
{
    const auto factory = NewFactory();
    auto* classObject = new TestClassObject(7, "fixture");
    factory->RegisterClassObject(classObject);
    IUnknown* out = classObject;
    IUnknown* const stale = classObject;

    EXPECT_EQ(factory->CreateObject(nullptr, 8, IID_IUnknown, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    out = stale;
    EXPECT_EQ(factory->CreateStreamedObject(8, nullptr, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    out = stale;
    EXPECT_EQ(factory->GetClassObject(7, IID_IObjectFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->UnRegisterClassObject(classObject), E_NOTIMPL);
    EXPECT_EQ(factory->UnRegisterClassObjectEnum(nullptr), E_NOTIMPL);
}

TEST(ObjectFactoryTest, CreatingGoesToTheRegisteredClassObject)
{
    const auto factory = NewFactory();
    auto* classObject = new TestClassObject(0x00010000u, "fixture");
    factory->RegisterClassObject(classObject);
    COMPtr<IUnknown> created;
    EXPECT_EQ(factory->CreateObject(nullptr, 0x00010000u, IID_IUnknown, created.Receive()), S_OK);
    // Here the test class object hands back itself, seen as IPersistClassObject, so the pointers
    // compare equal.
    EXPECT_EQ(static_cast<void*>(created.Get()),
              static_cast<void*>(static_cast<IPersistClassObject*>(classObject)));

    // The stream pointer is only compared, to check that the factory forwards both it and the
    // class id to the class object unchanged.
    auto* stream = reinterpret_cast<IBinInStream*>(0x1234);
    COMPtr<IUnknown> streamed;
    EXPECT_EQ(factory->CreateStreamedObject(0x00010000u, stream, streamed.Receive()), S_OK);
    EXPECT_EQ(classObject->streamedFrom, stream);
    EXPECT_EQ(classObject->streamedClassId, 0x00010000u);
}

// Registering from an enumeration applies the first-wins rule to each class. Id 2 keeps "already",
// yet the whole call still answers S_OK.
TEST(ObjectFactoryTest, RegisteringAnEnumerationTakesEveryClass)
{
    const auto source = NewFactory();
    source->RegisterClassObject(new TestClassObject(1, "one"));
    source->RegisterClassObject(new TestClassObject(2, "two"));
    const auto target = NewFactory();
    target->RegisterClassObject(new TestClassObject(2, "already"));
    COMPtr<IEnumClassObjects> classes;
    source->EnumCategory(nullptr, classes.Receive());
    EXPECT_EQ(target->RegisterClassObjectEnum(classes), S_OK);
    EXPECT_EQ(TagOf(target.Get(), 1), "one");
    EXPECT_EQ(TagOf(target.Get(), 2), "already");
}

// Flushing releases both class objects, so the destroyed count reaches 2 and enumeration yields
// nothing.
TEST(ObjectFactoryTest, FlushReleasesEveryClassObject)
{
    int destroyed = 0;
    const auto factory = NewFactory();
    factory->RegisterClassObject(new TestClassObject(1, "one", nullptr, &destroyed));
    factory->RegisterClassObject(new TestClassObject(2, "two", nullptr, &destroyed));
    EXPECT_EQ(factory->FlushFactory(), S_OK);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Enumerate(factory.Get(), nullptr), std::vector<std::uint32_t>{});
}

} // namespace
