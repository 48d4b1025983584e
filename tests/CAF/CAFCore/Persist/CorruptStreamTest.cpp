/*
 * Feeds the reader damaged byte streams and checks how each is turned away. Each case either
 * patches a writer-made stream at known offsets or builds records and a map by hand with
 * MapFirstStream. It then gives the HRESULT thrown while the reader is built, the stream state
 * just after, and the result and state of reading one shared object from where the records start.
 * The test walks the table in order and stops a case at the first stage that is expected to fail.
 */
#include "PersistTestUtil.h"

#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/Client/Errors/CAFX.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace persisttest {
namespace {

using CAFCore::BinOutStreamImpl;
using CAFCore::BinStream;

// Malformed content sets badbit, while data that runs out before a value is complete sets failbit,
// as the truncated and over-counted cases show.
constexpr int kBad = BinStream::badbit;
constexpr int kShort = BinStream::failbit;
constexpr HRESULT kMissing = CAFCore::kUnableToCreateStreamedObject;

// The bytes are taken by value, so every patch yields a new string. The replaced span has the
// length of with, so later offsets keep their places unless the patch runs past the end, which
// lengthens the string.
std::string Patch(std::string bytes, std::size_t at, std::string const& with)
{
    return bytes.replace(at, with.size(), with);
}

// A static node "A" 7: record at 16, object map at 52 (entries at 64, the
// extension list at 80).
std::string StaticStream()
{
    return WriteStream([](BinOutStreamImpl& out) { out.WriteSharedObject(Node(kStaticNodeClass, 7, "A")); });
}

// The same with a dynamic class id: GUID map at 52 (GUID at 62, run-time
// count at 78), object map at 82.
std::string DynamicStream()
{
    return WriteStream(
        [](BinOutStreamImpl& out) { out.WriteSharedObject(Node(DynamicNodeClass(), 7, "A")); });
}

// Holds only a run-time class id: the id at 16, then a GUID map at 20 (GUID count at 22, run-time
// count at 30, the listed id at 34), with no object map.
std::string RunTimeStream()
{
    return WriteStream([](BinOutStreamImpl& out) { out.WriteCAFId(RunTimeNodeClass()); });
}

// count nested nodes, each the only child of the one before.
MapFirstStream Nested(unsigned int count)
{
    MapFirstStream s(count);
    // Node i has number i and one child, except the last. All Begins come before all Ends, so each
    // record closes after the one inside it and the nesting depth reaches count.
    for (unsigned int i = 0; i < count; ++i)
        s.Begin(i, kStaticNodeClass).NodeData(i, i + 1 < count ? 1 : 0);
    for (unsigned int i = 0; i < count; ++i)
        s.End();
    return s;
}

// Bytes and where their data starts.
struct TestBytes {
    TestBytes(std::string bytes) : mBytes(std::move(bytes)) {}
    TestBytes(MapFirstStream const& stream) : mBytes(stream.Bytes()), mStart(stream.RecordsStart()) {}
    std::string mBytes;
    // Writer-made streams keep their records at 16, right after the header; a MapFirstStream puts
    // its map there and its records after it.
    std::uint32_t mStart = 16;
};

// One row: a name for the trace, a factory for fresh bytes, and the outcome expected at each
// stage; fields left out mean success.
struct Case {
    const char* name;
    std::function<TestBytes()> bytes;
    // The exception the reader's construction throws, or 0.
    HRESULT thrown = 0;
    // The state after construction; with 0 one shared object is read.
    int opened = 0;
    // The result and stream state after reading one shared object, checked only when construction
    // neither throws nor leaves a nonzero state.
    HRESULT read = S_OK;
    int state = 0;
};

// Every case is refused without crashing, leaking or reading outside the
// bytes (the test build runs under AddressSanitizer).
const Case kCases[] = {
    // The maps.
    {"object map check", [] { return Patch(StaticStream(), 60, U32(0)); }, CAFCore::kArrayInputError},
    {"GUID map check", [] { return Patch(DynamicStream(), 58, U32(5)); }, CAFCore::kArrayInputError},
    {"extension list check", [] { return Patch(StaticStream(), 84, U32(0)); }, CAFCore::kArrayInputError},
    {"object map past the end",
     [] { return Patch(StaticStream(), 12, U32(0x10000)); },
     CAFCore::kMapInStreamBad},
    {"object map in the header", [] { return Patch(StaticStream(), 12, U32(4)); }, CAFCore::kMapInStreamBad},
    {"GUID map past the end",
     [] { return Patch(DynamicStream(), 8, U32(0xFFFFFFF0u)); },
     CAFCore::kMapInStreamBad},
    {"object map version", [] { return Patch(StaticStream(), 52, U32(2)); }, CAFCore::kMapInStreamBad},
    {"entry version", [] { return Patch(StaticStream(), 64, U32(0)); }, CAFCore::kMapInStreamBad},
    {"entry count beyond the bytes",
     [] { return Patch(StaticStream(), 56, U32(0x10000000) + U32(0xF0000000u)); },
     CAFCore::kMapInStreamBad},
    {"entry before the data", [] { return Patch(StaticStream(), 68, U32(8)); }, CAFCore::kMapInStreamBad},
    {"entry past the end", [] { return Patch(StaticStream(), 68, U32(90)); }, CAFCore::kMapInStreamBad},
    {"entry too small for a record",
     [] { return Patch(StaticStream(), 72, U32(4)); },
     CAFCore::kMapInStreamBad},
    {"entry size past the end",
     [] { return Patch(StaticStream(), 72, U32(0x7FFFFFFF)); },
     CAFCore::kMapInStreamBad},
    {"extension index past the list",
     [] { return Patch(StaticStream(), 76, U32(1)); },
     CAFCore::kMapInStreamBad},
    {"extension count beyond the bytes",
     [] { return Patch(StaticStream(), 80, U32(0x01000000) + U32(0xFF000000u)); },
     CAFCore::kMapInStreamBad},
    {"GUID count beyond the bytes",
     [] { return Patch(DynamicStream(), 54, U32(0x00100000) + U32(0xFFF00000u)); },
     CAFCore::kMapInStreamBad},
    {"run-time count beyond the bytes",
     [] { return Patch(RunTimeStream(), 30, U32(0x40000000)); },
     CAFCore::kMapInStreamBad},
    {"run-time id below the run-time range",
     [] { return Patch(RunTimeStream(), 34, U32(0x80000009u)); },
     CAFCore::kMapInStreamBad},
    {"one GUID twice",
     [] {
         std::string s = DynamicStream();
         const std::string guid = s.substr(62, 16);
         // Count and check are rewritten together (2 and its negation) so the check still passes,
         // and the GUID is written twice over the bytes that followed. The object-map offset is
         // zeroed, as in streams without one.
         return Patch(Patch(s, 54, U32(2) + U32(0xFFFFFFFEu) + guid + guid), 12, U32(0));
     },
     CAFCore::kMapInStreamBad},
    {"truncated map", [] { return StaticStream().substr(0, 95); }, 0, kShort},
    // The header.
    {"object-stream version 0", [] { return Patch(StaticStream(), 4, U32(0)); }, 0, kBad},
    {"object-stream version 1 with maps", [] { return Patch(StaticStream(), 4, U32(1)); }, 0, kBad},
    {"empty", [] { return std::string(); }, 0, kShort},
    {"header cut short", [] { return StaticStream().substr(0, 10); }, 0, kShort},
    // The records.
    {"reference past the table", [] { return Patch(StaticStream(), 16, U32(5)); }, 0, 0, E_FAIL, kBad},
    {"stored object past the table",
     [] { return Patch(StaticStream(), 16, U32(0x80000002u)); },
     0,
     0,
     E_FAIL,
     kBad},
    {"trailer", [] { return Patch(StaticStream(), 48, U32(21)); }, 0, 0, E_FAIL, kBad},
    {"class id with an unknown stream key",
     [] { return Patch(DynamicStream(), 20, U32(0x00050001)); },
     0,
     0,
     E_FAIL,
     kBad},
    {"class id with an unlisted run-time id",
     [] { return Patch(StaticStream(), 20, U32(0xFFF80123u)); },
     0,
     0,
     E_FAIL,
     kBad},
    {"unregistered class", [] { return Patch(StaticStream(), 20, U32(0x80000077u)); }, 0, 0, kMissing, 0},
    {"node with another version",
     [] { return MapFirstStream(1).Begin(0, kStaticNodeClass).Word(2).End(); },
     0,
     0,
     static_cast<HRESULT>(kGeneralFileReadError),
     0},
    {"record ends inside the node",
     [] {
         MapFirstStream s(1);
         // Entry sizes count from the class id, so size 8 covers only the class id and the version
         // word, leaving the number 7 outside the record; without End no trailer is written.
         return s.Begin(0, kStaticNodeClass).Word(1).Word(7).Entry(0, s.RecordsStart(), 8);
     },
     0,
     0,
     E_FAIL,
     kShort},
    {"children counted beyond the bytes",
     [] {
         MapFirstStream s(1);
         // The children count 0xFFFFFFFF lies outside the 8 bytes the entry allows.
         return s.Begin(0, kStaticNodeClass).NodeData(1, 0xFFFFFFFFu).Entry(0, s.RecordsStart(), 8);
     },
     0,
     0,
     E_FAIL,
     kShort},
    {"record stored inside itself",
     [] { return MapFirstStream(1).Begin(0, kStaticNodeClass).NodeData(1, 1).Word(0x80000001u).End(); },
     0,
     0,
     E_FAIL,
     kBad},
    {"reference back into the object being read",
     [] { return MapFirstStream(1).Begin(0, kStaticNodeClass).NodeData(1, 1).Word(1).End(); },
     0,
     0,
     S_OK,
     0},
    {"forward reference to a place holding another tag",
     [] {
         MapFirstStream s(2);
         s.Begin(0, kStaticNodeClass).NodeData(1, 1).Word(2).End();
         // Object 0's only child is reference 2, meaning index 1. Entry 1 points at object 0's own
         // record, whose tag names index 0.
         return s.Entry(1, s.RecordsStart(), 8);
     },
     0,
     0,
     E_FAIL,
     kBad},
    {"forward references in a circle",
     [] {
         MapFirstStream s(3);
         // References count from 1, so word 2 is index 1 and word 3 is index 2: object 0 refers to
         // 1, 1 to 2, and 2 back to 1.
         s.Begin(0, kStaticNodeClass).NodeData(0, 1).Word(2).End();
         s.Begin(1, kStaticNodeClass).NodeData(1, 1).Word(3).End();
         s.Begin(2, kStaticNodeClass).NodeData(2, 1).Word(2).End();
         return s;
     },
     0,
     0,
     S_OK,
     0},
    {"nesting within the limit", [] { return Nested(CAFCore::BinInStreamImpl::kMaxNesting); }, 0, 0, S_OK, 0},
    {"nesting beyond the limit",
     [] { return Nested(CAFCore::BinInStreamImpl::kMaxNesting + 1); },
     0,
     0,
     E_FAIL,
     kBad},
};

TEST(CorruptStreamTest, EachIsRefusedCleanly)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Bytes are built anew for each case, so no case sees another's patches.
        const TestBytes bytes = c.bytes();
        std::unique_ptr<Reader> reader;
        HRESULT thrown = 0;
        try {
            // A throw leaves reader empty, which ends the case once its thrown value is checked.
            reader = std::make_unique<Reader>(bytes.mBytes);
        } catch (CAF::XCAF const& e) {
            thrown = e.Result();
        }
        EXPECT_EQ(thrown, c.thrown);
        if (!reader)
            continue;
        Reader& r = *reader;
        EXPECT_EQ(r->rdstate(), c.opened);
        // A stream already marked bad or short is not read further.
        if (c.opened != 0)
            continue;
        // Reading starts at the first record, which lies past the map in hand-built streams.
        r->seekg(bytes.mStart);
        HRESULT hr = S_OK;
        try {
            // A failure may come back through hr or as an exception; both end up in hr.
            ReadNode(*r, &hr);
        } catch (CAF::XCAF const& e) {
            hr = e.Result();
        }
        EXPECT_EQ(hr, c.read);
        EXPECT_EQ(r->rdstate(), c.state);
    }
}

} // namespace
} // namespace persisttest
