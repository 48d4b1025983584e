/*
 * Checks the binary fixture-class record against byte-exact golden records, and checks the reader
 * and writer around it. CommonFields and RecordOfVersion build records with the Record helpers,
 * File puts kHeader in front of a record, and ReadBytes parses the bytes through ReadKSFIX.
 * GoldenClass is the object whose record must equal RecordOfVersion(16) when full and
 * RecordOfVersion(14) when reduced. Other tests read versions 12 to 17, check that out-of-range
 * values are limited, and check that bad or cut-short input gives null without leaving a live
 * class behind. The rest cover round trips and saving to files in a TempFolder that deletes
 * itself.
 */
#include "KSEngineBase/Fixture/FixtureClass.h"

#include "FixtureClassTestUtil.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace fixture_test;
using lxe::FixtureClass;

namespace fs = std::filesystem;

// Sixteen bytes that go before the record in every file; File and the truncation test treat a file
// as exactly these bytes followed by one record.
const Bytes kHeader = {0xAA, 0xAA, 0x09, 0x55, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} and {11111111-2222-3333-4444-555555555555} as they lie in memory.
const Bytes kClassGuid = {
    0x3D, 0x2C, 0x1B, 0x0A, 0x5F, 0x4E, 0x71, 0x60, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
// The one id-history entry carried by version 15 and later; GoldenClass's mIdHistory holding
// kOldClassId must write exactly these bytes.
const Bytes kOldGuid = {
    0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
// Doubles as IEEE-754 bit patterns, little-endian.
const Bytes k50 = {0, 0, 0, 0, 0, 0, 0x49, 0x40};
const Bytes k95 = {0, 0, 0, 0, 0, 0xC0, 0x57, 0x40};
const Bytes k10 = {0, 0, 0, 0, 0, 0, 0x24, 0x40};
const Bytes k20 = {0, 0, 0, 0, 0, 0, 0x34, 0x40};
const Bytes k30 = {0, 0, 0, 0, 0, 0, 0x3E, 0x40};
const Bytes k40 = {0, 0, 0, 0, 0, 0, 0x44, 0x40};
const Bytes k60 = {0, 0, 0, 0, 0, 0, 0x4E, 0x40};
const Bytes k270 = {0, 0, 0, 0, 0, 0xE0, 0x70, 0x40};
const Bytes k540 = {0, 0, 0, 0, 0, 0xE0, 0x80, 0x40};
const Bytes k2500 = {0, 0, 0, 0, 0, 0x88, 0xA3, 0x40};
// Three 32-bit words that the definition of a newly built class must write, since GoldenClass
// never sets mDefn.
const Bytes kEmptyDefinition = Record().U32(4).U32(0).U32(0);

// Fields 2 to 20 of the record as the golden class holds them.
Bytes CommonFields(Bytes const& weight, Bytes const& firstAngle)
{
    // Field order mirrors the assignments in GoldenClass: name, manufacturer, power, class id,
    // three single bytes (the middle one is mSwitch2 = false), gel size, category, compartments,
    // light type, definition, weight, image, a 16-bit beam type, six angles, two tilt/pan angles
    // and the symbol. Weight and the first angle are parameters so that a test can feed values
    // outside their range.
    return Record()
        .Str(u"Spot")
        .Str(u"Acme")
        .U32(575)
        .Append(kClassGuid)
        .Byte(1)
        .Byte(0)
        .Byte(1)
        .U32(0x00060004)
        .Str(u"Moving")
        .U32(2)
        .U32(1)
        .Append(kEmptyDefinition)
        .Append(weight)
        .Str(u"s.png")
        .U16(2)
        .Append(firstAngle)
        .Append(k20)
        .Append(k30)
        .Append(k40)
        .Append(k50)
        .Append(k60)
        .Append(k540)
        .Append(k270)
        .Str(u"s.sym");
}

// A record of the version, with the fields that version carries.
Bytes RecordOfVersion(std::uint32_t version, Bytes const& weight = k2500, Bytes const& firstAngle = k10,
                      std::uint32_t flags = 0x0B)
{
    // Record is built in place here and returned as Bytes, which relies on the helper's
    // conversion.
    Record record;
    record.U32(version).Append(CommonFields(weight, firstAngle));
    // Each version adds one tail field on top of the one before: 13 the address type word, 14 the
    // modification version (7), 15 the user name, a history count of 1 and the old GUID, and 16
    // the flags. Version 17 gets the same bytes as 16, so the reader must accept a newer version
    // number that carries no extra fields.
    if (version >= 13)
        record.U32(1);
    if (version >= 14)
        record.U32(7);
    if (version >= 15)
        record.Str(u"ann").U32(1).Append(kOldGuid);
    if (version >= 16)
        record.U32(flags);
    return record;
}

Bytes File(Bytes const& record)
{
    // A file is exactly the header followed by the record, with nothing after it.
    return Record().Append(kHeader).Append(record);
}

COMPtr<FixtureClass> ReadBytes(Bytes const& bytes)
{
    // Adopt takes over the reference that ReadKSFIX returns; a failed parse gives a COMPtr for
    // which IsValid is false.
    return Adopt(FixtureClass::ReadKSFIX(bytes.data(), bytes.size()));
}

// The class the golden record describes.
COMPtr<FixtureClass> GoldenClass()
{
    // Every field set here must match the bytes produced by CommonFields and the version-16 tail;
    // any field left unset must write what a new class writes.
    auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    fixtureClass->mName.Set(CAF::String("Spot"), false);
    fixtureClass->mManufacturer.Set(CAF::String("Acme"), false);
    fixtureClass->mPower = 575;
    fixtureClass->mSwitch2 = false;
    fixtureClass->mGelSize = 0x00060004;
    fixtureClass->mCategory.Set(CAF::String("Moving"), false);
    fixtureClass->mCompartments = 2;
    fixtureClass->mLightType = lxe::kLightTypeMultiAttribute;
    fixtureClass->mWeight.SetValue(2500, true);
    fixtureClass->mImage = CAF::String("s.png");
    fixtureClass->mBeamType = lxe::kBeamType2;
    // Gives 10, 20, … for successive angles, matching firstAngle k10 followed by k20 to k60 in the
    // record.
    for (int i = 0; i < lxe::kNumAngles; ++i)
        fixtureClass->mAngles[i].SetValue(10.0 * (i + 1), true);
    fixtureClass->mTiltPanAngles[0].SetValue(540, true);
    fixtureClass->mTiltPanAngles[1].SetValue(270, true);
    fixtureClass->mSymbol = CAF::String("s.sym");
    fixtureClass->mAddressType = lxe::kAddressPerCell;
    fixtureClass->mModificationVersion = 7;
    fixtureClass->mUserName = "ann";
    fixtureClass->mIdHistory = {sys::ClassId(kOldClassId)};
    fixtureClass->mFlags = 0x0B;
    return fixtureClass;
}

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer;
        // pattern.data() provides one.
        std::string pattern = (fs::temp_directory_path() / "ksfix-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    // remove_all deletes the folder together with anything a test wrote into it.
    ~TempFolder() { fs::remove_all(mPath); }
    fs::path const& Path() const { return mPath; }
    // Lists only the entries directly inside the folder. Tests compare the list with one expected
    // name to show that a save leaves no temporary or leftover files.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (fs::directory_entry const& entry : fs::directory_iterator(mPath))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path mPath;
};

Bytes FileBytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator stop the line being parsed as a function
    // declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

CAF::String PathText(fs::path const& path)
{
    return CAF::String(path.string());
}

TEST(FixtureClassRecordTest, GoldenFullRecord)
{
    // false asks for the full record, which must match the version-16 layout byte for byte.
    EXPECT_EQ(ClassRecord(*GoldenClass(), false), RecordOfVersion(16));
}

TEST(FixtureClassRecordTest, GoldenReducedRecordEndsAtTheModificationVersion)
{
    // true asks for the reduced record, which stops after the modification version and so matches
    // version 14 with no user name, history or flags.
    EXPECT_EQ(ClassRecord(*GoldenClass(), true), RecordOfVersion(14));
}

TEST(FixtureClassRecordTest, GoldenFile)
{
    const TempFolder folder;
    const fs::path path = folder.Path() / "Spot.ksfix";
    EXPECT_TRUE(GoldenClass()->WriteKSFIX(PathText(path)));
    // WriteKSFIX must write the header plus the full version-16 record, the same bytes File
    // builds.
    EXPECT_EQ(FileBytes(path), File(RecordOfVersion(16)));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Spot.ksfix"});
}

TEST(FixtureClassRecordTest, ReadsEveryVersion)
{
    struct Case {
        std::uint32_t version;
        lxe::AddressType address;
        std::uint32_t modification;
        const char* user;
        std::size_t history;
        lxe::FixtureFlags flags;
    };
    // Fields that an older version lacks read back as defaults: per-fixture addressing before 13,
    // modification 0 before 14, no user or history before 15, and zero flags before 16.
    const Case kCases[] = {
        {12, lxe::kAddressPerFixture, 0, "", 0, 0},
        {13, lxe::kAddressPerCell, 0, "", 0, 0},
        {14, lxe::kAddressPerCell, 7, "", 0, 0},
        {15, lxe::kAddressPerCell, 7, "ann", 1, 0},
        {16, lxe::kAddressPerCell, 7, "ann", 1, 0x0B},
        {17, lxe::kAddressPerCell, 7, "ann", 1, 0x0B},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        // Every case shares the common fields, so the checks above the version-dependent ones must
        // hold for every version.
        const auto fixtureClass = ReadBytes(File(RecordOfVersion(c.version)));
        ASSERT_TRUE(fixtureClass.IsValid());
        EXPECT_EQ(Utf8(fixtureClass->mName), "Spot");
        EXPECT_EQ(Utf8(fixtureClass->mCategory), "Moving");
        EXPECT_EQ(fixtureClass->mClassId, sys::ClassId(kClassId));
        EXPECT_FALSE(fixtureClass->mSwitch2);
        EXPECT_EQ(fixtureClass->mGelSize, 0x00060004u);
        EXPECT_EQ(fixtureClass->mWeight.Value(), 2500);
        EXPECT_EQ(fixtureClass->mAngles[5].Value(), 60);
        EXPECT_EQ(fixtureClass->mTiltPanAngles[1].Value(), 270);
        EXPECT_EQ(fixtureClass->mSymbol, CAF::String("s.sym"));
        EXPECT_EQ(fixtureClass->mAddressType, c.address);
        EXPECT_EQ(fixtureClass->mModificationVersion, c.modification);
        EXPECT_EQ(fixtureClass->mUserName, c.user);
        EXPECT_EQ(fixtureClass->mIdHistory.size(), c.history);
        EXPECT_EQ(fixtureClass->mFlags, c.flags);
    }
}

TEST(FixtureClassRecordTest, ValuesBroughtIntoRange)
{
    // Weight 50 is below the allowed range, angle 95 is above it, and all 32 flag bits are set.
    const auto fixtureClass = ReadBytes(File(RecordOfVersion(16, k50, k95, 0xFFFFFFFF)));
    ASSERT_TRUE(fixtureClass.IsValid());
    // The weight comes up to 100, the first angle comes down to 90, and the flags are reduced to
    // 0x1F.
    EXPECT_EQ(fixtureClass->mWeight.Value(), 100);
    EXPECT_EQ(fixtureClass->mAngles[0].Value(), 90);
    EXPECT_EQ(fixtureClass->mFlags, 0x1Fu);
}

TEST(FixtureClassRecordTest, UnreadableFilesGiveNull)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Cases: no bytes; a header with no record; a record with no header, where a version word sits
    // in the header's place; version 11, below the oldest version read (12); version 0; and a
    // history count of 0x10000000 entries when only one GUID follows.
    const Case kCases[] = {
        {"empty", {}},
        {"header only", kHeader},
        {"not a stream", Record().U32(16).Append(RecordOfVersion(16))},
        {"version 11", File(RecordOfVersion(11))},
        {"version 0", File(Record().U32(0).Append(CommonFields(k2500, k10)))},
        {"history beyond the bytes",
         File(Record()
                  .U32(15)
                  .Append(CommonFields(k2500, k10))
                  .U32(1)
                  .U32(7)
                  .Str(u"ann")
                  .U32(0x10000000)
                  .Append(kOldGuid))},
    };
    // Taken before the failed reads; the same count afterwards shows that each partly built class
    // was freed.
    const unsigned int live = FixtureClass::GetLiveClassCount();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadBytes(c.bytes).IsValid());
    }
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), live);
}

// Every cut of a whole file, inside the header, the definition or the tail.
TEST(FixtureClassRecordTest, TruncatedFilesGiveNull)
{
    const auto source = FromJsonText(ClassJson());
    const std::vector<unsigned char> whole = source->AsKSFIX();
    ASSERT_TRUE(ReadBytes(whole).IsValid());
    const unsigned int live = FixtureClass::GetLiveClassCount();
    // Every prefix from 0 bytes up to one byte short of the whole file must be refused, wherever
    // the cut falls.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(ReadBytes(Bytes(whole.begin(), whole.begin() + size)).IsValid());
    }
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), live);
}

TEST(FixtureClassRecordTest, RoundTripKeepsEverything)
{
    // The values set below differ from what ClassJson gives, and the category has non-ASCII
    // characters, so each field's trip through the record is actually tested.
    const auto source = FromJsonText(ClassJson());
    source->mPower = 300;
    source->mGelSize = 7;
    source->mLightType = lxe::LightType(5);
    source->mBeamType = lxe::kBeamType2;
    source->mSwitch3 = false;
    source->mModificationVersion = 3;
    source->mWeight.SetValue(15000, true);
    source->mAngles[4].SetValue(12.5, true);
    source->mTiltPanAngles[1].SetValue(630, true);
    source->mCategory.Set(CAF::String(u"Lumi\u00e8re \u6cb9"), false);
    source->mFlags = 0x1F;

    // AsKSFIX produces the same bytes as a saved file, so reading them back tests the full format.
    const auto back = ReadBytes(source->AsKSFIX());
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->mName.Str(), source->mName.Str());
    EXPECT_EQ(back->mManufacturer.Str(), source->mManufacturer.Str());
    EXPECT_EQ(back->mCategory.Str(), source->mCategory.Str());
    EXPECT_EQ(back->mClassId, source->mClassId);
    EXPECT_EQ(back->mIdHistory, source->mIdHistory);
    EXPECT_EQ(back->mUserName, source->mUserName);
    EXPECT_EQ(back->mFlags, source->mFlags);
    EXPECT_EQ(back->mPower, 300u);
    EXPECT_EQ(back->mGelSize, 7u);
    EXPECT_EQ(back->mCompartments, 2u);
    EXPECT_EQ(back->mLightType, lxe::LightType(5));
    EXPECT_EQ(back->mBeamType, lxe::kBeamType2);
    EXPECT_EQ(back->mAddressType, lxe::kAddressPerCell);
    EXPECT_EQ(back->mModificationVersion, 3u);
    EXPECT_FALSE(back->mSwitch3);
    EXPECT_EQ(back->mWeight.Value(), 15000);
    EXPECT_EQ(back->mAngles[4].Value(), source->mAngles[4].Value());
    EXPECT_EQ(back->mTiltPanAngles[1].Value(), 630);
    // The definition is compared both with operator== and through its JSON text, so a difference
    // either way shows up.
    EXPECT_TRUE(back->mDefn == source->mDefn);
    EXPECT_EQ(JsonText(back->mDefn), JsonText(source->mDefn));
}

TEST(FixtureClassRecordTest, ReducedRecordLeavesOwnerHistoryAndFlags)
{
    const auto source = FromJsonText(ClassJson());
    // The reduced record has no user name, history or flags, so these come back as defaults while
    // the class id is kept.
    const auto back = ReadBytes(File(ClassRecord(*source, true)));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->mUserName, "");
    EXPECT_TRUE(back->mIdHistory.empty());
    EXPECT_EQ(back->mFlags, 0u);
    EXPECT_EQ(back->mClassId, sys::ClassId(kClassId));
}

TEST(FixtureClassRecordTest, BeamTypeKeepsItsLow16Bits)
{
    const auto source = FromJsonText(ClassJson());
    // 65537 is 0x10001; the record stores the beam type in 16 bits, so it reads back as 1, which
    // is kBeamType1.
    source->mBeamType = lxe::FixtureBeamType(65537);
    const auto back = ReadBytes(source->AsKSFIX());
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->mBeamType, lxe::kBeamType1);
}

TEST(FixtureClassRecordTest, FilesThatCannotBeRead)
{
    const TempFolder folder;
    // A missing file and a path that names a directory both give nullptr rather than throwing.
    EXPECT_EQ(FixtureClass::ReadKSFIX(PathText(folder.Path() / "missing.ksfix")), nullptr);
    EXPECT_EQ(FixtureClass::ReadKSFIX(PathText(folder.Path())), nullptr);
}

// A saved file followed by an object map of two million empty extension names
// (8 MB): the map costs about its bytes, and the class still reads.
TEST(FixtureClassRecordTest, FileWithAHugeObjectMapReads)
{
    const TempFolder folder;
    const fs::path path = folder.Path() / "Spot.ksfix";
    const auto fixtureClass = FromJsonText(ClassJson());
    // The saved file is extended with an object map: six words go after the saved bytes, the first
    // of them being the map's offset.
    std::vector<unsigned char> bytes = fixtureClass->AsKSFIX();
    const auto mapAt = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t kNames = 2000000;
    // Each word is written least significant byte first; 0u - kNames wraps to 2^32 − 2000000.
    for (std::uint32_t word : {mapAt, 1u, 0u, 0u, kNames, 0u - kNames})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(word >> shift));
    // Copies the offset word into header bytes 12 to 15 and then removes it from the tail, so the
    // map starts with the five remaining words.
    std::copy(bytes.begin() + mapAt, bytes.begin() + mapAt + 4, bytes.begin() + 12);
    bytes.erase(bytes.begin() + mapAt, bytes.begin() + mapAt + 4);
    // Adds one zero 32-bit word for each of the two million empty names.
    bytes.resize(bytes.size() + 4 * std::size_t(kNames), 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // The file-path overload of ReadKSFIX must get through the map and produce the same class as
    // the one saved.
    const auto back = Adopt(FixtureClass::ReadKSFIX(PathText(path)));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->JsonText(), fixtureClass->JsonText());
}

TEST(FixtureClassRecordTest, FailedSavesReportAndLeaveNothing)
{
    const TempFolder folder;
    const auto fixtureClass = FromJsonText(ClassJson());
    // Two ways to fail: the parent folder does not exist, and the target path is a directory.
    EXPECT_FALSE(fixtureClass->WriteKSFIX(PathText(folder.Path() / "no" / "such.ksfix")));
    fs::create_directory(folder.Path() / "taken");
    EXPECT_FALSE(fixtureClass->WriteKSFIX(PathText(folder.Path() / "taken")));
    // After both failures only the directory made here is left, so a failed save leaves no partial
    // or temporary file.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});
}

TEST(FixtureClassRecordTest, SaveReplacesTheOldFileWhole)
{
    const TempFolder folder;
    const fs::path path = folder.Path() / "Spot.ksfix";
    // The old file is larger than the new content and has mode 0640; the save must leave exactly
    // AsKSFIX's bytes, keep that mode, and leave no side file.
    std::ofstream(path) << std::string(100000, 'x');
    ::chmod(path.c_str(), 0640);
    const auto fixtureClass = FromJsonText(ClassJson());
    EXPECT_TRUE(fixtureClass->WriteKSFIX(PathText(path)));
    EXPECT_EQ(FileBytes(path), fixtureClass->AsKSFIX());
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Spot.ksfix"});
}

} // namespace
