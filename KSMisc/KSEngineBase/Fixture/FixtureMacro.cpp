/*
 * Reads and writes one macro in two forms. The binary record holds a version, a state count, each
 * state, then the name. The JSON object holds a name and an array of state objects.
 * FixtureMacros::Find looks a macro up by its exact name in the map.
 */
#include "KSEngineBase/Fixture/FixtureMacro.h"

#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"

namespace lxe {
namespace {

// Every record is written with this version, and Read refuses any higher one, so records this code
// writes stay readable by it.
constexpr std::uint32_t kRecordVersion = 2;
// A version 1 record ends after its states, so reading one leaves the current name as it was.
constexpr std::uint32_t kFirstNameVersion = 2;

constexpr char kNameKey[] = "Name";
constexpr char kAttrStatesKey[] = "AttrStates";

} // namespace

FixtureMacro::FixtureMacro(jsonxx::Object const& json)
{
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* stateList = members.Next(kAttrStatesKey);
    const jsonxx::Value* name = members.Next(kNameKey);
    // Both keys must be present with the right JSON types, because Required throws for a missing
    // or mistyped value.
    mName = CAF::String(Required<jsonxx::String>(name));
    const jsonxx::Array& states = Required<jsonxx::Array>(stateList);
    ForEachObject(states, [this](jsonxx::Object const& state) { mStates.emplace_back(state); });
}

void FixtureMacro::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, static_cast<std::uint32_t>(mStates.size()));
    for (AttributeState const& state : mStates)
        state.Write(out);
    record::WriteString(out, mName);
}

void FixtureMacro::Read(CAF::InStream& in)
{
    const std::uint32_t version = record::ReadU32(in);
    if (version > kRecordVersion)
        record::RefuseRecord();
    const std::uint32_t count = record::ReadU32(in);
    // The loop stops once the stream has failed, so a corrupt count of up to 4294967295 does not
    // drive that many reads; states already read stay appended.
    for (std::uint32_t i = 0; i < count && !record::Failed(in); ++i) {
        AttributeState state(0, 0);
        state.Read(in);
        mStates.push_back(state);
    }
    if (version >= kFirstNameVersion)
        mName = record::ReadString(in);
}

void FixtureMacro::ToJson(jsonxx::Object& json) const
{
    jsonxx::Array states;
    for (AttributeState const& state : mStates) {
        jsonxx::Object object;
        state.ToJson(object);
        states << std::move(object);
    }
    // These are the keys the JSON constructor looks for, with the name turned into UTF-8 text.
    json.import(kNameKey, ToUtf8(mName));
    json.import(kAttrStatesKey, std::move(states));
}

FixtureMacro const* FixtureMacros::Find(CAF::String const& name) const
{
    const auto it = mMacros.find(name);
    return it == mMacros.end() ? nullptr : &it->second;
}

} // namespace lxe
