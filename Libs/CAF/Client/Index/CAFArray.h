/*
 * Declares interfaces only, each with a static GetIID and a protected non-virtual destructor, so
 * objects are released through IUnknown rather than deleted through these pointers. The container
 * types form one chain, IArray to IIndex to IOrderedIndex to IContainer, so a container pointer
 * also offers every array and index operation. Two kinds of observer hear of changes: array
 * observers get position ranges in begin/end pairs, while index observers get each added or
 * deleted item itself. The small interfaces are supplied by callers: tests go to Find, comparators
 * to SetOrder, and each validator question takes the container with the positions and items at
 * stake.
 */
#pragma once

// The document framework's containers as their clients see them: arrays and
// indexes of component objects (IArray, IIndex, IOrderedIndex, IContainer),
// the observers they tell of every change, and the small interfaces callers
// pass in (tests, comparators, validators, item initialisers).

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID IID_IArray = {
    0x95188C18, 0x5D3D, 0x4EBB, {0x8D, 0x90, 0x13, 0x8A, 0x9E, 0x69, 0xB8, 0xBA}};
inline constexpr _GUID IID_IIndex = {
    0xE90A0B60, 0xA147, 0x4C2D, {0xA3, 0xB6, 0x82, 0xB6, 0xD7, 0x40, 0x91, 0x48}};
inline constexpr _GUID IID_IOrderedIndex = {
    0x79F4E73C, 0x277E, 0x40E4, {0x9E, 0x3E, 0xCA, 0xF9, 0xE2, 0x62, 0xD4, 0x3C}};
inline constexpr _GUID IID_IContainer = {
    0x6746CD27, 0x7850, 0x42DB, {0xA8, 0x32, 0x52, 0x9E, 0xBE, 0x11, 0x92, 0x18}};
inline constexpr _GUID IID_IArrayObserver = {
    0x3002AEF8, 0x77CA, 0x49AC, {0x95, 0x45, 0x66, 0x9B, 0x7A, 0xF3, 0x28, 0x41}};
inline constexpr _GUID IID_IIndexObserver = {
    0x2C23E2BB, 0xEDE2, 0x4963, {0x8A, 0xE1, 0x7A, 0xAE, 0x9A, 0xFD, 0x3A, 0x1B}};
inline constexpr _GUID IID_IObjectDataBase = {
    0x990B7550, 0x9D7C, 0x4AE2, {0xBF, 0x21, 0x04, 0x1B, 0x2F, 0xEE, 0xAC, 0x9B}};
inline constexpr _GUID IID_INameableObject = {
    0x4147871B, 0x595B, 0x4824, {0x92, 0x85, 0x82, 0x06, 0x6B, 0xDC, 0x22, 0xC1}};
inline constexpr _GUID IID_IContainerTest = {
    0x1917BB0A, 0xFDA3, 0x4C9B, {0xAF, 0x93, 0x5E, 0xD7, 0x42, 0xD4, 0x92, 0xFF}};
inline constexpr _GUID IID_IContainerValidator = {
    0xB84E4B39, 0x1A61, 0x482B, {0x9E, 0xE8, 0x3E, 0x93, 0x50, 0xBC, 0x4A, 0x4B}};
inline constexpr _GUID IID_IContainerItemInitializer = {
    0x7039B70D, 0xFA26, 0x46C6, {0xBE, 0xFD, 0x5F, 0x06, 0x1D, 0x81, 0xD4, 0xE9}};
inline constexpr _GUID IID_IIndexItemCompare = {
    0x137D45D0, 0xCDF2, 0x435B, {0xA9, 0x20, 0x85, 0xCB, 0xB2, 0xBD, 0xEB, 0xAF}};
inline constexpr _GUID IID_IEnumUnknown = {
    0x00000100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Declared ahead so the observer and validator methods below can take pointers to containers
// defined later in the file.
struct IAction;
struct IArray;
struct IIndex;
struct IContainer;

// Hands out IUnknown pointers, each with a reference.
struct IEnumUnknown : IUnknown {
    static const IID& GetIID() { return IID_IEnumUnknown; }

    virtual HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** out) = 0;

protected:
    ~IEnumUnknown() = default;
};

// Told of changes in begin/end pairs; a revert pair means "read everything again".
struct IArrayObserver : IUnknown {
    static const IID& GetIID() { return IID_IArrayObserver; }

    // Only the position and count are reported, not the items, so an observer that needs the items
    // must ask the array for them.
    virtual HRESULT OnBeginInsert(IArray* array, unsigned int position, unsigned int count) = 0;
    virtual HRESULT OnEndInsert(IArray* array) = 0;
    virtual HRESULT OnBeginRemove(IArray* array, unsigned int position, unsigned int count) = 0;
    virtual HRESULT OnEndRemove(IArray* array) = 0;
    virtual HRESULT OnBeginRevert(IArray* array) = 0;
    virtual HRESULT OnEndRevert(IArray* array) = 0;
    // Takes the same position and code pair as IIndex::NotifyItemInvalid; the code is an unsigned
    // value this interface does not interpret.
    virtual HRESULT OnItemInvalid(IArray* array, unsigned int position, unsigned int code) = 0;

protected:
    ~IArrayObserver() = default;
};

struct IIndexObserver : IUnknown {
    static const IID& GetIID() { return IID_IIndexObserver; }

    // Unlike the array observer, each call carries the item with its position, so an index
    // observer can act on the item without reading the index.
    virtual HRESULT OnAddItem(IIndex* index, unsigned int position, IUnknown* item) = 0;
    virtual HRESULT OnDelItem(IIndex* index, unsigned int position, IUnknown* item) = 0;
    // A single call, where the array observer gets a begin/end revert pair.
    virtual HRESULT OnRevert(IIndex* index) = 0;
    virtual HRESULT OnItemInvalid(IIndex* index, unsigned int position, unsigned int hint) = 0;

protected:
    ~IIndexObserver() = default;
};

// 0 means the item passes.
struct IContainerTest : IUnknown {
    static const IID& GetIID() { return IID_IContainerTest; }

    // Find and FindAndQuery take this test to pick an item.
    virtual HRESULT Test(IUnknown* item) = 0;

protected:
    ~IContainerTest() = default;
};

// *result < 0: a sorts before b; 0: equal; > 0: after. The return value is not used.
struct IIndexItemCompare : IUnknown {
    static const IID& GetIID() { return IID_IIndexItemCompare; }

    // SetOrder takes this comparison to order an index.
    virtual HRESULT Compare(IUnknown* a, IUnknown* b, long* result) = 0;

protected:
    ~IIndexItemCompare() = default;
};

// Positions are unsigned 32-bit; items are held with one reference each.
struct IArray : IUnknown {
    static const IID& GetIID() { return IID_IArray; }

    virtual HRESULT AddItem(IUnknown* item) = 0;
    virtual HRESULT AttachObserver(IArrayObserver* observer) = 0;
    virtual HRESULT DetachObserver(IArrayObserver* observer) = 0;
    // 0 suspends notifications, non-zero resumes them; calls pair up.
    virtual HRESULT EnableNotifications(short enable) = 0;
    virtual HRESULT GetCount(unsigned int* count) = 0;
    // The item with one reference.
    virtual HRESULT GetItem(unsigned int position, IUnknown** out) = 0;
    // Combines GetItem with a query for iid, so out holds the interface asked for rather than a
    // plain IUnknown.
    virtual HRESULT GetItemAndQuery(unsigned int position, _GUID const& iid, IUnknown** out) = 0;
    virtual HRESULT GetEnum(IEnumUnknown** out) = 0;
    // DetachItemAt hands the removed item back through out, while DetachItem takes the item itself
    // and DeleteItem takes only a position and hands nothing back.
    virtual HRESULT DetachItemAt(unsigned int position, IUnknown** out) = 0;
    virtual HRESULT DetachItem(IUnknown* item) = 0;
    virtual HRESULT DeleteItem(unsigned int position) = 0;
    // positions points to an array of count entries.
    virtual HRESULT DeleteItems(unsigned int count, unsigned int* positions) = 0;
    virtual HRESULT Flush() = 0;

protected:
    ~IArray() = default;
};

struct IIndex : IArray {
    static const IID& GetIID() { return IID_IIndex; }

    virtual HRESULT AttachIndexObserver(IIndexObserver* observer) = 0;
    virtual HRESULT DetachIndexObserver(IIndexObserver* observer) = 0;
    virtual HRESULT NotifyItemInvalid(unsigned int position, unsigned int code) = 0;
    virtual HRESULT NotifyInvalid() = 0;
    // *position is -1 when the item is absent.
    virtual HRESULT FindItem(IUnknown* item, long* position) = 0;
    // Writes both the position of the item the test picks and the item itself; FindAndQuery adds a
    // query for iid as GetItemAndQuery does.
    virtual HRESULT Find(IContainerTest* test, unsigned int* position, IUnknown** out) = 0;
    virtual HRESULT FindAndQuery(IContainerTest* test, _GUID const& iid, unsigned int* position,
                                 IUnknown** out) = 0;
    // The name is an ICAFString, the type INameableObject::GetName returns.
    virtual HRESULT FindNamedItem(ICAFString* name, IUnknown** out) = 0;
    virtual HRESULT Cleanup() = 0;
    virtual HRESULT CreateSortedIndex(IIndex** out) = 0;
    virtual HRESULT SetOrder(IIndexItemCompare* compare) = 0;

protected:
    ~IIndex() = default;
};

struct IOrderedIndex : IIndex {
    static const IID& GetIID() { return IID_IOrderedIndex; }

    // SetItem and SwapItems have validator questions of the same shape, CanChangeItem and
    // CanSwapItems, below.
    virtual HRESULT SetItem(unsigned int position, IUnknown* item) = 0;
    virtual HRESULT SetCount(unsigned int count) = 0;
    // Position 0xFFFFFFFF appends.
    virtual HRESULT Insert(unsigned int position, IUnknown* item) = 0;
    virtual HRESULT SwapItems(unsigned int first, unsigned int second) = 0;

protected:
    ~IOrderedIndex() = default;
};

// The Create... operations hand out actions without a reference: the caller takes the first.
struct IContainer : IOrderedIndex {
    static const IID& GetIID() { return IID_IContainer; }

    // Positions here are signed int, while Insert and the other index operations take unsigned
    // int.
    virtual IAction* CreateInsertAction(ICAFString* description, int position, IUnknown* item) = 0;
    virtual IAction* CreateReplaceAction(ICAFString* description, int position, IUnknown* item) = 0;
    virtual IAction* CreateRemoveAction(ICAFString* description, int position) = 0;
    // items points to count IUnknown pointers; like the Create... operations, the action comes
    // back as the return value.
    virtual IAction* Organize(ICAFString* description, unsigned int count, IUnknown** items) = 0;
    // The category is passed by pointer, as in IObjectFactory::EnumCategory, where null names the
    // classes without a category.
    virtual HRESULT FillWithClassObjects(_GUID const* category) = 0;

protected:
    ~IContainer() = default;
};

// A handle is a slot of the container's object store.
struct IObjectDataBase : IUnknown {
    static const IID& GetIID() { return IID_IObjectDataBase; }

    // Reports a change by handle rather than by position, with an unsigned code.
    virtual HRESULT NotifyItemChanged(unsigned int handle, unsigned int code) = 0;

protected:
    ~IObjectDataBase() = default;
};

// An object with a name.
struct INameableObject : IUnknown {
    static const IID& GetIID() { return IID_INameableObject; }

    // The caller does not own the name.
    virtual ICAFString* GetName() = 0;

protected:
    ~INameableObject() = default;
};

// A non-zero result vetoes the change.
struct IContainerValidator : IUnknown {
    static const IID& GetIID() { return IID_IContainerValidator; }

    // Each question gets the container and the positions involved; CanChangeItem gets both the old
    // and the new item, and CanSwapItems gets both positions with their items.
    virtual HRESULT CanInsertItem(IContainer* container, unsigned int position, IUnknown* item) = 0;
    virtual HRESULT CanRemoveItem(IContainer* container, unsigned int position, IUnknown* item) = 0;
    virtual HRESULT CanChangeItem(IContainer* container, unsigned int position, IUnknown* oldItem,
                                  IUnknown* newItem) = 0;
    virtual HRESULT CanSwapItems(IContainer* container, unsigned int first, IUnknown* firstItem,
                                 unsigned int second, IUnknown* secondItem) = 0;

protected:
    ~IContainerValidator() = default;
};

struct IContainerItemInitializer : IUnknown {
    static const IID& GetIID() { return IID_IContainerItemInitializer; }

    // Gets the item as a bare IUnknown, so an initialiser queries it for any richer interface it
    // needs.
    virtual HRESULT InitItem(IUnknown* item) = 0;

protected:
    ~IContainerItemInitializer() = default;
};
