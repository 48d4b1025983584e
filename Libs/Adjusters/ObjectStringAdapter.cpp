/*
 * Turns an index item into a choice: the text is the item's name and the value is its position.
 */
#include "Adjusters/ObjectStringAdapter.h"

#include "Base/Assert.h"
#include "CAF/Client/Index/CAFArray.h"
#include "util/COMPtr.h"

CAF::String NamedObjectStringAdapter::GetText(int, IUnknown* item)
{
    COMPtr<INameableObject> no;
    if (item != nullptr)
        item->QueryInterface(IID_INameableObject, no.ReceiveVoid());
    // A null item, or one without the nameable interface, ends the program here.
    KS_ASSERT(no.IsValid());
    return CAF::String(no->GetName());
}

unsigned int NamedObjectStringAdapter::GetData(int position, IUnknown*)
{
    return static_cast<unsigned int>(position);
}
