#pragma once

// lxe::FixtureAttribute: one controllable attribute of a cell: its type, the
// channel or channels it takes within the mode (one for 8-bit control, coarse
// and fine for 16-bit), its DMX range, a name, and its values: its own list or,
// when the reference is in force, the definition's list of that name. The
// attribute set that owns it resolves such references through its definition.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeType.h"
#include "KSEngineBase/Fixture/AttributeValuesList.h"
#include "json++/jsonxx.h"

#include <cstdint>

// An attribute's channels and range, passed by value. Channels are 0-based
// offsets within the mode; the coarse channel means something only for 16-bit.
struct AttributeDefnStruct {
    std::uint8_t mNumChannels = 0; // 0 none yet, 1 8-bit, 2 16-bit
    std::uint16_t mFineOrSingleChannel = 0;
    std::uint16_t mCourseChannel = 0;
    std::uint16_t mDmxLo = 0;
    std::uint16_t mDmxHi = 0;

    bool operator==(AttributeDefnStruct const& other) const;
    bool operator!=(AttributeDefnStruct const& other) const { return !(*this == other); }
};

namespace lxe {

class FixtureAttributes;

// The channels an attribute takes: coarse then fine for a 16-bit attribute, the
// single channel for an 8-bit one, none for any other channel count.
struct UsedChannels {
    unsigned int count = 0;
    std::uint16_t channels[2] = {0, 0};

    std::uint16_t const* begin() const { return channels; }
    std::uint16_t const* end() const { return channels + count; }
};

class FixtureAttribute {
public:
    // Free-standing attributes (no owner).
    FixtureAttribute();
    explicit FixtureAttribute(AttributeType type);
    FixtureAttribute(AttributeType type, int channel);
    FixtureAttribute(AttributeType type, unsigned short coarse, unsigned short fine, CAF::String const& name);
    // With two channels coarse and fine are as given; otherwise coarse is the
    // single channel. A non-empty values reference is put in force.
    FixtureAttribute(AttributeType type, unsigned int numChannels, unsigned short coarse, unsigned short fine,
                     CAF::String const& name, unsigned short dmxLo, unsigned short dmxHi,
                     CAF::String const& valuesRef);

    // Attributes of a set; the owner must not be null.
    FixtureAttribute(FixtureAttributes* owner, AttributeType type);
    FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned short channel,
                     CAF::String const& name);
    FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned short coarse, unsigned short fine,
                     CAF::String const& name);
    // numChannels must be 1 (first is the channel) or 2 (first coarse, second fine).
    FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned int numChannels,
                     unsigned short first, unsigned short second);
    // Throws CAF::XCAF for an unreadable record.
    FixtureAttribute(FixtureAttributes* owner, CAF::InStream& in);
    // Throws jsonxx::cjj::XJson for a missing or mistyped required key.
    FixtureAttribute(FixtureAttributes* owner, jsonxx::Object const& json);

    // The copy has no owner and no extra text; it shares the own list's body.
    FixtureAttribute(FixtureAttribute const& other);
    FixtureAttribute& operator=(FixtureAttribute const& other);

    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    void ToJson(jsonxx::Object& json) const;

    // The own list shares the given body; the reference is not touched.
    void SetValues(AttributeValuesList const& values);
    void SetValuesRef(CAF::String const& name);
    CAF::String GetValuesRef() const { return mValuesRef; }
    bool UsesValuesRef() const { return mUsesValuesRef; }
    // The definition's list the reference names, else the own list.
    AttributeValuesList const* GetAttributeValues() const;
    AttributeValuesList const& GetOwnValues() const { return mValues; }
    AttributeDefnStruct GetAttrDefn() const { return mDefn; }
    bool operator==(FixtureAttribute const& other) const;
    bool operator!=(FixtureAttribute const& other) const { return !(*this == other); }

    AttributeType GetType() const { return mType; }
    CAF::String const& GetName() const { return mName; }
    CAF::String const& GetExtraText() const { return mExtraText; }
    unsigned int GetNumChannels() const { return mDefn.mNumChannels; }
    // The coarse channel of a 16-bit attribute, else the single channel.
    unsigned short GetCourseChan() const;
    unsigned short GetFineChan() const { return mDefn.mFineOrSingleChannel; }
    UsedChannels GetUsedChannels() const;
    unsigned short GetDmxLo() const { return mDefn.mDmxLo; }
    unsigned short GetDmxHi() const { return mDefn.mDmxHi; }
    FixtureAttributes* GetOwner() const { return mOwner; }

private:
    friend class FixtureAttributes;

    FixtureAttribute(FixtureAttributes* owner, AttributeType type, AttributeDefnStruct const& defn,
                     CAF::String const& name);
    void SetOwner(FixtureAttributes* owner) { mOwner = owner; }
    void ReadValues(jsonxx::Object const& values);
    void SetExtraText(CAF::String const& text) { mExtraText = text; }

    FixtureAttributes* mOwner = nullptr;
    AttributeType mType;
    AttributeDefnStruct mDefn;
    CAF::String mName;
    CAF::String mExtraText;
    AttributeValuesList mValues;
    CAF::String mValuesRef;
    bool mUsesValuesRef = false;
};

} // namespace lxe
