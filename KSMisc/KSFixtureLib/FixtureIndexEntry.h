#pragma once

// The library's index: one entry per mode of every fixture class of a store.
// An entry is a counted record shared by its copies and the id of the fixture
// in the store that produced it; the composite store marks a record's origin
// in its flags, and every copy sees the mark.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSFixtureLib/FixtureStoreIds.h"
#include "sys/ClassId.h"
#include "util/RefCount.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace lxe {

// The record of one mode of one fixture. Built once with every value and a
// count of zero that its first holder raises; only the flags change later.
// Its display text is made once: the library panel lists every mode of the
// library at each "All Manufacturers", and a kept index keeps the records.
class FixtureIndexEntryRep : public utl::RefCount {
public:
    FixtureIndexEntryRep(sys::ClassId const& classId, CAF::String const& name,
                         CAF::String const& manufacturer, FixtureFlags const& flags, unsigned char mode,
                         unsigned char modeCount, unsigned short channels);

    // The fixture's name alone.
    CAF::String const& GetShortName() const { return mName; }
    // The name, the mode (for fixtures of two modes or more) and the channels:
    // "Wash (Mode 2) (Chn = 16)".
    QString const& GetName() const { return mDisplayName; }
    CAF::String const& GetManufacturer() const { return mManufacturer; }
    sys::ClassId const& GetClassId() const { return mClassId; }
    FixtureFlags GetFlags() const { return mFlags; }
    // ORs the bits in; the composite store marks where an entry came from.
    void AddFlags(FixtureFlags bits) { mFlags |= bits; }
    unsigned char GetMode() const { return mMode; }
    unsigned char GetModeCount() const { return mModeCount; }
    unsigned short GetChannels() const { return mChannels; }
    // The records built on this thread: after a save the window's thread
    // builds none for the classes the save made.
    static std::uint64_t BuiltOnThisThread() { return smBuilt; }
    // The records let go of on this thread: the window's thread lets go of
    // none that a save's worker made.
    static std::uint64_t FreedOnThisThread() { return smFreed; }
    ~FixtureIndexEntryRep() override { ++smFreed; }

private:
    QString DisplayName() const;

    CAF::String mName;
    CAF::String mManufacturer;
    sys::ClassId mClassId;
    FixtureFlags mFlags;
    unsigned char mMode;
    unsigned char mModeCount;
    unsigned short mChannels;
    QString mDisplayName;
    static inline thread_local std::uint64_t smBuilt = 0;
    static inline thread_local std::uint64_t smFreed = 0;
};

class FixtureIndexEntry {
public:
    // Takes a reference on the record.
    FixtureIndexEntry(FixtureIndexEntryRep* rep, FixtureId fixtureId);

    FixtureIndexEntryRep* GetRep() const { return mRep.Get(); }
    FixtureId GetFixtureId() const { return mFixtureId; }
    ModeId GetModeId() const { return ModeId(mFixtureId, mRep->GetMode()); }

private:
    utl::RefCountPtr<FixtureIndexEntryRep> mRep;
    FixtureId mFixtureId;
};

struct ManufacturerIndexEntry {
    CAF::String mName;
    ManufacturerId mId;
};

// An ordered list of class GUIDs.
using GuidList = std::vector<sys::ClassId>;

// A class's records, one per mode: built once where the class is made, they
// make its entries under whatever id it has in a store.
using IndexRecords = std::vector<utl::RefCountPtr<FixtureIndexEntryRep>>;

// The records of the class, which must be a FixtureClass. A class has at most
// 255 modes in the index: the mode number and count are 8-bit, and a wrapped
// number would name another mode.
IndexRecords gIndexRecordsOf(IFixtureClass* fixtureClass);
// Appends one entry per record, each with the fixture id.
void gAddFixtureIndexEntries(IndexRecords const& records, std::vector<FixtureIndexEntry>& entries,
                             std::uint32_t fixtureId);
// The same for the class's records built here.
void gAddFixtureIndexEntries(IFixtureClass* fixtureClass, std::vector<FixtureIndexEntry>& entries,
                             std::uint32_t fixtureId);

} // namespace lxe
