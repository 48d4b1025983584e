/*
 * Builds adjusters from registered class objects, found either by a text spec whose leading name
 * selects the class or by a numeric class id. The constructor registers the built-in classes
 * through RegisterFactoryClass, which files each class under its name and under its id. Creating
 * by text first splits the spec with SplitAdjArg, asks the named class for an adjuster, then hands
 * any argument text to that adjuster's InitParams. The destructor releases one reference per map
 * entry, matching the two AddRef calls made at registration.
 */
#include "Adjusters/AdjusterFactory.h"

#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/StringAdjuster.h"
#include "Base/Assert.h"
#include "util/COMPtr.h"

// Bool gets its own specialization so that it is built with kLifeTimeOwn and a fixed trailing
// false; other types go through the general template.
template <>
ADJ::Bool* NewAdjuster<ADJ::Bool>(unsigned int id, unsigned int msgId)
{
    return new ADJ::Bool(Adjuster::kLifeTimeOwn, id, msgId, false);
}

// ---- class objects

AdjusterClassBase::AdjusterClassBase(char const* name, CAFId id) : mName(name), mId(id)
{
}

// The string is handed out for the caller to release, as RegisterFactoryClass does through
// MakeValidStringRepAndRelease.
HRESULT AdjusterClassBase::GetName(ICAFString** out)
{
    mName.GetADIStringI(out);
    return S_OK;
}

HRESULT AdjusterClassBase::GetId(unsigned int* out)
{
    *out = mId;
    return S_OK;
}

// ---- the adjuster text

void SplitAdjArg(CAF::String const& adjText, CAF::String& name, CAF::String& args)
{
    // A negative result means there is no "("; then the whole text is the name and the arguments
    // are empty.
    const long open = adjText.find('(');
    if (open < 0) {
        name = adjText;
        args = CAF::String();
        return;
    }
    // The search starts after "(", so a ")" before it is ignored; a missing ")" gives a negative
    // result, which the assertion catches. For "IADJ(1, 10)": open is 4 and close is 10, so name
    // is SubStr(0, 4) = "IADJ" and args is SubStr(5, 5) = "1, 10".
    const long close = adjText.find(')', static_cast<unsigned long>(open) + 1);
    KS_ASSERT(close > open);
    name = adjText.SubStr(0, static_cast<int>(open));
    args = adjText.SubStr(static_cast<int>(open) + 1, static_cast<int>(close - open - 1));
}

// ---- the factory

AdjusterFactory::AdjusterFactory()
{
    RegisterFactoryClass(new AdjusterClass<ADJ::StringAdjuster>("SADJ", kStringAdjusterClass));
    RegisterFactoryClass(new AdjusterClass<ADJ::Int>("IADJ", kIntAdjusterClass));
    RegisterFactoryClass(new AdjusterClass<ADJ::Double>("DADJ", kDoubleAdjusterClass));
    RegisterFactoryClass(new AdjusterClass<ADJ::Bool>("BADJ", kBoolAdjusterClass));
    RegisterFactoryClass(new AdjusterClass<ADJ::NInt>("NIADJ", kNIntAdjusterClass));
}

AdjusterFactory::~AdjusterFactory()
{
    // Each map entry owns one reference; a class that was replaced in the id map had that
    // reference released when it was replaced.
    for (auto& [name, cls] : mFactoryMap)
        cls->Release();
    for (auto& [id, cls] : mClassIdMap)
        cls->Release();
}

HRESULT AdjusterFactory::RegisterFactoryClass(IAdjusterClass* cls)
{
    KS_ASSERT_TEXT(cls != nullptr, "ac");
    COMPtr<IAdjusterClass> held(cls);
    ICAFString* text = nullptr;
    cls->GetName(&text);
    CAF::String name;
    name.MakeValidStringRepAndRelease(text);
    // Names must be unique; the assertion is the only check.
    const auto it = mFactoryMap.find(name);
    KS_ASSERT(it == mFactoryMap.end());
    cls->AddRef();
    mFactoryMap.emplace(name, cls);

    unsigned int id = 0;
    cls->GetId(&id);
    cls->AddRef();
    // operator[] inserts a null slot for a new id, so a non-null slot means a replacement; the
    // earlier class loses its id-map reference but keeps its name-map entry.
    IAdjusterClass*& slot = mClassIdMap[id];
    if (slot != nullptr)
        slot->Release();
    slot = cls;
    return S_OK;
}

HRESULT AdjusterFactory::CreateAdjuster(ICAFString* specText, AdjusterClassFlags flags, unsigned int id,
                                        IAdjuster** out)
{
    CAF::String name;
    CAF::String args;
    SplitAdjArg(CAF::String(specText), name, args);
    const auto it = mFactoryMap.find(name);
    if (it == mFactoryMap.end())
        return E_FAIL;
    COMPtr<IAdjusterClass> cls(it->second);
    *out = nullptr;
    // The single id serves as both the adjuster id and the message id.
    cls->CreateAdjuster(flags, id, id, out);
    // Arguments go to InitParams only when non-empty, so "IADJ" and "IADJ()" both create without
    // calling it.
    if (*out != nullptr && args.Len() != 0)
        (*out)->InitParams(args.GetADIStringINoAddRef());
    // S_FALSE means the class was found but produced no adjuster.
    return *out != nullptr ? S_OK : S_FALSE;
}

HRESULT AdjusterFactory::CreateAdjuster(unsigned int classId, AdjusterClassFlags flags, unsigned int id,
                                        unsigned int msgId, IAdjuster** out)
{
    const auto it = mClassIdMap.find(classId);
    if (it == mClassIdMap.end())
        return E_FAIL;
    COMPtr<IAdjusterClass> cls(it->second);
    *out = nullptr;
    // Unlike creation by text, there are no arguments, and the message id is passed separately.
    cls->CreateAdjuster(flags, id, msgId, out);
    return *out != nullptr ? S_OK : S_FALSE;
}
