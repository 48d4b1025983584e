#pragma once

// lxe::AttributeState: one step of a macro, an attribute type and the level to
// which it is driven (0 off, 0xFFFFFFFF full). In JSON the level is a percentage.

#include "KSEngineBase/Client/AttributeType.h"
#include "json++/jsonxx.h"

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace lxe {

class AttributeState {
public:
    AttributeState(AttributeType type, AttributeValue level) : mType(type), mLevel(level) {}
    // Throws jsonxx::cjj::XJson for a missing or mistyped key.
    explicit AttributeState(jsonxx::Object const& json);

    void ToJson(jsonxx::Object& json) const;
    void Write(CAF::OutStream& out) const;
    // Throws CAF::XCAF for a version other than 1.
    void Read(CAF::InStream& in);

    AttributeType GetType() const { return mType; }
    AttributeValue GetLevel() const { return mLevel; }
    bool operator==(AttributeState const& other) const
    {
        return mType == other.mType && mLevel == other.mLevel;
    }

    static AttributeValue LevelFromPercent(jsonxx::Number percent);
    static double PercentFromLevel(AttributeValue level);

private:
    AttributeType mType;
    AttributeValue mLevel;
};

} // namespace lxe
