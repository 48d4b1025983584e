#pragma once

// What the store tests share: small fixture classes of a few declared-width
// modes, held by reference, and the texts of index entries.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/FixtureIndexEntry.h"
#include "util/COMPtr.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace store_test {

// A class of one mode per channel count, with a new GUID unless one is given.
inline COMPtr<lxe::FixtureClass> MakeClass(char const* name, char const* manufacturer,
                                           std::initializer_list<unsigned int> modeChannels,
                                           sys::ClassId const& classId = sys::ClassId(sys::ClassId::Generate),
                                           lxe::FixtureFlags flags = 0)
{
    lxe::FixtureDefn defn;
    unsigned int number = 0;
    for (unsigned int channels : modeChannels)
        defn.Add(
            new lxe::FixtureModeDefn(CAF::String(("Mode" + std::to_string(++number)).c_str()), channels));
    return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(classId,
                                                           {},
                                                           flags,
                                                           "ann@example.com",
                                                           CAF::String(std::string(name)),
                                                           CAF::String(std::string(manufacturer)),
                                                           defn));
}

inline std::vector<std::string> Names(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> names;
    for (lxe::FixtureIndexEntry const& entry : entries)
        names.push_back(entry.GetRep()->GetName().toStdString());
    return names;
}

inline std::vector<std::uint64_t> Ids(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::uint64_t> ids;
    for (lxe::FixtureIndexEntry const& entry : entries)
        ids.push_back(entry.GetFixtureId().GetIndex());
    return ids;
}

} // namespace store_test
