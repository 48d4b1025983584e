#include "source/SentryIntegration/CrashHandler.h"

#include "source/SentryIntegration/ReportWriter.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kBreadcrumbSlots = 100;
constexpr std::size_t kAltStackSize = 256 * 1024;

// Set by the first fatal signal and never cleared: from then on no published text
// is freed, since the report may be reading it.
std::atomic<bool> gReporting{false};
std::atomic<unsigned long> gSequence{0};

// One text that a crash report may read at any moment. A replaced text is freed
// only while no report is being written; the report raises its flag before it
// reads, and Publish swaps before it looks at the flag, so one of them sees the other.
class PublishedText {
public:
    void Publish(std::string text) { Retire(mText.exchange(new std::string(std::move(text)))); }
    void Clear() { Retire(mText.exchange(nullptr)); }
    const std::string* Get() const { return mText.load(); }

private:
    static void Retire(std::string* old)
    {
        if (!gReporting.load())
            delete old;
    }

    std::atomic<std::string*> mText{nullptr};
};

// Never destroyed: a signal may come during exit.
PublishedText& gTags = *new PublishedText;
PublishedText& gUser = *new PublishedText;
PublishedText* const gBreadcrumbs = new PublishedText[kBreadcrumbSlots];
std::atomic<std::uint64_t> gBreadcrumbCount{0};

struct Installation {
    ReportSetup setup;
    struct sigaction previous[kSignalCount];
    void* altStack = MAP_FAILED;
    stack_t previousAltStack{};
    pthread_t thread{};
};

std::atomic<Installation*> gInstallation{nullptr};

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

void WriteText(ReportWriter& writer, const std::string* text)
{
    if (text != nullptr)
        writer.Write(text->data(), text->size());
}

// Everything after the first line and before the backtrace.
void WriteCommonParts(ReportWriter& writer, const ReportSetup& setup)
{
    writer.Write(setup.header.data(), setup.header.size());
    WriteText(writer, gTags.Get());
    const std::string* user = gUser.Get();
    if (user != nullptr)
        WriteText(writer, user);
    else
        writer.Write("user: null\n");
    const std::uint64_t count = gBreadcrumbCount.load();
    const std::uint64_t first = count > kBreadcrumbSlots ? count - kBreadcrumbSlots : 0;
    for (std::uint64_t i = first; i < count; ++i)
        WriteText(writer, gBreadcrumbs[i % kBreadcrumbSlots].Get());
    for (const Attachment& attachment : setup.attachments)
        writer.AddAttachment(attachment.path.c_str(), attachment.copyName.c_str());
}

void WriteCrashReport(const ReportSetup& setup, int signal)
{
    ReportWriter writer(setup.reportsDir.c_str(), gSequence.fetch_add(1));
    if (!writer.Begin())
        return;
    writer.Write("signal: ");
    writer.WriteNumber(static_cast<unsigned long long>(signal));
    writer.Write(" ");
    writer.Write(SignalName(signal));
    writer.Write("\n");
    WriteCommonParts(writer, setup);
    writer.Write("backtrace:\n");
    writer.WriteBacktrace();
    writer.Finish();
}

// The signal is blocked while its handler runs, so it arrives, with the default
// action, as soon as the handler returns.
void Reraise(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void OnFatalSignal(int signal, siginfo_t*, void*)
{
    if (gReporting.exchange(true)) {
        // Another thread is reporting; its signal ends the process.
        for (;;)
            ::pause();
    }
    const Installation* installation = gInstallation.load();
    if (installation != nullptr)
        WriteCrashReport(installation->setup, signal);
    Reraise(signal);
}

bool InstallAltStack(Installation& installation)
{
    installation.altStack =
        ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (installation.altStack == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = installation.altStack;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, &installation.previousAltStack) == 0)
        return true;
    ::munmap(installation.altStack, kAltStackSize);
    installation.altStack = MAP_FAILED;
    return false;
}

void RestoreHandlers(const Installation& installation, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        ::sigaction(kSignals[i], &installation.previous[i], nullptr);
}

// The alternate stack is the installing thread's; on another thread it stays mapped.
void RestoreAltStack(Installation& installation)
{
    if (!pthread_equal(installation.thread, pthread_self()))
        return;
    ::sigaltstack(&installation.previousAltStack, nullptr);
    ::munmap(installation.altStack, kAltStackSize);
}

} // namespace

bool InstallCrashHandler(ReportSetup setup)
{
    if (gInstallation.load() != nullptr)
        return false;
    auto installation = std::make_unique<Installation>();
    installation->setup = std::move(setup);
    installation->thread = pthread_self();
    if (!InstallAltStack(*installation))
        return false;
    // The first backtrace loads the unwinder, which a signal handler must not do.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    gInstallation.store(installation.get());

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &installation->previous[i]) != 0) {
            RestoreHandlers(*installation, i);
            RestoreAltStack(*installation);
            gInstallation.store(nullptr);
            return false;
        }
    }
    installation.release();
    return true;
}

void UninstallCrashHandler()
{
    Installation* installation = gInstallation.load();
    if (installation == nullptr)
        return;
    RestoreHandlers(*installation, kSignalCount);
    gInstallation.store(nullptr);
    if (gReporting.load())
        return;
    RestoreAltStack(*installation);
    delete installation;
    gTags.Clear();
    gUser.Clear();
    for (std::size_t i = 0; i < kBreadcrumbSlots; ++i)
        gBreadcrumbs[i].Clear();
    gBreadcrumbCount.store(0);
}

void PublishTags(std::string text)
{
    gTags.Publish(std::move(text));
}

void PublishUser(std::string text)
{
    gUser.Publish(std::move(text));
}

void PublishBreadcrumb(std::string text)
{
    gBreadcrumbs[gBreadcrumbCount.fetch_add(1) % kBreadcrumbSlots].Publish(std::move(text));
}

bool WriteEventReport(const std::string& firstLine)
{
    const Installation* installation = gInstallation.load();
    if (installation == nullptr)
        return false;
    ReportWriter writer(installation->setup.reportsDir.c_str(), gSequence.fetch_add(1));
    if (!writer.Begin())
        return false;
    writer.Write(firstLine.data(), firstLine.size());
    WriteCommonParts(writer, installation->setup);
    return writer.Finish();
}

} // namespace crash
