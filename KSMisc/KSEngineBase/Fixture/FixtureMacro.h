#pragma once

// A macro is a named preset of a mode: attribute types with the levels they are
// driven to. lxe::FixtureMacros holds a mode's macros by exact name.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/AttributeState.h"
#include "json++/jsonxx.h"

#include <map>
#include <vector>

namespace lxe {

class FixtureMacro {
public:
    FixtureMacro() = default;
    // Throws jsonxx::cjj::XJson for a missing or mistyped key.
    explicit FixtureMacro(jsonxx::Object const& json);

    void Add(AttributeState const& state) { mStates.push_back(state); }
    void SetName(CAF::String const& name) { mName = name; }

    void Write(CAF::OutStream& out) const;
    // Appends the states read; a version 2 record also replaces the name.
    // Throws CAF::XCAF for a version above 2.
    void Read(CAF::InStream& in);
    void ToJson(jsonxx::Object& json) const;

    CAF::String const& GetName() const { return mName; }
    std::vector<AttributeState> const& GetStates() const { return mStates; }

private:
    CAF::String mName;
    std::vector<AttributeState> mStates;
};

class FixtureMacros {
public:
    using Map = std::map<CAF::String, FixtureMacro>;

    // Stores a copy under its name, replacing a macro of that name.
    void Add(FixtureMacro const& macro) { mMacros[macro.GetName()] = macro; }
    FixtureMacro const* Find(CAF::String const& name) const;

    Map::const_iterator begin() const { return mMacros.begin(); }
    Map::const_iterator end() const { return mMacros.end(); }
    std::size_t size() const { return mMacros.size(); }

private:
    Map mMacros;
};

} // namespace lxe
