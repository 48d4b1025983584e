#include "util/DList.h"

// Also forgets the list: an unlinked item that still pointed at its list would
// unlink a second time in its destructor, or reach a list already destroyed.
void DListBase::Item::Remove()
{
    if (mList != nullptr && mList->IsLinked(this))
        mList->Unlink(this);
    mNext = nullptr;
    mPrev = nullptr;
    mList = nullptr;
}

DListBase::DListBase(bool owns) : mOwns(owns)
{
}

DListBase::~DListBase()
{
    if (mOwns) {
        while (mFirst != nullptr)
            delete mFirst; // its destructor unlinks it
        return;
    }
    // Items outlive a non-owning list: leave none pointing at it.
    while (mFirst != nullptr)
        Remove(mFirst);
}

// Linked: in this list with neighbours, or its only item.
bool DListBase::IsLinked(const Item* item) const
{
    return item->mList == this && (item->mPrev != nullptr || item->mNext != nullptr || mFirst == item);
}

// Locals named so that a failure quotes "first && last".
void DListBase::CheckEnds() const
{
    const Item* first = mFirst;
    const Item* last = mLast;
    if (mCount != 0)
        KS_ASSERT(first && last);
}

void DListBase::Unlink(Item* item)
{
    if (item->mPrev != nullptr)
        item->mPrev->mNext = item->mNext;
    else
        mFirst = item->mNext;
    if (item->mNext != nullptr)
        item->mNext->mPrev = item->mPrev;
    else
        mLast = item->mPrev;
    if (mWalk == item)
        mWalk = item->mPrev;
    --mCount;
    item->mNext = nullptr;
    item->mPrev = nullptr;
    CheckEnds();
}

// Takes an item out of whatever list it is linked in before it is added.
void DListBase::Unhook(Item* item)
{
    if (item->mList != nullptr && item->mList->IsLinked(item))
        item->mList->Unlink(item);
}

// Links a free item between prev and next (either may be null for an end).
void DListBase::Link(Item* item, Item* prev, Item* next)
{
    item->mList = this;
    item->mPrev = prev;
    item->mNext = next;
    if (prev != nullptr)
        prev->mNext = item;
    else
        mFirst = item;
    if (next != nullptr)
        next->mPrev = item;
    else
        mLast = item;
    ++mCount;
    CheckEnds();
}

void DListBase::Append(Item* item)
{
    if (item == nullptr)
        return;
    Unhook(item);
    Link(item, mLast, nullptr);
}

void DListBase::AddAfter(Item* item, Item* after)
{
    if (item == nullptr || item == after)
        return;
    Unhook(item);
    if (after == nullptr)
        Link(item, nullptr, mFirst);
    else
        Link(item, after, after->mNext);
}

void DListBase::AddBefore(Item* item, Item* before)
{
    if (item == nullptr || item == before)
        return;
    Unhook(item);
    if (before == nullptr)
        Link(item, mLast, nullptr);
    else
        Link(item, before->mPrev, before);
}

void DListBase::Remove(Item* item)
{
    if (item == nullptr || item->mList != this)
        return;
    if (IsLinked(item))
        Unlink(item);
    item->mList = nullptr;
}

void DListBase::Detach(Item* item, bool del)
{
    if (item == nullptr)
        return;
    Remove(item);
    if (del)
        delete item;
}

void DListBase::Flush()
{
    while (mFirst != nullptr) {
        if (mOwns)
            delete mFirst;
        else
            Remove(mFirst);
    }
}

int DListBase::forEach(Callback fn, void* context)
{
    Item* const outerWalk = mWalk;
    Item* item = mFirst;
    int result = 0;
    while (item != nullptr) {
        mWalk = item;
        if (fn(item, context) == 1) {
            result = 1;
            break;
        }
        // Removing the visited item moved the cursor to its predecessor.
        if (mWalk == item)
            item = item->mNext;
        else
            item = mWalk != nullptr ? mWalk->mNext : mFirst;
    }
    mWalk = outerWalk;
    return result;
}
