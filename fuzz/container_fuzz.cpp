// Arbitrary bytes read as an accelerator key and as a binary stream holding a
// container (of persistable test items and further containers), both as an
// object record and as a bare container body. Whatever was read is then
// exercised (finding, sorted views, actions with undo) and written again; a
// container that writes must read back with the same items. Nothing may reach
// an assertion, leak or run away.
//
// With KS_CONTAINER_SEEDS set to a folder, the target first writes its seed
// corpus there from real containers.

#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/CafCoreContainer.h"
#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/key.h"
#include "MacWin/my_windows.h"
#include "Support/ContainerItems.h"
#include "Support/StreamBytes.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using containertest::MakePersistItem;
using persisttest::WriteStream;

// Reads through a fresh stream over the bytes; a stream whose maps are bad is refused by throwing.
template <class Body>
void ReadStream(std::uint8_t const* data, std::size_t size, Body body)
{
    CAFCore::MemInBuf buffer(data, size);
    try {
        CAFCore::BinInStreamImpl in(&buffer, false);
        body(in);
    } catch (CAF::XCAF const&) {
    }
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

unsigned int CountOf(IIndex* index)
{
    unsigned int count = 0;
    index->GetCount(&count);
    return count;
}

// Test items, null and containers of such, nested no deeper than a container
// may be: only these promise to read back as they were written.
bool OnlyTestItems(IContainer* container, unsigned int depth = 1)
{
    if (depth > CAFCore::ContainerImpl::kMaxNesting)
        return false;
    for (unsigned int pos = 0; pos < CountOf(container); ++pos) {
        COMPtr<IUnknown> item;
        container->GetItem(pos, item.Receive());
        const COMQPtr<IContainer> inner(item.Get());
        if (inner.IsValid() ? !OnlyTestItems(inner, depth + 1)
                            : item.IsValid() && !COMQPtr<containertest::ITestItem>(item.Get()).IsValid())
            return false;
    }
    return true;
}

void ExerciseKey(Key const& key)
{
    key.Name();
    Check(Key::Unpack(key.Pack()).Pack() == key.Pack());
    const std::string bytes = WriteStream([&](IBinOutStream& out) { key.Write(&out); });
    ReadStream(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size(), [&](IBinInStream& in) {
        Key back;
        back.Read(&in);
        Check(back == key);
    });
}

void ExerciseActions(IContainer* container)
{
    const unsigned int count = CountOf(container);
    std::vector<IUnknown*> reversed;
    std::vector<COMPtr<IUnknown>> held;
    for (unsigned int pos = count; pos-- > 0;) {
        COMPtr<IUnknown> item;
        container->GetItem(pos, item.Receive());
        reversed.push_back(item);
        held.push_back(item);
    }
    std::vector<COMPtr<IAction>> actions;
    actions.emplace_back(container->Organize(nullptr, count, reversed.data()));
    actions.emplace_back(container->CreateInsertAction(nullptr, -1, MakePersistItem(42)));
    actions.emplace_back(container->CreateRemoveAction(nullptr, 0));
    actions.emplace_back(container->CreateReplaceAction(nullptr, 0, MakePersistItem(43)));
    short changed = 0;
    for (COMPtr<IAction> const& action : actions)
        action->Do(&changed);
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        (*it)->Undo(&changed);
}

void ExerciseContainer(IContainer* container)
{
    const unsigned int count = CountOf(container);
    COMPtr<IEnumUnknown> items;
    container->GetEnum(items.Receive());
    IUnknown* next = nullptr;
    unsigned int seen = 0;
    while (items->Next(1, &next, nullptr) == S_OK) {
        ++seen;
        if (next)
            next->Release();
    }
    Check(seen == count);
    COMPtr<IUnknown> named;
    container->FindNamedItem(CAF::String("A").GetADIStringINoAddRef(), named.Receive());
    COMPtr<IIndex> view;
    container->CreateSortedIndex(view.Receive());
    COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
    view->SetOrder(compare);
    Check(CountOf(view) == count);
    if (count >= 2)
        container->SwapItems(0, count - 1);
    ExerciseActions(container);
    Check(CountOf(container) == count);

    HRESULT written = E_FAIL;
    const std::string bytes = WriteStream([&](IBinOutStream& out) {
        out.QueryWriteSharedObject(container);
        written = out.StreamState();
    });
    if (FAILED(written) || !OnlyTestItems(container))
        return;
    ReadStream(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size(), [&](IBinInStream& in) {
        COMPtr<IContainer> again;
        Check(SUCCEEDED(in.ReadSharedObjectAndQuery(IID_IContainer, again.ReceiveVoid())));
        Check(again.IsValid() && CountOf(again) == count);
    });
}

void ReadContainers(std::uint8_t const* data, std::size_t size)
{
    ReadStream(data, size, [](IBinInStream& in) {
        COMPtr<IContainer> container;
        try {
            in.ReadSharedObjectAndQuery(IID_IContainer, container.ReceiveVoid());
        } catch (CAF::XCAF const&) {
            // A test item's record at the top level throws, as the framework's readers do.
        }
        if (container.IsValid())
            ExerciseContainer(container);
    });
    ReadStream(data, size, [](IBinInStream& in) {
        COMPtr<IContainer> container(CAFCore::CreateContainer());
        if (SUCCEEDED(COMQPtr<IPersistObject>(container.Get())->Read(&in)))
            ExerciseContainer(container);
        else
            Check(CountOf(container) == 0);
    });
}

void WriteSeeds(char const* folder)
{
    COMPtr<IUnknown> shared = MakePersistItem(5, "A");
    COMPtr<IContainer> inner(CAFCore::CreateContainer());
    inner->AddItem(MakePersistItem(2, "B"));
    inner->AddItem(shared);
    COMPtr<IContainer> outer(CAFCore::CreateContainer());
    outer->AddItem(MakePersistItem(7));
    outer->AddItem(nullptr);
    outer->AddItem(MakePersistItem(9, "A"));
    COMPtr<IContainer> nested(CAFCore::CreateContainer());
    nested->AddItem(shared);
    nested->AddItem(inner);
    nested->AddItem(outer);
    COMPtr<IContainer> empty(CAFCore::CreateContainer());
    const struct {
        char const* name;
        std::string bytes;
    } seeds[] = {
        {"two-items-around-null",
         WriteStream([&](IBinOutStream& out) { out.QueryWriteSharedObject(outer); })},
        {"nested-and-shared", WriteStream([&](IBinOutStream& out) { out.QueryWriteSharedObject(nested); })},
        {"empty", WriteStream([&](IBinOutStream& out) { out.QueryWriteSharedObject(empty); })},
        {"bare-body",
         WriteStream([&](IBinOutStream& out) { COMQPtr<IPersistObject>(outer.Get())->Write(&out); })},
        {"key-ctrl-shift-z",
         WriteStream([](IBinOutStream& out) { Key(Key::kCtrl | Key::kShift, 'Z').Write(&out); })},
    };
    for (auto const& seed : seeds)
        std::ofstream(std::string(folder) + "/" + seed.name, std::ios::binary) << seed.bytes;
}

struct Framework {
    Framework()
    {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        containertest::PersistItem::Register();
        if (char const* folder = std::getenv("KS_CONTAINER_SEEDS"))
            WriteSeeds(folder);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Framework framework;
    ReadStream(data, size, [](IBinInStream& in) {
        Key key(Key::kAlt, 'Q');
        key.Read(&in);
        ExerciseKey(key);
    });
    ReadContainers(data, size);
    Check(containertest::TestItem::Live() == 0);
    return 0;
}
