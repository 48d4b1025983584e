#include "source/AppRun.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/CafCore.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "MacWin/my_windows.h"
#include "source/Account/AccountService.h"
#include "source/ExitHandOver.h"
#include "source/OwnerOnlyFile.h"
#include "source/SentryIntegration/SentryConfigProvider.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/WorkspaceRecovery.h"
#include "source/WorkspaceTree.h"
#include "sys/ExitFirst.h"
#include "sys/Trace/Trace.h"
#include "utils/SettingWarnings.h"
#include "utils/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSplashScreen>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The resources live in a static library; the macro must be used outside any namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(Velmora);
}

namespace {

void StartFramework()
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    KS_ASSERT(CAFEventMapAccessor::Get());
    KS_ASSERT(DebugEventSourceAccessor::Get());
}

void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

int gTerminationPipe[2] = {-1, -1};
// Read by work that runs the event loop without socket notifiers, where the
// pipe's notifier waits: a CEF file's read.
std::atomic<bool> gTerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void OnTerminationSignal(int)
{
    gTerminationRequested = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gTerminationPipe[0], &byte, 1);
}

// The desktop session ends a program with SIGTERM: that closes the main window
// without the close button's question (or its open box), and the workspace is
// saved after the event loop. SIGINT likewise, and SIGHUP: the terminal that
// started the program was closed.
class TerminationWatch {
public:
    explicit TerminationWatch(AppMainWindow& window)
    {
        gTerminationRequested = false;
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gTerminationPipe) != 0)
            return;
        mNotifier = std::make_unique<QSocketNotifier>(gTerminationPipe[1], QSocketNotifier::Read);
        QObject::connect(mNotifier.get(), &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(gTerminationPipe[1], &byte, 1);
            // A modal dialog would hold the close back; its loop ends first.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            window.CloseLeavingSaveToRun();
            QCoreApplication::quit();
        });
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t n = 0; n < kSignals.size(); ++n)
            ::sigaction(kSignals[n], &action, &mOld[n]);
        mInstalled = true;
    }
    ~TerminationWatch()
    {
        if (!mInstalled)
            return;
        for (std::size_t n = 0; n < kSignals.size(); ++n)
            ::sigaction(kSignals[n], &mOld[n], nullptr);
        mNotifier.reset();
        ::close(gTerminationPipe[0]);
        ::close(gTerminationPipe[1]);
        gTerminationPipe[0] = gTerminationPipe[1] = -1;
    }
    TerminationWatch(TerminationWatch const&) = delete;
    TerminationWatch& operator=(TerminationWatch const&) = delete;

private:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
    std::unique_ptr<QSocketNotifier> mNotifier;
    std::array<struct sigaction, kSignals.size()> mOld = {};
    bool mInstalled = false;
};

} // namespace

namespace velmora {

namespace {

// How far an ending has gone: after exit() began, no widget, cache or
// registry of Qt's may be touched, and the message log is gone.
enum class Ending { kWidgetsStand, kExitBegun };

// Nobody is left to ask at an ending: the workspace goes to a recovery file,
// said on the standard error and, while it stands, in the log; the process
// ends with the exit code that tells of it. Where nothing changed since the
// file was read or saved, the file holds the work: no recovery file.
int KeepUnsavedWorkspace(AppMainWindow& window, int code, Ending ending)
{
    lxe::KSFixtureLib& library = window.GetFixtureLibrary();
    if (library.WorkspaceHoldsItsFile())
        return code;
    const QString written = WriteWorkspaceRecovery(library, ending == Ending::kWidgetsStand);
    const QString text = RecoveryWrittenText(written);
    if (ending == Ending::kWidgetsStand)
        window.AddString(text.toStdString(), true, false);
    std::fprintf(stderr, "Velmora: %s\n", text.toLocal8Bit().constData());
    return written.isEmpty() ? kWorkspaceLostExitCode : kWorkspaceUnsavedExitCode;
}

// The save of a run's end, unless the sign-in failed or closing the window
// already saved (or the user chose to quit without); the run's exit code.
int SaveAtTheEnd(AppMainWindow& window, int code, Ending ending)
{
    // A fixture file still being read is not waited for: it adds nothing.
    window.GetWorkspaceTree()->mModel->StopFileReads();
    if (window.SignInFailed() || window.WorkspaceSettled()
        || window.SaveWorkspaceAtEnding(ending == Ending::kWidgetsStand))
        return code;
    return KeepUnsavedWorkspace(window, code, ending);
}

// Qt's X11 plugin ends the process with exit(1) from inside the event loop
// when the display connection breaks (the X server went first): the save
// after the loop would never run. While an object lives, the workspace is
// saved on the way out: when Qt says the connection broke, on the GUI thread
// just before it exits, with everything still in place; else, on any other
// exit from the GUI thread, by a process exit handler armed again whenever the
// sync threads made a registry of Qt's, so it runs before those go; other
// objects made since may be gone, so it saves the workspace, touches nothing
// else and ends the process. Either way the sync threads (replaced ones too)
// are stopped and the account file written first, and work left in a
// recovery file ends the run with its own code. An exit() on another thread
// waits in that handler while the GUI thread, woken as by a signal, does the
// same (ExitHandOver).
class ExitSave {
public:
    explicit ExitSave(AppMainWindow& window)
    {
        // Read only after the window, which is stored after it.
        smWindowThread = std::this_thread::get_id();
        smWindow = &window;
        smPreviousHandler = qInstallMessageHandler(OnMessage);
        // Qt made registries of its own while the window was built.
        HandExitsOver();
        WatchHandOver(window);
    }
    ~ExitSave()
    {
        ExitHandOver::Get().Close();
        smWindow = nullptr;
        qInstallMessageHandler(smPreviousHandler.load());
        mHandOverNotifier.reset();
        for (int& end : smHandOverPipe)
            ::close(std::exchange(end, -1));
    }
    ExitSave(ExitSave const&) = delete;
    ExitSave& operator=(ExitSave const&) = delete;

    // The run's end after its event loop; the run's exit code. Where an
    // exit() on another thread waits, the process ends here.
    int EndRun(int code)
    {
        AppMainWindow* window = smWindow.exchange(nullptr);
        if (window == nullptr || !ExitHandOver::Get().Begin())
            return code;
        code = SaveAtTheEnd(*window, code, Ending::kWidgetsStand);
        ExitHandOver::Get().End({code, window->ChangesDiscarded()});
        return code;
    }

    // Once the workspace is saved the process ends here, with exit()'s status
    // or, when the work went to a recovery file (or was lost), with its own
    // code: the teardown that follows would destroy Qt's registries under
    // Qt's own threads (the network's, with a request out), and nothing may
    // stop those once exit() began. On another thread, the window's thread
    // does it (ExitHandOver).
    static void SaveOnExit(int status)
    {
        if (std::this_thread::get_id() != smWindowThread.load())
            ExitHandOver::Get().Wait(status, kHandOverBound);
        AppMainWindow* window = smWindow.load();
        if (window == nullptr || !ExitHandOver::Get().Begin())
            return;
        ExitHandOver::Get().End(SaveOnce(*window, Ending::kExitBegun), status);
    }

private:
    // From an exit() on another thread to the process's end: the window's
    // thread answers an event and saves what changed within it.
    static constexpr std::chrono::seconds kHandOverBound{10};

    // The notifier wakes the window's thread in any of its event loops, as a signal does.
    void WatchHandOver(AppMainWindow& window)
    {
        std::string lost = RecoveryWrittenText(QString()).toStdString();
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, smHandOverPipe) != 0) {
            ExitHandOver::Get().Open(nullptr, std::move(lost));
            return;
        }
        mHandOverNotifier = std::make_unique<QSocketNotifier>(smHandOverPipe[1], QSocketNotifier::Read);
        QObject::connect(
            mHandOverNotifier.get(), &QSocketNotifier::activated, &window, [] { TakeHandOver(); });
        const int wake = smHandOverPipe[0];
        ExitHandOver::Get().Open(
            [wake] {
                // Long work that runs no notifier stops at its next step.
                gTerminationRequested = true;
                const char byte = 1;
                [[maybe_unused]] const ssize_t written = ::write(wake, &byte, 1);
            },
            std::move(lost));
    }

    static void OnMessage(QtMsgType type, QMessageLogContext const& context, QString const& text)
    {
        if (const QtMessageHandler previous = smPreviousHandler.load())
            previous(type, context, text);
        // Qt's own words, the last before its exit(1).
        if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke")))
            return;
        AppMainWindow* window = smWindow.load();
        if (window == nullptr || std::this_thread::get_id() != smWindowThread || !ExitHandOver::Get().Begin())
            return;
        const ExitHandOver::Ending ending = SaveOnce(*window, Ending::kWidgetsStand);
        ExitHandOver::Get().End(ending);
        if (ending.code != 0)
            std::exit(ending.code);
    }

    // On the window's thread, for an exit() on another: the work is kept as
    // exit()'s handler keeps it, and the process ends. The sync threads go on:
    // the one that called exit() waits in it and would never be joined.
    // Nothing touches the display, whose connection that thread may hold.
    static void TakeHandOver()
    {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(smHandOverPipe[1], &byte, 1);
        AppMainWindow* window = smWindow.load();
        if (window == nullptr || !ExitHandOver::Get().Begin())
            return;
        ExitHandOver::Get().End(KeepWork(*window, Ending::kExitBegun));
    }

    // The sync threads are stopped first: they would use what the exit
    // handlers take down, and the save waits for nothing of theirs.
    static ExitHandOver::Ending SaveOnce(AppMainWindow& window, Ending ending)
    {
        window.GetFixtureLibrary().StopSyncThreads();
        return KeepWork(window, ending);
    }

    // The run's exit code: not 0 when the workspace went to a recovery file.
    static ExitHandOver::Ending KeepWork(AppMainWindow& window, Ending ending)
    {
        // A sign-in or sign-out still writing the account file ends first, whole.
        account::AccountService::WaitForWrites();
        const int code = SaveAtTheEnd(window, 0, ending);
        // Joined by the save, or stopped here where none was due.
        window.GetFixtureLibrary().StopRead();
        return {code, window.ChangesDiscarded()};
    }

    static inline std::atomic<AppMainWindow*> smWindow{nullptr};
    // Exit handlers on other threads read it.
    static inline std::atomic<std::thread::id> smWindowThread;
    // Messages come from every thread.
    static inline std::atomic<QtMessageHandler> smPreviousHandler{nullptr};
    static inline int smHandOverPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> mHandOverNotifier;
};

} // namespace

void HandExitsOver()
{
    sys::RunFirstAtExit(ExitSave::SaveOnExit);
}

bool TerminationRequested()
{
    return gTerminationRequested;
}

std::vector<HeapParameter> HeapParametersToSet(std::function<char const*(char const*)> const& variable)
{
    std::vector<HeapParameter> parameters;
#if defined(__GLIBC__)
    // Several lists of every mode of a large library. Setting one limit ends
    // glibc's own tuning of the other: blocks up to its largest mapping size
    // come from the kept heap too, rather than from mappings made anew.
    // glibc keeps that much free in each arena and would make up to eight
    // per core, each reserving 64 MB of address space: two bound what stays
    // kept, and leave room under a limit of the address space.
    struct Setting {
        HeapParameter set;
        char const* variable;
        char const* tunable;
    };
    static constexpr Setting kSettings[] = {
        {{M_TRIM_THRESHOLD, 64 << 20}, "MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"},
        {{M_MMAP_THRESHOLD, 32 << 20}, "MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"},
        {{M_ARENA_MAX, 2}, "MALLOC_ARENA_MAX", "glibc.malloc.arena_max"},
    };
    char const* tunables = variable("GLIBC_TUNABLES");
    for (Setting const& setting : kSettings) {
        if (variable(setting.variable) == nullptr
            && (tunables == nullptr || std::strstr(tunables, setting.tunable) == nullptr))
            parameters.push_back(setting.set);
    }
#endif
    return parameters;
}

void TuneHeap()
{
#if defined(__GLIBC__)
    for (HeapParameter const& set : HeapParametersToSet(std::getenv))
        mallopt(set.parameter, set.value);
#endif
}

void StartTracing()
{
    sys::trace::SetApplicationName("Velmora");
    sys::trace::SetCompanyName("TolmiraGroup");
    sys::trace::EnableAppLog(true);
    sys::trace::EnableBootLog(true);
    sys::trace::Start();
    SettingWarnings::Route();
}

std::unique_ptr<sentry::SentryWrapper> StartCrashReporting()
{
    sentry::SentryConfigProvider provider;
    try {
        return std::make_unique<sentry::SentryWrapper>(&provider);
    } catch (const std::exception& error) {
        sys::trace::Group& bootlog = sys::trace::groups::bootlog;
        if (bootlog.IsEnabled()) {
            std::lock_guard<sys::trace::Group> lock(bootlog);
            bootlog.GetStream() << "Sentry initialization failed. Error message: " << error.what() << '\0';
            bootlog.TraceMsg(sys::trace::Error);
        }
        return nullptr;
    }
}

void NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tolmiragroup.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
}

void ApplyFixtureCipherKey()
{
    const QByteArray stored = GlobalSettings::getValue<QByteArray>("FixtureCipherKey");
    lxe::FixtureCipherKey key{};
    if (stored.size() != static_cast<int>(key.size()))
        return;
    std::copy(stored.begin(), stored.end(), key.begin());
    lxe::FixtureClass::SetCipherKey(key);
}

void ApplyCacheLimit()
{
    // The key table holds the range; out of it the default is used.
    lxe::LocalFixtureDB::SetMaxDefinitionBytes(GlobalSettings::getValue<int>("CacheDefinitionMaxBytes"));
}

void ProtectSettingsFile()
{
    MakeOwnerOnlyFile(GlobalSettings::fileName());
}

int run(QApplication& application, RunOptions const& options)
{
    // Past the file-size limit a write fails, and the failed save is reported
    // and cleaned up, rather than the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    HandExitsOver();
    InitResources();
    const QPixmap picture(QStringLiteral(":/Velmora Splash Screen.png"));
    QSplashScreen splash(picture);
    splash.show();
    if (options.startFramework)
        StartFramework();
    ApplyFixtureCipherKey();
    ApplyCacheLimit();
    ProtectSettingsFile();
    RegisterEditorPanels();

    HandExitsOver();
    auto window = std::make_unique<AppMainWindow>(nullptr, options.shell);
    bool looping = false;
    QObject::connect(window.get(), &AppMainWindow::SignInRefused, &application, [&looping, &application] {
        if (looping)
            application.exit(1);
    });
    const auto termination = std::make_unique<TerminationWatch>(*window);
    // From here on: the splash screen's own event loop runs events too.
    auto exitSave = std::make_unique<ExitSave>(*window);
    if (options.onWindow)
        options.onWindow(*window);
    ReportWorkspaceRecovery(*window, *window);
    window->show();
    splash.finish(window.get());
    // The splash screen waits for the window in an event loop of its own: a
    // sign-in that failed there, or a window closed there, ends the run as
    // the main loop would have.
    int code = window->SignInFailed() ? 1 : 0;
    if (!window->SignInFailed() && window->isVisible()) {
        looping = true;
        code = application.exec();
        looping = false;
    }
    code = exitSave->EndRun(code);
    // A fixture file's read stopped by the ending may still be letting go of
    // what it built: that goes with the process, rather than be waited for.
    if (window->GetWorkspaceTree()->mModel->FileReadStillEnding())
        ExitHandOver::EndProcess({code, window->ChangesDiscarded()}, code);
    window.reset();
    if (options.startFramework)
        StopFramework();
    return code;
}

} // namespace velmora
