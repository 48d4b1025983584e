// The editor's integrity check of an editable fixture: the verdict that guards
// saving and colours the tree, and its report, line by line.

#include "source/FeFixture.h"
#include "source/FeReportText.h"

#include "KSEngineBase/Fixture/Utf8Text.h"
#include "util/BitArray.h"

#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace Fe {
namespace {

void WriteLine(std::ostream& report, std::string const& text)
{
    // Every message of the check is written through here as one StreamLine.
    report << StreamLine(text);
}

// Coarse and fine channels against the limit: undefined or out of range.
int CheckChannels(Attribute const& attribute, int channelLimit, std::ostream& report)
{
    int errors = 0;
    // Definition is tested before range, so only a defined channel can be reported as beyond the
    // limit. For example, with a limit of 8, coarse 8 is out of range and coarse 7 passes.
    if (!IsDefinedChannel(attribute.mCoarse)) {
        WriteLine(report, "Attribute Course channel undefined (specified as 0)");
        ++errors;
    } else if (attribute.mCoarse >= channelLimit) {
        WriteLine(report, "Attribute Course channel greater than availabe for mode's number of channels");
        ++errors;
    }
    // Only two-channel attributes have their fine channel checked; with any other count the fine
    // field is ignored here.
    if (attribute.mNumChannels != 2)
        return errors;
    if (!IsDefinedChannel(attribute.mFine)) {
        WriteLine(report, "Attribute Fine channel undefined (specified as 0)");
        ++errors;
    } else if (attribute.mFine >= channelLimit) {
        WriteLine(report, "Attribute Fine channel greater than availabe for mode's number of channels");
        ++errors;
    }
    return errors;
}

int CheckRepeatedTypes(AttributeEntryArray const& attributes, std::ostream& report)
{
    // Counts per type, so a type occurring three times still yields a single error line.
    std::map<std::uint32_t, int> perType;
    for (Attribute const& attribute : attributes)
        ++perType[attribute.mType];
    int errors = 0;
    // std::map visits types in ascending order, so the report order does not depend on attribute
    // order.
    for (auto const& [type, count] : perType) {
        if (count > 1) {
            WriteLine(report, "Cell has multiple attributes with same type");
            ++errors;
        }
    }
    return errors;
}

// Marks the channel; true when it was marked already.
bool MarkChannel(utl::BitArray& used, int channel)
{
    // Channels outside 0..511 are none; they cannot collide with a real one.
    if (channel < 0 || channel >= kChannelLimit)
        return false;
    // Read before Set, so the first attribute on a channel claims it and only a later one reports
    // the overlap.
    if (used.Read(unsigned(channel)))
        return true;
    used.Set(unsigned(channel));
    return false;
}

} // namespace

bool Cell::IntegrityCheck(int channelLimit, WheelNames const& wheelNames, std::ostream& report) const
{
    int errors = 0;
    // Every check runs even after a failure, so one pass reports every problem in the cell.
    if (mAttributes.empty()) {
        WriteLine(report, "Cell has no attributes");
        ++errors;
    }
    if (mAttributes.HasUndefinedAttributes()) {
        WriteLine(report, "Cell has undefined attributes");
        ++errors;
    }
    if (mAttributes.HasUndefinedWheels(wheelNames)) {
        WriteLine(report, "Cell has undefined wheels");
        ++errors;
    }
    for (Attribute const& attribute : mAttributes) {
        // A count other than 1 or 2 is reported once per attribute, and that attribute still goes
        // through the channel check.
        if (attribute.mNumChannels != 1 && attribute.mNumChannels != 2) {
            WriteLine(report, "Attribute Number of Channels error");
            ++errors;
        }
    }
    for (Attribute const& attribute : mAttributes)
        errors += CheckChannels(attribute, channelLimit, report);
    errors += CheckRepeatedTypes(mAttributes, report);
    // The verdict rests only on the error count; the text goes to the report, which may be
    // discarded.
    return errors == 0;
}

bool Mode::CheckForOverlappingChannels() const
{
    // A fresh marker on each call, so channels are compared across all cells of this mode but
    // never between modes.
    utl::BitArray used(kChannelLimit, 1);
    for (unsigned int c = 0; c < GetCellCount(); ++c) {
        for (Attribute const& attribute : GetCell(c)->mAttributes) {
            // Zero-channel attributes occupy nothing, and any count but 2 marks only the coarse
            // channel.
            if (attribute.mNumChannels == 0)
                continue;
            // Stops at the first overlap; the report only says that overlapping channels exist.
            if (MarkChannel(used, attribute.mCoarse))
                return true;
            if (attribute.mNumChannels == 2 && MarkChannel(used, attribute.mFine))
                return true;
        }
    }
    return false;
}

bool Mode::IntegrityCheck(WheelNames const& wheelNames, std::ostream& report) const
{
    bool failed = false;
    if (mName.Len() == 0) {
        WriteLine(report, "Mode name is empty!");
        failed = true;
    }
    if (GetCellCount() == 0) {
        WriteLine(report, "Mode has no cells!");
        failed = true;
    }
    // Computed once for all cells: the explicit channel count, or the highest used channel plus
    // one, capped.
    const int channelLimit = GetChannelLimit();
    for (unsigned int c = 0; c < GetCellCount(); ++c) {
        // A blank line and then the 1-based cell number come before each cell's messages.
        WriteLine(report, "");
        WriteLine(report, "Cell: " + std::to_string(c + 1));
        if (!GetCell(c)->IntegrityCheck(channelLimit, wheelNames, report))
            failed = true;
    }
    // Overlap is checked only when everything else passed, so a mode with a failing cell never
    // reports overlap.
    if (failed)
        return false;
    if (CheckForOverlappingChannels()) {
        WriteLine(report, "ERROR: Overlapping channels!");
        return false;
    }
    return true;
}

bool FixtureDocument::IntegrityCheck() const
{
    // The badbit turns every write into a no-op, so the same checks run without building any text.
    std::ostringstream discarded;
    discarded.setstate(std::ios::badbit);
    return IntegrityCheck(discarded);
}

bool FixtureDocument::IntegrityCheck(std::ostream& report) const
{
    bool failed = false;
    if (mName.Len() == 0) {
        WriteLine(report, "Fixture has no name!");
        failed = true;
    }
    if (mManufacturer.Len() == 0) {
        WriteLine(report, "Fixture has no manufacturer!");
        failed = true;
    }
    if (GetModeCount() == 0) {
        WriteLine(report, "Fixture has no modes!");
        failed = true;
    }
    // Stored under their names, wheels of one name would keep only the last.
    for (CAF::String const& name : GetRepeatedWheelNames()) {
        WriteLine(report, "Fixture has more than one wheel named " + lxe::ToUtf8(name));
        failed = true;
    }
    // Passed down to every mode and cell for their wheel checks.
    const WheelNames wheelNames = GetAttributeValueListNames();
    for (unsigned int m = 0; m < GetModeCount(); ++m) {
        Mode const& mode = *GetMode(m);
        const std::string number = std::to_string(m + 1);
        WriteLine(report, "Checking Mode index: " + number);
        // Every mode is checked and reported, even after an earlier failure.
        const bool pass = mode.IntegrityCheck(wheelNames, report);
        WriteLine(report, "");
        WriteLine(report, "Mode " + number + " (" + lxe::ToUtf8(mode.mName) + "): " + PassOrFailStr(pass));
        WriteLine(report, "");
        // Any failing mode fails the fixture, as do the fixture-level failures above.
        failed = failed || !pass;
    }
    return !failed;
}

} // namespace Fe
