#include "source/Account/AccountFileWriter.h"

#include "source/OwnerOnlyFile.h"
#include "utils/TextIniFormat.h"

#include <QFileInfo>
#include <QSettings>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace account {

namespace {

struct Job {
    QString file;
    QString email;
};

// Never destroyed: a write may still be under way while the process ends.
struct Writes {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<Job> waiting;
    // Per file: the address its latest write leaves, and how many are not done.
    std::map<QString, std::pair<QString, int>> pending;
    std::function<void()> beforeWrite;
    std::thread writer;
    bool writing = false;
};

Writes& TheWrites()
{
    static Writes* const writes = new Writes;
    return *writes;
}

QString KeyOf(QString const& file)
{
    return QFileInfo(file).absoluteFilePath();
}

// A failed write is not told, as it never was: the next start asks for an address again.
void WriteNow(Job const& job)
{
    if (!job.email.isEmpty())
        MakeOwnerOnlyFile(job.file);
    QSettings settings(job.file, TextIniFormat::Format());
    if (job.email.isEmpty())
        settings.remove(kEmailKey);
    else
        settings.setValue(kEmailKey, job.email);
    settings.sync();
}

void Run(Writes& writes)
{
    std::unique_lock<std::mutex> guard(writes.lock);
    while (!writes.waiting.empty()) {
        const Job job = std::move(writes.waiting.front());
        writes.waiting.pop_front();
        const std::function<void()> hook = writes.beforeWrite;
        guard.unlock();
        if (hook)
            hook();
        WriteNow(job);
        guard.lock();
        auto entry = writes.pending.find(KeyOf(job.file));
        if (entry != writes.pending.end() && --entry->second.second == 0)
            writes.pending.erase(entry);
    }
    writes.writing = false;
    writes.idle.notify_all();
}

// Under the lock. A writer that stopped writing has only to return: joined at once.
bool StartWriter(Writes& writes)
{
    if (writes.writer.joinable())
        writes.writer.join();
    try {
        writes.writer = std::thread(Run, std::ref(writes));
    } catch (std::system_error const&) {
        return false;
    }
    writes.writing = true;
    return true;
}

} // namespace

void AccountFileWriter::Write(QString const& file, QString const& email)
{
    Writes& writes = TheWrites();
    std::unique_lock<std::mutex> guard(writes.lock);
    if (!writes.writing && !StartWriter(writes)) {
        guard.unlock();
        // No thread to be had: written here, as it always was.
        WriteNow(Job{file, email});
        return;
    }
    writes.waiting.push_back(Job{file, email});
    auto& [leaves, due] = writes.pending[KeyOf(file)];
    leaves = email;
    ++due;
}

bool AccountFileWriter::Pending(QString const& file, QString& email)
{
    Writes& writes = TheWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    auto entry = writes.pending.find(KeyOf(file));
    if (entry == writes.pending.end())
        return false;
    email = entry->second.first;
    return true;
}

void AccountFileWriter::WaitForWrites()
{
    Writes& writes = TheWrites();
    std::unique_lock<std::mutex> guard(writes.lock);
    writes.idle.wait(guard, [&writes] { return !writes.writing; });
    if (writes.writer.joinable())
        writes.writer.join();
}

void AccountFileWriter::SetBeforeWrite(std::function<void()> hook)
{
    Writes& writes = TheWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    writes.beforeWrite = std::move(hook);
}

} // namespace account
