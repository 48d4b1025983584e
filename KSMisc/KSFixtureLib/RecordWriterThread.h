#pragma once

// Runs the last step of writing a file's records on a thread of its own, one
// record behind the caller: while one record is finished and written there,
// the caller prepares the next. Only the record's text crosses threads.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lxe {

class RecordWriterThread {
public:
    // Finishes and writes one record (which it may spend); false when the
    // record could not be written.
    using WriteRecord = std::function<bool(std::string& record)>;

    explicit RecordWriterThread(WriteRecord write);
    // Waits for the record being written; records not yet started are
    // dropped.
    ~RecordWriterThread();
    RecordWriterThread(RecordWriterThread const&) = delete;
    RecordWriterThread& operator=(RecordWriterThread const&) = delete;

    // Takes the next record and gives back a spent buffer in its place, so
    // that the buffers' memory serves every record. False once a record could
    // not be written: nothing more is written.
    bool Put(std::string& record);
    // Waits until every record taken is written; false when one could not
    // be. What the writing step threw is thrown here.
    bool Finish();

private:
    void Run();

    WriteRecord mWrite;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mPending;
    bool mHasPending = false;
    bool mWriting = false;
    bool mStopping = false;
    bool mFailed = false;
    std::exception_ptr mThrown;
    std::thread mThread;
};

} // namespace lxe
