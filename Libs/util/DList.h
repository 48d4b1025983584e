#pragma once

// An intrusive doubly linked list. Classes that live in a list derive from
// DListBase::Item; an item belongs to at most one list at a time and removes
// itself when destroyed. An owning list deletes its items when flushed or
// destroyed. DList<T> is the typed form for items of class T.

#include "Base/Assert.h"

#include <cstdint>
#include <type_traits>

class DListBase {
public:
    class Item {
    public:
        Item() = default;
        // A copy is in no list.
        Item(const Item&) {}
        Item& operator=(const Item&) { return *this; }
        virtual ~Item() { Remove(); }

        // Unlinks the item and clears its links and list. Harmless when not linked.
        void Remove();

        Item* GetNext() const { return mNext; }
        Item* GetPrev() const { return mPrev; }
        DListBase* GetList() const { return mList; }

    private:
        friend class DListBase;
        Item* mNext = nullptr;
        Item* mPrev = nullptr;
        DListBase* mList = nullptr;
    };

    using Callback = int (*)(Item* item, void* context);

    explicit DListBase(bool owns = true);
    DListBase(const DListBase&) = delete;
    DListBase& operator=(const DListBase&) = delete;
    virtual ~DListBase();

    void Append(Item* item);
    void AddAfter(Item* item, Item* after);
    void AddBefore(Item* item, Item* before);
    void Remove(Item* item);
    void Detach(Item* item, bool del);
    void Flush();

    // Calls fn for each item, first to last; 1 from fn stops the walk and is
    // returned, else 0. fn may remove (or delete) the item it was given.
    int forEach(Callback fn, void* context);
    template <class F>
    int forEach(F&& fn)
    {
        using Fn = std::remove_reference_t<F>;
        return forEach([](Item* item, void* context) -> int { return (*static_cast<Fn*>(context))(item); },
                       const_cast<void*>(static_cast<const void*>(&fn)));
    }

    Item* GetFirst() const { return mFirst; }
    Item* GetLast() const { return mLast; }
    unsigned int GetCount() const { return static_cast<unsigned int>(mCount); }
    bool Owns() const { return mOwns; }

protected:
    bool IsLinked(const Item* item) const;
    void Unlink(Item* item);
    void Unhook(Item* item);
    void Link(Item* item, Item* prev, Item* next);
    void CheckEnds() const;

    bool mOwns;
    Item* mLast = nullptr;
    Item* mFirst = nullptr;
    Item* mWalk = nullptr; // the item forEach is visiting
    std::int32_t mCount = 0;
};

template <class T>
class DList : public DListBase {
public:
    using DListBase::DListBase;

    T* GetFirst() const { return static_cast<T*>(mFirst); }
    T* GetLast() const { return static_cast<T*>(mLast); }
    static T* GetNext(const T* item) { return static_cast<T*>(item->GetNext()); }
    static T* GetPrev(const T* item) { return static_cast<T*>(item->GetPrev()); }

    template <class F>
    int forEach(F&& fn)
    {
        return DListBase::forEach([&fn](Item* item) -> int { return fn(static_cast<T*>(item)); });
    }
};
