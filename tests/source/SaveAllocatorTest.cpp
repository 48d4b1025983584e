// The workspace save under another allocator than glibc's, preloaded as a
// user may run the program (LD_PRELOAD): a rename and Save Workspace end as
// they do under glibc's own, the file holds the rename, and the program,
// quit as the user quits it, ends well and leaves nothing beside the file.
// The program runs as the benchmarks' save_child, started as velmora is,
// unsanitized: a sanitizer's own allocator takes no other. scripts/test.sh
// names the release tree's (KS_SAVE_CHILD).

#include "WorkspaceTestUtil.h"

#include "source/AppRun.h"
#include "Support/EnvironmentRestore.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "util/COMArray.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The parameters the program gave glibc's allocator while a test listens.
std::vector<velmora::HeapParameter>* gMalloptCalls = nullptr;

} // namespace

// The test program's own mallopt stands before the C library's (or a
// sanitizer's): it notes what the program asks while a test listens, and
// passes every call on.
extern "C" int mallopt(int parameter, int value) noexcept
{
    if (gMalloptCalls != nullptr)
        gMalloptCalls->push_back({parameter, value});
    using Mallopt = int (*)(int, int);
    static const auto next = reinterpret_cast<Mallopt>(::dlsym(RTLD_NEXT, "mallopt"));
    return next != nullptr ? next(parameter, value) : 0;
}

namespace {

constexpr char kUnreachable[] = "127.0.0.1:1";

struct Allocator {
    char const* name;
    // The library preloaded; empty for glibc's own.
    char const* library;
};

void PrintTo(Allocator const& allocator, std::ostream* out)
{
    *out << allocator.name;
}

// Where the dynamic loader finds the library, empty when it is not installed.
QString InstalledLibrary(char const* library)
{
    for (char const* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib",
                               "/usr/local/lib"}) {
        const QString path = QDir(QString::fromLatin1(folder)).filePath(QString::fromLatin1(library));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void WriteFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::vector<std::string> NamesSavedIn(QString const& path)
{
    QFile file(path);
    std::vector<std::string> names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QByteArray bytes = file.readAll();
    for (COMPtr<lxe::FixtureClass> const& fixtureClass :
         lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size())).mClasses)
        names.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
    return names;
}

class SaveAllocatorTest : public ::testing::TestWithParam<Allocator> {
protected:
    // A signed-in user whose workspace holds three fixtures, the server
    // caches in place and the servers out of reach.
    void SetUp() override
    {
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        {
            lxe::LocalFixtureDB cache(lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromLatin1(kUnreachable)));
        }
        mWorkspace = QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString());
        qputenv("XDG_DATA_HOME", data);
        utl::InterfaceArray<IFixtureClass> classes(4, 0, 4, true, true);
        for (char const* name : {"One", "Two", "Three"})
            classes.Add(ws_test::CheckedClass(name).Get());
        WriteFile(mWorkspace, QByteArray::fromStdString(lxe::WorkspaceFile::Encode(classes)));
        WriteFile(mConfig.path() + "/TolmiraGroup/VelmoraAccount.ini", "[General]\nemail=user@example.com\n");
        WriteFile(mConfig.path() + "/TolmiraGroup/Velmora.conf",
                  QByteArray("[General]\nProductionServerHost=") + kUnreachable + "\nPublicServerHost="
                      + kUnreachable + "\nDevServerHost=" + kUnreachable + "\n");
    }

    QProcessEnvironment Environment(QString const& preloaded) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", mData.path());
        environment.insert("XDG_CONFIG_HOME", mConfig.path());
        environment.insert("XDG_RUNTIME_DIR", mData.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (!preloaded.isEmpty())
            environment.insert("LD_PRELOAD", preloaded);
        return environment;
    }

    QTemporaryDir mData;
    QTemporaryDir mConfig;
    QString mWorkspace;
};

TEST_P(SaveAllocatorTest, ARenameSavedUnderItIsKept)
{
#ifndef KS_SAVE_CHILD
    GTEST_SKIP() << "needs an unsanitized save_child: scripts/test.sh names the release tree's (KS_SAVE_CHILD)";
#else
    QString preloaded;
    if (GetParam().library != nullptr) {
        preloaded = InstalledLibrary(GetParam().library);
        if (preloaded.isEmpty())
            GTEST_SKIP() << GetParam().library << " is not installed";
    }
    QProcess child;
    child.setProcessEnvironment(Environment(preloaded));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KS_SAVE_CHILD), {QStringLiteral("rename"), QStringLiteral("Renamed")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("saved 1 1 "))) << said.toStdString();
    EXPECT_EQ(NamesSavedIn(mWorkspace), (std::vector<std::string>{"Renamed", "Two", "Three"}));
    EXPECT_EQ(QDir(QFileInfo(mWorkspace).absolutePath()).entryList({QStringLiteral("Workspace.*")}, QDir::Files),
              QStringList(QStringLiteral("Workspace.db")));
#endif
}

INSTANTIATE_TEST_SUITE_P(Allocators,
                         SaveAllocatorTest,
                         ::testing::Values(Allocator{"glibc", nullptr}, Allocator{"jemalloc", "libjemalloc.so.2"}),
                         [](::testing::TestParamInfo<Allocator> const& info) { return info.param.name; });

// The program keeps freed heap through glibc's trim and mapping thresholds
// and bounds the number of heap arenas, each unless the user set it: by its
// variable, or among glibc's tunables.
TEST(HeapSettingsTest, EachYieldsToTheUsersOwn)
{
    struct Case {
        char const* name;
        std::map<std::string, std::string> environment;
        std::vector<int> set;
    };
    const Case kCases[] = {
        {"none of the user's", {}, {M_TRIM_THRESHOLD, M_MMAP_THRESHOLD, M_ARENA_MAX}},
        {"the trim threshold's variable", {{"MALLOC_TRIM_THRESHOLD_", "0"}}, {M_MMAP_THRESHOLD, M_ARENA_MAX}},
        {"the mapping threshold's variable", {{"MALLOC_MMAP_THRESHOLD_", "4096"}}, {M_TRIM_THRESHOLD, M_ARENA_MAX}},
        {"the trim threshold's tunable",
         {{"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0:glibc.malloc.trim_threshold=0"}},
         {M_MMAP_THRESHOLD, M_ARENA_MAX}},
        {"every tunable",
         {{"GLIBC_TUNABLES",
           "glibc.malloc.mmap_threshold=4096:glibc.malloc.arena_max=1:glibc.malloc.trim_threshold=0"}},
         {}},
        {"the number of arenas' variable", {{"MALLOC_ARENA_MAX", "1"}}, {M_TRIM_THRESHOLD, M_MMAP_THRESHOLD}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto variable = [&c](char const* name) -> char const* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::vector<int> set;
        for (velmora::HeapParameter const& parameter : velmora::HeapParametersToSet(variable))
            set.push_back(parameter.parameter);
        EXPECT_EQ(set, c.set);
    }
}

// The program's own path: TuneHeap reads the user's settings from the
// process's environment, and gives glibc's allocator only the parameters
// the user left alone, with the program's values.
TEST(HeapSettingsTest, TheProgramsTuningReadsTheUsersEnvironment)
{
    struct Case {
        char const* name;
        std::map<std::string, std::string> environment;
        std::vector<std::pair<int, int>> set;
    };
    const Case kCases[] = {
        {"none of the user's", {}, {{M_TRIM_THRESHOLD, 64 << 20}, {M_MMAP_THRESHOLD, 32 << 20}, {M_ARENA_MAX, 2}}},
        {"the number of arenas' variable",
         {{"MALLOC_ARENA_MAX", "1"}},
         {{M_TRIM_THRESHOLD, 64 << 20}, {M_MMAP_THRESHOLD, 32 << 20}}},
        {"the number of arenas' tunable",
         {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=1"}},
         {{M_TRIM_THRESHOLD, 64 << 20}, {M_MMAP_THRESHOLD, 32 << 20}}},
        {"the thresholds' variable and tunable",
         {{"MALLOC_TRIM_THRESHOLD_", "0"}, {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=4096"}},
         {{M_ARENA_MAX, 2}}},
    };
    char const* const kNames[] = {"MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_ARENA_MAX",
                                  "GLIBC_TUNABLES"};
    const EnvironmentRestore restores[] = {EnvironmentRestore(kNames[0]), EnvironmentRestore(kNames[1]),
                                           EnvironmentRestore(kNames[2]), EnvironmentRestore(kNames[3])};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        for (char const* name : kNames)
            qunsetenv(name);
        for (auto const& [name, value] : c.environment)
            qputenv(name.c_str(), QByteArray::fromStdString(value));
        std::vector<velmora::HeapParameter> calls;
        gMalloptCalls = &calls;
        velmora::TuneHeap();
        gMalloptCalls = nullptr;
        std::vector<std::pair<int, int>> set;
        for (velmora::HeapParameter const& call : calls)
            set.emplace_back(call.parameter, call.value);
        EXPECT_EQ(set, c.set);
    }
}

} // namespace
