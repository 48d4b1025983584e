#pragma once

// An index: an ordered list of handles over an ObjectStore, so the same items
// can be seen in several orders without copies. The index follows its store
// (items added, removed or reverted through any index of the store) and tells
// its own observers of each change in begin/end pairs. Observers may suspend
// the pairs and get one revert pair instead when they resume.

#include "CAF/CAFCore/CafCoreIndexContainer.h"
#include "CAF/CAFCore/CafCoreObjectStore.h"
#include "util/IndirectArray.h"

#include <cstdint>

namespace CAFCore {

class IndexObserver {
public:
    virtual ~IndexObserver() = default;
    // Forget what is known of the index; read it again at the end.
    virtual void OnBeginRevert() = 0;
    virtual void OnEndRevert() = 0;
    virtual void OnBeginInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item) = 0;
    virtual void OnEndInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item) = 0;
    virtual void OnBeginDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item) = 0;
    virtual void OnEndDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item) = 0;
    virtual void OnItemInvalid(unsigned int pos, ObjectHandle handle, IUnknown* item, unsigned int code) = 0;
    virtual void OnReplaceItem(unsigned int pos, ObjectHandle oldHandle, IUnknown* oldItem,
                               ObjectHandle newHandle, IUnknown* newItem) = 0;
};

class Index : public ObjectStoreObserver {
public:
    // Marks a position whose item was exchanged or replaced.
    static constexpr unsigned int kItemChanged = 0x80000000u;

    explicit Index(ObjectStore& store);
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index() override;

    // ---- what the store reports
    void OnOSNewItem(ObjectHandle handle, IUnknown* item) override;
    void OnOSDelItem(ObjectHandle handle, IUnknown* item) override;
    // Drops the handles whose items left the store (all of them after a flush).
    void OnOSRevert() override;
    void OnOSItemInvalid(ObjectHandle handle, IUnknown* item, unsigned int code) override;

    // ---- contents; positions must be below the count
    virtual bool AddItem(IUnknown* item);
    virtual bool DetachItem(unsigned int pos);
    // *out receives the item with a reference.
    virtual bool DetachItem(unsigned int pos, IUnknown** out);
    // Empties the index and its whole store.
    virtual void Flush();
    virtual void GetItem(unsigned int pos, IUnknown** out) const;
    // The first position of exactly this pointer, or ObjectHandle::InvalidHandle.
    virtual unsigned int Find(IUnknown* item) const;
    virtual IUnknown* operator[](unsigned int pos) const;
    virtual void InvalidateItem(unsigned int pos, unsigned int code);
    virtual void Invalidate();

    unsigned int GetCount() const { return mContainer.GetCount(); }
    ObjectHandle GetHandle(unsigned int pos) const;
    ObjectStore& GetStore() const { return mStore; }
    // Appends null items up to count positions; never shrinks.
    void Grow(unsigned int count);
    void CheckHandleMapIntegrity() const { mContainer.CheckHandleMapIntegrity(); }

    // ---- observers
    void AddObserver(IndexObserver* observer);
    void DetachObserver(IndexObserver* observer);
    void Suspend() { ++mSuspendCount; }
    // The last Resume sends one revert pair; without a Suspend it returns false.
    bool Resume();
    bool IsSuspended() const { return mSuspendCount != 0; }

    class SuspendNotifies {
    public:
        explicit SuspendNotifies(Index& index) : mIndex(index) { mIndex.Suspend(); }
        SuspendNotifies(const SuspendNotifies&) = delete;
        SuspendNotifies& operator=(const SuspendNotifies&) = delete;
        ~SuspendNotifies() { mIndex.Resume(); }

    private:
        Index& mIndex;
    };

    // ---- iteration over items and over handles
    class iterator {
    public:
        iterator(Index const* index, unsigned int pos) : mIndex(index), mPos(pos) {}
        IUnknown* operator*() const { return (*mIndex)[mPos]; }
        iterator& operator++()
        {
            ++mPos;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++mPos;
            return old;
        }
        bool operator==(iterator const& other) const { return mPos == other.mPos; }
        bool operator!=(iterator const& other) const { return mPos != other.mPos; }
        unsigned int Position() const { return mPos; }

    private:
        Index const* mIndex;
        unsigned int mPos;
    };
    class handle_itr {
    public:
        handle_itr(Index const* index, unsigned int pos) : mIndex(index), mPos(pos) {}
        ObjectHandle operator*() const { return mIndex->GetHandle(mPos); }
        handle_itr& operator++()
        {
            ++mPos;
            return *this;
        }
        handle_itr operator++(int)
        {
            handle_itr old = *this;
            ++mPos;
            return old;
        }
        bool operator==(handle_itr const& other) const { return mPos == other.mPos; }
        bool operator!=(handle_itr const& other) const { return mPos != other.mPos; }

    private:
        Index const* mIndex;
        unsigned int mPos;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, GetCount()); }
    handle_itr beginh() const { return handle_itr(this, 0); }
    handle_itr endh() const { return handle_itr(this, GetCount()); }

    // ---- notifications, skipped while suspended
    void NotifyBeginInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item);
    void NotifyEndInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item);
    void NotifyBeginDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item);
    void NotifyEndDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item);
    void NotifyBeginRevert();
    void NotifyEndRevert();
    void NotifyItemInvalid(unsigned int pos, ObjectHandle handle, IUnknown* item, unsigned int code);
    void NotifyReplaceItem(unsigned int pos, ObjectHandle oldHandle, IUnknown* oldItem,
                           ObjectHandle newHandle, IUnknown* newItem);

protected:
    // Sets the busy flag for a scope: the index's own store edits come back as
    // store reports that it must not apply twice.
    class BusyScope {
    public:
        explicit BusyScope(Index& index) : mIndex(index), mWasBusy(index.mBusy) { mIndex.mBusy = true; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        ~BusyScope() { mIndex.mBusy = mWasBusy; }

    private:
        Index& mIndex;
        bool mWasBusy;
    };

    // Appends a handle with its begin/end insert pair.
    void AppendHandle(ObjectHandle handle, IUnknown* item);
    void CheckPosition(unsigned int pos) const;
    template <class Call>
    void ForEachObserver(Call call);

    utl::IndirectArray<IndexObserver, utl::OwnsLifetimeManager<IndexObserver>> mObservers;
    IndexContainer mContainer;
    std::uint32_t mSuspendCount = 0;
    ObjectStore& mStore;
    bool mBusy = false;
};

} // namespace CAFCore
