// Arbitrary bytes read as a framework binary stream, as a .ksfix file or drop
// data would be: header and maps, then objects of the persistable test class,
// strings, ids and variants, until the stream fails. Nothing may crash, leak
// or reach an assertion; every node read must write out and read back as the
// same graph, shared children still shared. No input may enter a GUID into
// the process-wide table.
#include "FuzzFramework.h"

#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/MemStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/Variant/CAFVariant.h"
#include "MacWin/my_windows.h"
#include "Support/PersistTestNode.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using persisttest::TestNode;

void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

bool StartFramework()
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    persisttest::RegisterTestClasses();
    std::atexit(StopFramework);
    return true;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Same numbers, names and shape, with b's sharing following a's.
bool SameGraph(TestNode* a, TestNode* b, std::map<TestNode*, TestNode*>& seen)
{
    if (!a || !b)
        return a == b;
    const auto found = seen.find(a);
    if (found != seen.end())
        return found->second == b;
    seen[a] = b;
    if (a->mNumber != b->mNumber || !(a->mName == b->mName) || a->mChildren.size() != b->mChildren.size())
        return false;
    for (std::size_t i = 0; i < a->mChildren.size(); ++i) {
        if (!SameGraph(a->mChildren[i], b->mChildren[i], seen))
            return false;
    }
    return true;
}

// Writes the nodes into a stream of their own and reads them back.
void CheckRoundTrip(std::vector<COMPtr<TestNode>> const& nodes)
{
    std::stringbuf buffer;
    {
        COMPtr<IBinOutStream> out(new CAFCore::BinOutStreamImpl(&buffer, false, false));
        for (COMPtr<TestNode> const& node : nodes)
            Check(SUCCEEDED(out->WriteSharedObject(node)));
    }
    const std::string bytes = buffer.str();
    COMPtr<IBinInStream> stream(
        new CAFCore::CAFBinInMemStream(bytes.data(), static_cast<unsigned int>(bytes.size())));
    std::map<TestNode*, TestNode*> seen;
    for (COMPtr<TestNode> const& node : nodes) {
        COMPtr<TestNode> read;
        Check(SUCCEEDED(stream->ReadSharedObjectAndQuery(persisttest::IID_ITestNode, read.ReceiveVoid())));
        Check(SameGraph(node, read, seen));
    }
}

void ReadItems(CAF::InStream& in, std::vector<COMPtr<TestNode>>& nodes)
{
    utl::InterfaceArray<TestNode> array;
    if (in.ReadSharedObjects(array)) {
        for (TestNode* node : array)
            if (node)
                nodes.emplace_back(node);
    }
    for (int i = 0; i < 16 && SUCCEEDED(in->StreamState()); ++i) {
        COMPtr<TestNode> node;
        in->ReadSharedObjectAndQuery(persisttest::IID_ITestNode, node.ReceiveVoid());
        if (node.IsValid())
            nodes.push_back(node);
        COMPtr<IUnknown> object;
        in->ReadObject(object.Receive());
        in.ReadString();
        unsigned int id = 0;
        unsigned short dynId = 0;
        in->ReadCAFId(&id);
        in->ReadDynId(&dynId);
        CAF::Variant variant;
        variant.Read(in);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = StartFramework();
    static const unsigned int atStart = fuzzing::GivenDynIds();
    (void)started;
    std::vector<COMPtr<TestNode>> nodes;
    try {
        CAF::InStream in(const_cast<std::uint8_t*>(data), size);
        if (!in.IsValid())
            return 0;
        ReadItems(in, nodes);
    } catch (CAF::XCAF const&) {
        // Refused maps or records: no objects from this stream.
        fuzzing::CheckFewDynIdsGiven(atStart);
        return 0;
    }
    CheckRoundTrip(nodes);
    fuzzing::CheckFewDynIdsGiven(atStart);
    return 0;
}
