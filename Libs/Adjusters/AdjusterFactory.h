#pragma once

// AdjusterFactory: makes adjusters by class name from a short text such as
// "IADJ(1, 10)" (the class name, then the arguments the adjuster reads with
// InitParams), or by class id. It holds one reference on each registered class
// in each of its two maps. The IUnknown operations are a concrete subclass's.

#include "Adjusters/AdjusterClass.h"
#include "CAF/String/CAFString.h"

#include <cstdint>
#include <map>

inline constexpr _GUID IID_IAdjusterFactory = {
    0x8A2BBB61, 0xE3C4, 0x494F, {0x88, 0x90, 0x98, 0x46, 0x39, 0x6B, 0xD2, 0x16}};

struct IAdjusterFactory : IUnknown {
    static const IID& GetIID() { return IID_IAdjusterFactory; }

    using AdjusterClassFlags = IAdjusterClass::AdjusterClassFlags;

    // The id serves as adjuster id and event id. 0 with *out set, 1 without,
    // E_FAIL for a class name that is not registered.
    virtual HRESULT CreateAdjuster(ICAFString* adjText, AdjusterClassFlags flags, unsigned int id,
                                   IAdjuster** out) = 0;
    virtual HRESULT CreateAdjuster(unsigned int classId, AdjusterClassFlags flags, unsigned int id,
                                   unsigned int msgId, IAdjuster** out) = 0;
    virtual HRESULT RegisterFactoryClass(IAdjusterClass* cls) = 0;

protected:
    ~IAdjusterFactory() = default;
};

// The class ids of the built-in classes.
enum AdjusterClassId : std::uint32_t {
    kDoubleAdjusterClass = 0x80140000u,
    kIntAdjusterClass = 0x80140001u,
    kBoolAdjusterClass = 0x80140002u,
    kStringAdjusterClass = 0x80140003u,
    kNIntAdjusterClass = 0x80140005u,
};

// Splits "NAME(args)" into the name before the first "(" and the text up to the
// first ")" after it, untrimmed; without "(" the whole text is the name.
void SplitAdjArg(CAF::String const& adjText, CAF::String& name, CAF::String& args);

class AdjusterFactory : public IAdjusterFactory {
public:
    // Registers "SADJ", "IADJ", "DADJ", "BADJ" and "NIADJ".
    AdjusterFactory();
    AdjusterFactory(const AdjusterFactory&) = delete;
    AdjusterFactory& operator=(const AdjusterFactory&) = delete;
    virtual ~AdjusterFactory();

    HRESULT CreateAdjuster(ICAFString* adjText, AdjusterClassFlags flags, unsigned int id,
                           IAdjuster** out) override;
    HRESULT CreateAdjuster(unsigned int classId, AdjusterClassFlags flags, unsigned int id,
                           unsigned int msgId, IAdjuster** out) override;
    // A name registered twice breaks an invariant; a class id registered again
    // replaces the earlier class.
    HRESULT RegisterFactoryClass(IAdjusterClass* cls) override;

private:
    std::map<CAF::String, IAdjusterClass*> mFactoryMap;
    std::map<std::uint32_t, IAdjusterClass*> mClassIdMap;
};
