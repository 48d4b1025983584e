/*
 * Exercises class objects and their registration with the object factory. A class built from a
 * type's traits reports the type's static id and its RTTI name. It creates objects only when no
 * outer object is passed, and it answers exactly its class interfaces. A destroyed class object
 * must not be found by a later RegisterAll. An accessor that found nothing keeps asking until the
 * class is registered. A category query gathers the registered classes of that category, and it
 * stops on an assertion when the array asks for an interface the classes lack.
 */
#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr _GUID kPlainCategory = {0x5A5A0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr _GUID IID_IPlain = {0x5A5A0002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IPlain : IUnknown {
    static const IID& GetIID() { return IID_IPlain; }
};

// Counts live Plain objects, so each case can see that creation left exactly one and that Release
// destroyed it.
int gPlainsAlive = 0;

// A plain framework object answering IPlain.
class Plain final : public ks::test::HeapObject<IPlain> {
public:
    using TypeId = StaticTypeIdClass<0x00770001u>;

    Plain() { ++gPlainsAlive; }
    ~Plain() override { --gPlainsAlive; }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        // Only IID_IPlain is listed here, yet the cases below expect IUnknown to be answered as
        // well.
        return CAF::AnswerQuery<IPlain>(this, iid, out, {&IID_IPlain});
    }
};

std::string NameOf(const ICAFClassObject* classObject)
{
    ICAFString* name = nullptr;
    classObject->GetObjectName(&name);
    return CAF::AdoptString(name).c_str();
}

TEST(ClassObjectTest, APlainClassCreatesItsObjectsOnlyStandingAlone)
{
    COMPtr<IGenericClassObject> classObject(new CAFClassFromTRAITS<TRAITSFromClass<Plain>>());
    std::uint32_t id = 0;
    classObject->GetTypeId(&id);
    EXPECT_EQ(id, 0x00770001u);
    EXPECT_EQ(NameOf(classObject.Get()), typeid(Plain).name());

    struct Case {
        const char* name;
        bool outer;
        const _GUID* iid;
        HRESULT want;
    };
    const Case kCases[] = {
        {"standing alone, its interface", false, &IID_IPlain, S_OK},
        {"standing alone, IUnknown", false, &IID_IUnknown, S_OK},
        {"an interface it lacks", false, &IID_IObjectFactory, E_NOINTERFACE},
        {"inside an outer object", true, &IID_IPlain, E_FAIL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // out is preset to a non-null value, so the check below shows that a failed CreateObject
        // writes null instead of leaving the old value.
        IUnknown* out = reinterpret_cast<IUnknown*>(&id);
        // Passing the class object itself as the outer object stands for creation inside another
        // object, which this class refuses with E_FAIL and without creating a Plain.
        EXPECT_EQ(classObject->CreateObject(c.outer ? classObject.Get() : nullptr, *c.iid, &out), c.want);
        EXPECT_EQ(out != nullptr, c.want == S_OK);
        EXPECT_EQ(gPlainsAlive, c.want == S_OK ? 1 : 0);
        if (out)
            out->Release();
        // After Release no Plain may remain, whatever the case created.
        EXPECT_EQ(gPlainsAlive, 0);
    }
}

TEST(ClassObjectTest, AClassObjectAnswersItsClassInterfaces)
{
    COMPtr<IGenericClassObject> classObject(new CAFClass<Plain>());
    struct Case {
        const _GUID* iid;
        HRESULT want;
    };
    for (const Case& c : {Case{&IID_IUnknown, S_OK},
                          Case{&IID_ICAFClassObject, S_OK},
                          Case{&IID_IGenericClassObject, S_OK},
                          Case{&IID_IPersistClassObject, E_NOINTERFACE}}) {
        void* out = nullptr;
        EXPECT_EQ(classObject->QueryInterface(*c.iid, &out), c.want);
        // On success the answer is the class object itself, and the reference it added is given
        // back on the next line.
        EXPECT_EQ(out == classObject.Get(), c.want == S_OK);
        if (out)
            classObject->Release();
    }
    // A null out pointer is refused with E_POINTER rather than written through.
    EXPECT_EQ(classObject->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // category is preset to a real GUID, so the check shows that GetCategory writes null for a
    // class made without one.
    const _GUID* category = &kPlainCategory;
    classObject->GetCategory(&category);
    EXPECT_EQ(category, nullptr);
}

// A class object that goes must leave the static list, or the next start would register a dangling one.
TEST(ClassObjectTest, ADestroyedClassObjectLeavesTheStaticList)
{
    {
        // The class object is destroyed when this block ends, before RegisterAll runs.
        COMPtr<IGenericClassObject> gone(new CAFClass<Plain>(0x00770002u, CAF::String("gone")));
    }
    CAFClassObject::RegisterAll();
    COMPtr<IUnknown> found;
    // E_FAIL shows the destroyed class was not registered under its id.
    EXPECT_EQ(ObjectFactoryAccessor::Get()->GetClassObject(0x00770002u, IID_IUnknown, found.Receive()),
              E_FAIL);
}

TEST(ClassObjectTest, TheFactoryAccessorAsksAgainUntilTheClassIsRegistered)
{
    using Accessor = ObjectFactoryClassObjectAccessor<IGenericClassObject, StaticTypeIdClass<0x00770003u>>;
    // Nothing is registered under this id yet, so the accessor returns null.
    EXPECT_EQ(Accessor::Get(), nullptr);
    auto* classObject = new CAFClass<Plain>(0x00770003u, CAF::String("late"));
    ASSERT_EQ(ObjectFactoryAccessor::Get()->RegisterClassObject(classObject), S_OK);
    EXPECT_EQ(Accessor::Get(), classObject);
    // The second call shows that the found object is returned again, and the earlier null answer
    // is not kept.
    EXPECT_EQ(Accessor::Get(), classObject);
}

TEST(ClassObjectTest, GetClassObjectsCollectsACategory)
{
    class Categorised : public CAFClass<Plain> {
    public:
        explicit Categorised(std::uint32_t id) : CAFClass<Plain>(id, CAF::String("c"), &kPlainCategory) {}
    };
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    factory->RegisterClassObject(new Categorised(0x00770012u));
    // The classes are registered with the higher id first, yet the lower id 0x00770011 is expected
    // at index 0.
    factory->RegisterClassObject(new Categorised(0x00770011u));
    utl::InterfaceArray<IGenericClassObject> classes;
    ObjectFactory::GetClassObjects(&kPlainCategory, classes);
    ASSERT_EQ(classes.GetCount(), 2u);
    std::uint32_t id = 0;
    classes[0]->GetTypeId(&id);
    EXPECT_EQ(id, 0x00770011u);
    utl::InterfaceArray<IPersistClassObject> unfit;
    // Class objects answer no IPersistClassObject, so collecting them into such an array trips the
    // object.IsValid() assertion.
    EXPECT_DEATH(ObjectFactory::GetClassObjects(&kPlainCategory, unfit), "object.IsValid\\(\\)");
}

} // namespace
