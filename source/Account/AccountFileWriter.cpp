#include "source/Account/AccountFileWriter.h"

#include "source/OwnerOnlyFile.h"
#include "sys/OrderedJobs.h"
#include "utils/TextIniFormat.h"

#include <QFileInfo>
#include <QSettings>

#include <map>
#include <mutex>
#include <utility>

namespace account {

namespace {

// Never destroyed: a write may still be under way while the process ends.
struct Writes {
    std::mutex lock;
    // Per file: the address its latest write leaves, and how many are not done.
    std::map<QString, std::pair<QString, int>> pending;
    std::function<void()> beforeWrite;
    sys::OrderedJobs writer;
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
void WriteNow(QString const& file, QString const& email)
{
    if (!email.isEmpty())
        MakeOwnerOnlyFile(file);
    QSettings settings(file, TextIniFormat::Format());
    if (email.isEmpty())
        settings.remove(kEmailKey);
    else
        settings.setValue(kEmailKey, email);
    settings.sync();
}

void WriteAsked(Writes& writes, QString const& file, QString const& email)
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> guard(writes.lock);
        hook = writes.beforeWrite;
    }
    if (hook)
        hook();
    WriteNow(file, email);
    const std::lock_guard<std::mutex> guard(writes.lock);
    const auto entry = writes.pending.find(KeyOf(file));
    if (entry != writes.pending.end() && --entry->second.second == 0)
        writes.pending.erase(entry);
}

} // namespace

void AccountFileWriter::Write(QString const& file, QString const& email)
{
    Writes& writes = TheWrites();
    {
        const std::lock_guard<std::mutex> guard(writes.lock);
        auto& [leaves, due] = writes.pending[KeyOf(file)];
        leaves = email;
        ++due;
    }
    writes.writer.Give([&writes, file, email] { WriteAsked(writes, file, email); });
}

bool AccountFileWriter::Pending(QString const& file, QString& email)
{
    Writes& writes = TheWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    const auto entry = writes.pending.find(KeyOf(file));
    if (entry == writes.pending.end())
        return false;
    email = entry->second.first;
    return true;
}

void AccountFileWriter::WaitForWrites()
{
    TheWrites().writer.Wait();
}

void AccountFileWriter::SetBeforeWrite(std::function<void()> hook)
{
    Writes& writes = TheWrites();
    const std::lock_guard<std::mutex> guard(writes.lock);
    writes.beforeWrite = std::move(hook);
}

} // namespace account
