#pragma once

// The undoable edits a container hands out. Each holds what it needs with
// references. A step that no longer fits the container (it was changed from
// outside since) fails and changes nothing.

#include "CAF/CAFCore/CafCoreContainerImpl.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "util/COMArray.h"

#include <cstdint>

namespace CAFCore {

class ContainerInsertItemAction : public CAF::Action {
public:
    static constexpr std::int64_t kAtEnd = -1;

    // At the end: the position becomes the count at the first Do and stays.
    ContainerInsertItemAction(CAF::String const& description, IContainer* container, std::int64_t pos,
                              IUnknown* item);

    bool Do() override;
    // Removes the item again, when it is still where it was put.
    bool UnDo() override;

private:
    COMPtr<IContainer> mContainer;
    COMPtr<IUnknown> mItem;
    std::int64_t mPos;
};

class ContainerRemoveItemAction : public CAF::Action {
public:
    ContainerRemoveItemAction(CAF::String const& description, IContainer* container, int pos);

    bool Do() override;
    bool UnDo() override;

private:
    COMPtr<IContainer> mContainer;
    COMPtr<IUnknown> mRemoved;
    int mPos;
    bool mDone = false;
};

class ContainerReplaceItemAction : public CAF::Action {
public:
    ContainerReplaceItemAction(CAF::String const& description, IContainer* container, int pos,
                               IUnknown* item);

    bool Do() override;
    // Puts the old item back, when the new one is still there.
    bool UnDo() override;

private:
    COMPtr<IContainer> mContainer;
    COMPtr<IUnknown> mOldItem;
    COMPtr<IUnknown> mNewItem;
    int mPos;
    bool mDone = false;
};

class OrganizeContainerAction : public CAF::Action {
public:
    OrganizeContainerAction(CAF::String const& description, ContainerImpl* container, unsigned int count,
                            IUnknown** items);

    // Records the order it replaces, then lays out the new one.
    bool Do() override;
    bool UnDo() override;

private:
    COMPtr<IContainer> mContainerRef;
    ContainerImpl* mContainer;
    utl::InterfaceArray<IUnknown> mNewOrder;
    utl::InterfaceArray<IUnknown> mOldOrder;
};

} // namespace CAFCore
