#pragma once

// lxe::FixtureCommandLookup: the two-way table between CEF command element
// names and their numbers. One instance, lxe::ChannelCommand::smlookup, is
// filled before main and only read afterwards.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"

#include <QString>

#include <map>

namespace lxe {

class FixtureCommandLookup {
public:
    // A later entry for the same name or number replaces the earlier one.
    void Map(char const* name, int number);

    // Exact and case-sensitive; kNoCommand for a name outside the table.
    ChannelFunctionCommandType Lookup(QString const& name) const;
    // Empty for a number outside the table (kNoCommand included).
    QString Lookup(int number) const;

    int Count() const { return static_cast<int>(mLookup.size()); }

    // The table of every CEF command in number order.
    static FixtureCommandLookup BuildStandard();

private:
    std::map<QString, int> mLookup;
    std::map<int, QString> mReverseLookup;
};

} // namespace lxe
