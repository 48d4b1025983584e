#include "json++/FreeInBackground.h"

#include "json++/NodePool.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace jsonxx {
namespace {

// Never destroyed, and its thread never joined: a tree may be handed over by
// destructors during exit.
class Disposal {
public:
    // False when the thread cannot run or a tree already waits.
    bool Take(std::unique_ptr<Object>& tree)
    {
        const std::lock_guard<std::mutex> guard(mLock);
        if (mWaiting || !Started())
            return false;
        mWaiting = std::move(tree);
        mWake.notify_one();
        return true;
    }

private:
    bool Started()
    {
        if (mStarted)
            return true;
        try {
            std::thread([this] { Run(); }).detach();
            mStarted = true;
        } catch (std::system_error const&) {
        }
        return mStarted;
    }

    [[noreturn]] void Run()
    {
        for (;;) {
            std::unique_ptr<Object> tree;
            {
                std::unique_lock<std::mutex> guard(mLock);
                mWake.wait(guard, [this] { return mWaiting != nullptr; });
                tree = std::move(mWaiting);
            }
            tree.reset();
            detail::NodePool::ShareFreeBlocks();
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::unique_ptr<Object> mWaiting;
    bool mStarted = false;
};

Disposal& TheDisposal()
{
    static Disposal* const sDisposal = new Disposal;
    return *sDisposal;
}

} // namespace

void FreeInBackground(std::unique_ptr<Object> tree) noexcept
{
    if (!TheDisposal().Take(tree))
        tree.reset();
}

} // namespace jsonxx
