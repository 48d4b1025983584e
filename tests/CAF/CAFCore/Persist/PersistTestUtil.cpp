/*
 * Shared helpers: a gtest global environment registered during static initialization, and
 * MapFirstStream, which builds streams by hand with the object map at 16 and the records after it.
 * Begin and End work as a stack of open records, each filling in its map entry, while Entry can
 * overwrite any entry's position and size. Node and ReadNode wrap making and reading TestNodes.
 */
#include "PersistTestUtil.h"

#include "Support/PersistEnvironment.h"

#include <gtest/gtest.h>

namespace persisttest {
namespace {

// gtest takes ownership of the environment, and this static initializer registers it before any
// test runs.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PersistEnvironment);

} // namespace

MapFirstStream::MapFirstStream(unsigned int entries) : mEntries(entries, {0, 0})
{
}

// With one entry this gives 63; the 11 is the name's length word plus its 7 bytes.
std::uint32_t MapFirstStream::RecordsStart() const
{
    // Header, map head, entries, the extension count and "Default".
    return 16 + 12 + 16 * static_cast<std::uint32_t>(mEntries.size()) + 8 + 11;
}

MapFirstStream& MapFirstStream::Word(std::uint32_t value)
{
    mRecords += U32(value);
    return *this;
}

MapFirstStream& MapFirstStream::Begin(unsigned int index, std::uint32_t classId)
{
    mEntries.at(index).first = Position();
    // The tag is (index | 0x80000000) + 1, so index 0 gives 0x80000001; the entry's position is
    // taken before the tag.
    Word((index | 0x80000000u) + 1);
    mOpen.push_back({index, Position()});
    return Word(classId);
}

// Pops the innermost open record, so each End pairs with the latest Begin. The size runs from the
// class id to past the trailer: a childless node gives 4 + 22 + 4 = 30.
MapFirstStream& MapFirstStream::End(std::uint32_t skew)
{
    const Open open = mOpen.back();
    mOpen.pop_back();
    Word(open.mClassIdAt + skew);
    mEntries.at(open.mIndex).second = Position() - open.mClassIdAt;
    return *this;
}

MapFirstStream& MapFirstStream::NodeData(std::uint32_t number, std::uint32_t children)
{
    // Writes version 1, the number, and then an empty name as a word 1, a unit count of 1 and the
    // two-byte terminator.
    Word(1).Word(number).Word(1).Word(1);
    mRecords += std::string(2, '\0');
    return Word(children);
}

MapFirstStream& MapFirstStream::Entry(unsigned int index, std::uint32_t position, std::uint32_t size)
{
    mEntries.at(index) = {position, size};
    return *this;
}

std::string MapFirstStream::Bytes() const
{
    std::string bytes = H("AA AA 09 55 03 00 00 00 00 00 00 00 10 00 00 00");
    const auto count = static_cast<std::uint32_t>(mEntries.size());
    bytes += U32(1) + U32(count) + U32(0u - count);
    for (auto const& entry : mEntries)
        bytes += U32(1) + U32(entry.first) + U32(entry.second) + U32(0);
    bytes += U32(1) + U32(0xFFFFFFFFu) + U32(7) + "Default";
    return bytes + mRecords;
}

COMPtr<TestNode> Node(unsigned int classId, unsigned int number, CAF::String const& name)
{
    return COMPtr<TestNode>(new TestNode(classId, number, name));
}

COMPtr<TestNode> ReadNode(IBinInStream& in, HRESULT* result)
{
    COMPtr<TestNode> node;
    // node stays null when the read fails, and hr reaches result only when result is given.
    const HRESULT hr = in.ReadSharedObjectAndQuery(IID_ITestNode, node.ReceiveVoid());
    if (result)
        *result = hr;
    return node;
}

} // namespace persisttest
