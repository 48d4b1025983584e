#pragma once

// Adjuster classes: named makers of adjusters with a class id, kept by the
// adjuster factory. AdjusterClass<T> makes adjusters of type T with their own
// reference count.

#include "Adjusters/Adjuster.h"
#include "CAF/Client/Actions/CountedObject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/String/CAFString.h"

#include <cstdint>

inline constexpr _GUID IID_IAdjusterClass = {
    0x22E3F32F, 0x6F3B, 0x404E, {0x87, 0xF4, 0x6D, 0x16, 0x56, 0x12, 0xEA, 0xF0}};

struct IAdjusterClass : IUnknown {
    static const IID& GetIID() { return IID_IAdjusterClass; }

    // Bit 0 is read only by the index-backed class: a list of the adjuster's own.
    using AdjusterClassFlags = unsigned int;
    static constexpr AdjusterClassFlags kOwnList = 1u;

    virtual HRESULT GetName(ICAFString** out) = 0;
    virtual HRESULT GetId(unsigned int* out) = 0;
    // A new adjuster with one reference.
    virtual HRESULT CreateAdjuster(AdjusterClassFlags flags, unsigned int id, unsigned int msgId,
                                   IAdjuster** out) = 0;

protected:
    ~IAdjusterClass() = default;
};

class AdjusterClassBase : public CAF::CountedObject<IAdjusterClass> {
public:
    AdjusterClassBase(char const* name, CAFId id);
    HRESULT GetName(ICAFString** out) override;
    HRESULT GetId(unsigned int* out) override;

private:
    CAF::String mName;
    std::uint32_t mId;
};

// How a class makes its T; the boolean kind starts at 0 with limits 0 and 1.
template <class T>
T* NewAdjuster(unsigned int id, unsigned int msgId)
{
    return new T(Adjuster::kLifeTimeOwn, id, msgId);
}

template <class T>
class AdjusterClass : public AdjusterClassBase {
public:
    using AdjusterClassBase::AdjusterClassBase;

    // The flags are not used.
    HRESULT CreateAdjuster(AdjusterClassFlags, unsigned int id, unsigned int msgId, IAdjuster** out) override
    {
        T* adj = NewAdjuster<T>(id, msgId);
        adj->AddRef();
        *out = adj;
        return S_OK;
    }
};
