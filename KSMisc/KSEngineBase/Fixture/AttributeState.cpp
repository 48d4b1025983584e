/*
 * Converts a macro step between its JSON form, where the level is a percentage, and a versioned
 * binary record of three 32-bit words: version, attribute type and raw level. JSON keys are read
 * in order, and the percentage is limited to 0..100 before it is scaled to the full 32-bit range.
 */
#include "KSEngineBase/Fixture/AttributeState.h"

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"

namespace lxe {
namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr double kFullLevel = 4294967295.0;
constexpr double kFullPercent = 100.0;

constexpr char kTypeNameKey[] = "TypeName";
constexpr char kValueKey[] = "Value";

} // namespace

AttributeState::AttributeState(jsonxx::Object const& json) : mType(0), mLevel(0)
{
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* name = members.Next(kTypeNameKey);
    const jsonxx::Value* value = members.Next(kValueKey);
    // The name's bytes are taken one character per byte, as the names are written.
    mType = AttributeType::FromString(CAF::String(Required<jsonxx::String>(name).c_str()));
    mLevel = LevelFromPercent(Required<jsonxx::Number>(value));
}

void AttributeState::ToJson(jsonxx::Object& json) const
{
    json.import(kTypeNameKey, ToUtf8(mType.ToString()));
    json.import(kValueKey, PercentFromLevel(mLevel));
}

void AttributeState::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, mType);
    record::WriteU32(out, mLevel);
}

void AttributeState::Read(CAF::InStream& in)
{
    // Any version but 1 is refused before a field is read, so the type and level keep their old
    // values.
    if (record::ReadU32(in) != kRecordVersion)
        record::RefuseRecord();
    mType = record::ReadU32(in);
    mLevel = record::ReadU32(in);
}

AttributeValue AttributeState::LevelFromPercent(jsonxx::Number percent)
{
    // A percentage below 0 gives level 0 and one above 100 gives full; for example 50 scales to
    // 2147483647.5, which the cast below truncates to 2147483647.
    jsonxx::Number clamped = jsonxx::cjj::Finite(percent);
    if (clamped < 0)
        clamped = 0;
    if (clamped > kFullPercent)
        clamped = kFullPercent;
    const double level = static_cast<double>(clamped) * kFullLevel / kFullPercent;
    // The cast truncates toward zero, so only exactly 100 reaches the full level.
    return static_cast<AttributeValue>(static_cast<std::uint64_t>(level));
}

double AttributeState::PercentFromLevel(AttributeValue level)
{
    // Always 0..100 for any level; 2147483647 gives just under 50, so a level does not always come
    // back through JSON as the same number.
    return level * kFullPercent / kFullLevel;
}

} // namespace lxe
