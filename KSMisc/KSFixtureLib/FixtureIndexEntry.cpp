/*
 * Builds the index records of a fixture class, one per mode, and turns them into index entries
 * under a store's fixture id. Each record is made whole in its constructor, so its display text is
 * computed once there. The thread-local counter records each build. The mode count is capped at
 * 255 and each mode's channel count at 65535, so the 8-bit and 16-bit fields never wrap. Entries
 * only add references to existing records, so every entry of a mode shares one record.
 */
#include "KSFixtureLib/FixtureIndexEntry.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"

#include <algorithm>
#include <limits>

namespace lxe {

namespace {

constexpr unsigned int kMaxIndexedModes = std::numeric_limits<unsigned char>::max();
constexpr unsigned int kMaxChannels = std::numeric_limits<unsigned short>::max();

} // namespace

// mDisplayName is declared after every field DisplayName reads, so those fields are set before it
// is computed here.
FixtureIndexEntryRep::FixtureIndexEntryRep(sys::ClassId const& classId, CAF::String const& name,
                                           CAF::String const& manufacturer, FixtureFlags const& flags,
                                           unsigned char mode, unsigned char modeCount,
                                           unsigned short channels)
    : mName(name), mManufacturer(manufacturer), mClassId(classId), mFlags(flags), mMode(mode),
      mModeCount(modeCount), mChannels(channels), mDisplayName(DisplayName())
{
    ++smBuilt;
}

QString FixtureIndexEntryRep::DisplayName() const
{
    QString text = ToQString(mName);
    // 32 covers the longest suffix, " (Mode 255) (Chn = 65535)", which is 25 characters.
    text.reserve(text.size() + 32);
    // A single-mode class gets no mode part; a one-mode class "Spot" of 8 channels reads "Spot
    // (Chn = 8)".
    if (mModeCount >= 2) {
        text += QLatin1String(" (Mode ");
        text += QString::number(unsigned(mMode) + 1);
        text += QLatin1Char(')');
    }
    text += QLatin1String(" (Chn = ");
    text += QString::number(unsigned(mChannels));
    text += QLatin1Char(')');
    return text;
}

FixtureIndexEntry::FixtureIndexEntry(FixtureIndexEntryRep* rep, FixtureId fixtureId)
    : mRep(rep), mFixtureId(fixtureId)
{
}

IndexRecords gIndexRecordsOf(IFixtureClass* fixtureClass)
{
    auto* const data = dynamic_cast<FixtureClass*>(fixtureClass);
    KS_ASSERT(data != nullptr);
    const CAF::String name = LightNameOf(fixtureClass);
    const CAF::String manufacturer = ManufacturerOf(fixtureClass);
    const sys::ClassId classId = ClassIdOf(fixtureClass);

    // A class of 300 modes yields 255 records, modes 0 to 254, each with a mode count of 255.
    const unsigned int modeCount = std::min(data->mDefn.GetModeCount(), kMaxIndexedModes);
    IndexRecords records;
    records.reserve(modeCount);
    for (unsigned int mode = 0; mode < modeCount; ++mode) {
        const unsigned int channels = std::min(data->mDefn.GetNumDmxChannels(mode), kMaxChannels);
        // The name, manufacturer and class id are read once above and copied into each record.
        records.emplace_back(new FixtureIndexEntryRep(classId,
                                                      name,
                                                      manufacturer,
                                                      data->mFlags,
                                                      static_cast<unsigned char>(mode),
                                                      static_cast<unsigned char>(modeCount),
                                                      static_cast<unsigned short>(channels)));
    }
    return records;
}

void gAddFixtureIndexEntries(IndexRecords const& records, std::vector<FixtureIndexEntry>& entries,
                             std::uint32_t fixtureId)
{
    for (utl::RefCountPtr<FixtureIndexEntryRep> const& record : records)
        entries.emplace_back(record.Get(), FixtureId(fixtureId));
}

void gAddFixtureIndexEntries(IFixtureClass* fixtureClass, std::vector<FixtureIndexEntry>& entries,
                             std::uint32_t fixtureId)
{
    // The record list is a temporary; the entries' references keep its records alive after it
    // goes.
    gAddFixtureIndexEntries(gIndexRecordsOf(fixtureClass), entries, fixtureId);
}

} // namespace lxe
