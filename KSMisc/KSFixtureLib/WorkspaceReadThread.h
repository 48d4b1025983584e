#pragma once

// Reads the workspace file on a thread of its own, as MemBasedFixtureStore::Read
// does, and hands its classes over while later records are still being read:
// the window shows, and the user works, while a large workspace comes in.
// The classes are made on the reading thread and taken from it through the
// lock; the thread touches no store and calls nobody.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace lxe {

class WorkspaceReadThread {
public:
    explicit WorkspaceReadThread(QString path);
    // Stops the read at its next record and waits for the thread.
    ~WorkspaceReadThread();
    WorkspaceReadThread(WorkspaceReadThread const&) = delete;
    WorkspaceReadThread& operator=(WorkspaceReadThread const&) = delete;

    // The classes read since the last call, in file order.
    std::vector<ReadClass> Take();
    // True once nothing more comes but what Take still gives.
    bool HasEnded() const;
    // Blocks until the read has ended.
    void Wait();
    // Records read so far, and those the file declares (0 until the first is read).
    std::uint32_t Done() const { return mDone; }
    std::uint32_t Declared() const { return mDeclared; }
    // The file's report; only once the read has ended.
    WorkspaceFileRead const& Outcome() const { return mOutcome; }
    QString const& Path() const { return mPath; }

private:
    void Run();

    const QString mPath;
    mutable std::mutex mMutex;
    std::vector<ReadClass> mArrived;
    bool mEnded = false;
    WorkspaceFileRead mOutcome;
    std::atomic<bool> mStop{false};
    std::atomic<std::uint32_t> mDone{0};
    std::atomic<std::uint32_t> mDeclared{0};
    std::thread mThread;
};

} // namespace lxe
