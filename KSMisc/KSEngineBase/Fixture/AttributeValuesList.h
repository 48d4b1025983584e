#pragma once

// A named, ordered list of value ranges: a wheel when the definition holds it
// and attributes refer to it by name, an attribute's own list otherwise. The
// ranges live in a shared body, AttributeValuesRep; a list handle copies the
// body only before it changes it (copy-on-write), so copies are cheap.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/AttrValueRange.h"
#include "json++/jsonxx.h"
#include "util/IndirectArray.h"
#include "util/RefCount.h"

namespace lxe {

class AttributeValuesRep : public utl::RefCount {
public:
    AttributeValuesRep();
    explicit AttributeValuesRep(CAF::String const& name);
    // The same name and a copy of every range; reference count 0.
    AttributeValuesRep(AttributeValuesRep const& other);
    // Throws jsonxx::cjj::XJson for a missing or mistyped key.
    explicit AttributeValuesRep(jsonxx::Object const& json);
    AttributeValuesRep& operator=(AttributeValuesRep const&) = delete;
    ~AttributeValuesRep() override = default;

    // Appends the ranges read to those held; throws CAF::XCAF for a bad version.
    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    void ToJson(jsonxx::Object& json) const;

    // The first range made for the command, copied into found.
    bool FindByCefCommand(ChannelFunctionCommandType command, AttrValueRange& found) const;
    // The middle of the first range whose colour is nearest to the given one.
    unsigned short GetValueForColour(utl::Colour const& colour) const;
    bool operator==(AttributeValuesRep const& other) const;

    CAF::String const& GetName() const { return mName; }
    void SetName(CAF::String const& name) { mName = name; }
    unsigned int GetCount() const { return mRanges.Count(); }
    AttrValueRange const& GetAt(unsigned int index) const { return *mRanges[index]; }
    void Add(AttrValueRange const& range) { mRanges.Add(new AttrValueRange(range)); }

private:
    CAF::String mName;
    utl::IndirectArray<AttrValueRange, utl::OwnsLifetimeManager<AttrValueRange>> mRanges;
};

class AttributeValuesList {
public:
    // A new empty, unnamed body of its own.
    AttributeValuesList();
    // Takes the body a reader made.
    explicit AttributeValuesList(AttributeValuesRep* body);

    void SetName(CAF::String const& name);
    void Add(AttrValueRange const& range);

    CAF::String GetName() const;
    unsigned int GetCount() const;
    // The index must be below the count.
    AttrValueRange const& GetAt(unsigned int index) const;

    // True for one shared body; otherwise the bodies' contents decide.
    bool operator==(AttributeValuesList const& other) const;
    bool operator!=(AttributeValuesList const& other) const { return !(*this == other); }
    unsigned short GetValueForColour(utl::Colour const& colour) const;
    // Whether a range has exactly opaque black as its own colour.
    bool HasBlackColour() const;
    bool FindByCefCommand(ChannelFunctionCommandType command, AttrValueRange& found) const;

    bool HasBody() const { return mRep.IsValid(); }
    AttributeValuesRep const* GetRep() const { return mRep.Get(); }
    bool SharesBodyWith(AttributeValuesList const& other) const { return mRep.Get() == other.mRep.Get(); }

private:
    utl::RefCountPtr<AttributeValuesRep> mRep;
};

} // namespace lxe
