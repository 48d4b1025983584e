#pragma once

// Whether the library's composite store lists, through the indexes it keeps
// (followed change by change, taken whole where a read made one, or read
// anew), what a composite over the same stores lists when it reads each of
// them whole.

#include "KSFixtureLib/CompositeFixtureStore.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ks::test {

// Each entry as a line: what a list shows of it, its id, maker, GUID and flags.
inline std::vector<std::string> IndexLines(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> lines;
    for (lxe::FixtureIndexEntry const& entry : entries) {
        lxe::FixtureIndexEntryRep const& rep = *entry.GetRep();
        lines.push_back(rep.GetName().toStdString() + " @" + std::to_string(entry.GetFixtureId().GetIndex())
                        + " " + rep.GetManufacturer().utf8StdString() + " " + rep.GetClassId().c_str()
                        + " flags " + std::to_string(rep.GetFlags()));
    }
    return lines;
}

// The composite's stores put into `fresh`, which reads each of them whole.
inline void OverTheSameStores(lxe::CompositeFixtureStore& fresh, lxe::CompositeFixtureStore const& composite)
{
    for (unsigned int slot = 0; slot < lxe::kStoreCount; ++slot)
        fresh.SetChildStore(lxe::StoreIndex(slot), composite.GetChildStore(lxe::StoreIndex(slot)));
}

// Empty when the composite's index is that of a fresh composite over its
// children; else the first line that differs.
inline std::string IndexDiffersFromFresh(lxe::CompositeFixtureStore& composite)
{
    // The composite asks first: an index a read made is taken by whoever asks first.
    const std::vector<std::string> kept = IndexLines(composite.GetIndex());
    lxe::CompositeFixtureStore fresh;
    OverTheSameStores(fresh, composite);
    const std::vector<std::string> read = IndexLines(fresh.GetIndex());
    for (std::size_t line = 0; line < std::max(kept.size(), read.size()); ++line) {
        const std::string keptLine = line < kept.size() ? kept[line] : "<none>";
        const std::string readLine = line < read.size() ? read[line] : "<none>";
        if (keptLine != readLine)
            return "entry " + std::to_string(line) + " of " + std::to_string(kept.size()) + ": kept "
                + keptLine + ", read whole " + readLine + " of " + std::to_string(read.size());
    }
    return std::string();
}

} // namespace ks::test
