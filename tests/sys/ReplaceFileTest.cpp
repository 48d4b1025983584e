#include "sys/ReplaceFile.h"

#include "Support/FileKinds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("replace-file-test-" + std::to_string(::getpid()));
        fs::create_directories(mDir);
        mPath = (mDir / "file").string();
        std::ofstream(mPath, std::ios::binary) << "old";
    }
    void TearDown() override { fs::remove_all(mDir); }

    std::string Content() const
    {
        std::ifstream in(mPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t FileCount() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(mDir), fs::directory_iterator()));
    }

    fs::path mDir;
    std::string mPath;
};

TEST_F(ReplaceFileTest, PiecesMakeTheNewFile)
{
    EXPECT_TRUE(
        sys::ReplaceFile(mPath, [](sys::FileSink const& sink) { return sink("one ", 4) && sink("two", 3); }));
    EXPECT_EQ(Content(), "one two");
    EXPECT_EQ(FileCount(), 1u);
}

// A producer that fails or throws half-way leaves the old file whole and no
// partial file beside it.
TEST_F(ReplaceFileTest, FailedProducerKeepsTheOldFile)
{
    EXPECT_FALSE(sys::ReplaceFile(mPath, [](sys::FileSink const& sink) { return sink("new", 3) && false; }));
    EXPECT_EQ(Content(), "old");
    EXPECT_EQ(FileCount(), 1u);

    EXPECT_THROW(sys::ReplaceFile(mPath,
                                  [](sys::FileSink const& sink) -> bool {
                                      sink("new", 3);
                                      throw std::runtime_error("no memory");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(Content(), "old");
    EXPECT_EQ(FileCount(), 1u);
}

// A workspace kept elsewhere through a link: every save reaches the file the
// link leads to, in that file's folder, and the link stays a link.
TEST_F(ReplaceFileTest, ALinkStaysAndItsTargetTakesEverySave)
{
    struct Case {
        const char* name;
        // The link's text, relative to mDir or absolute, and a second link in between.
        bool absolute;
        bool chained;
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", false, false, true},
        {"absolute link", true, false, true},
        {"link to a link", false, true, true},
        {"dangling link: the target is made", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path synced = mDir / "synced";
        fs::create_directories(synced);
        const fs::path target = synced / "Workspace.db";
        if (c.targetExists) {
            std::ofstream(target, std::ios::binary) << "old";
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        }
        const fs::path link = mDir / "Workspace.db";
        const fs::path linkText = c.absolute ? target : fs::path("synced/Workspace.db");
        if (c.chained) {
            fs::create_symlink(linkText, mDir / "middle");
            fs::create_symlink("middle", link);
        } else {
            fs::create_symlink(linkText, link);
        }
        for (const char* content : {"first save", "second save"}) {
            ASSERT_TRUE(sys::ReplaceFile(link.string(), std::string(content)));
            EXPECT_TRUE(fs::is_symlink(link));
            std::ifstream in(target, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), content);
        }
        if (c.targetExists)
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        // Nothing is left beside the link or beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 1);
        fs::remove(link);
        fs::remove(mDir / "middle");
        fs::remove_all(synced);
    }
}

TEST_F(ReplaceFileTest, LinksInALoopAreRefusedAndStay)
{
    const fs::path first = mDir / "a";
    fs::create_symlink("b", first);
    fs::create_symlink("a", mDir / "b");
    errno = 0;
    EXPECT_FALSE(sys::ReplaceFile(first.string(), std::string("new")));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(first));
    EXPECT_EQ(FileCount(), 3u);
}

// A new file is as private as the user's umask asks; a replaced one keeps its
// own mode, whatever the umask.
TEST_F(ReplaceFileTest, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    struct Case {
        const char* name;
        mode_t umask;
        int oldMode; // -1: no file there before
        int want;
    };
    const Case cases[] = {
        {"new, umask 077", 077, -1, 0600},
        {"new, umask 022", 022, -1, 0644},
        {"new, umask 027", 027, -1, 0640},
        {"replaced 0640, umask 077", 077, 0640, 0640},
        {"replaced 0600, umask 022", 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(mPath);
        if (c.oldMode >= 0) {
            std::ofstream(mPath, std::ios::binary) << "old";
            ASSERT_EQ(::chmod(mPath.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        {
            const ks::test::UmaskScope mask(c.umask);
            ASSERT_TRUE(sys::ReplaceFile(mPath, std::string("new")));
        }
        EXPECT_EQ(ks::test::ModeOf(mPath), c.want);
        EXPECT_EQ(Content(), "new");
        EXPECT_EQ(FileCount(), 1u);
    }
}

// A file made for the user's work alone: exactly its mode whatever the umask,
// and never over what is at the path, a link to nothing included.
TEST_F(ReplaceFileTest, ANewFileIsMadeOnlyWhereNothingIs)
{
    const auto write = [](std::string const& path) {
        return sys::WriteNewFile(path, 0600, [](sys::FileSink const& sink) { return sink("work", 4); });
    };
    for (const mode_t umask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(umask);
        const std::string path = (mDir / "new").string();
        {
            const ks::test::UmaskScope mask(umask);
            ASSERT_TRUE(write(path));
        }
        EXPECT_EQ(ks::test::ModeOf(path), 0600);
        fs::remove(path);
    }

    const fs::path elsewhere = mDir / "elsewhere";
    struct Case {
        const char* name;
        bool link;
        bool fileThere; // at the path, or where the link leads
    };
    const Case cases[] = {
        {"a file", false, true},
        {"a link to nothing", true, false},
        {"a link to a file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path taken = mDir / "taken";
        const fs::path file = c.link ? elsewhere : taken;
        if (c.fileThere)
            std::ofstream(file, std::ios::binary) << "theirs";
        if (c.link)
            fs::create_symlink(elsewhere, taken);
        errno = 0;
        EXPECT_FALSE(write(taken.string()));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(fs::is_symlink(taken), c.link);
        EXPECT_EQ(fs::exists(file), c.fileThere);
        if (c.fileThere) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), "theirs");
        }
        fs::remove(taken);
        fs::remove(elsewhere);
    }

    // A producer that gives up leaves nothing.
    const std::string path = (mDir / "given-up").string();
    EXPECT_FALSE(
        sys::WriteNewFile(path, 0600, [](sys::FileSink const& sink) { return sink("w", 1) && false; }));
    EXPECT_FALSE(fs::exists(path));
}

// The bytes of a range of another file join the new one where the system
// copies them itself and where this process must (a sink without a file);
// a range past the other file's end fails as the source's fault, a sink that
// takes nothing more as its own.
TEST_F(ReplaceFileTest, RangesOfAnotherFileAreCopiedIn)
{
    const std::string other = (mDir / "other").string();
    std::ofstream(other, std::ios::binary) << "0123456789";
    const int from = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    bool sourceFailed = true;
    ASSERT_TRUE(sys::ReplaceFile(mPath, [&](sys::FileSink const& sink) {
        return sink("<", 1) && sink.CopyRange(from, 2, 3, sourceFailed) && sink(">", 1);
    }));
    EXPECT_EQ(Content(), "<234>");
    EXPECT_FALSE(sourceFailed);

    std::string written;
    const sys::FileSink byHand([&written](const void* bytes, std::size_t count) {
        written.append(static_cast<const char*>(bytes), count);
        return true;
    });
    EXPECT_TRUE(byHand.CopyRange(from, 7, 3, sourceFailed));
    EXPECT_EQ(written, "789");
    EXPECT_FALSE(byHand.CopyRange(from, 8, 3, sourceFailed));
    EXPECT_TRUE(sourceFailed);
    EXPECT_FALSE(sys::ReplaceFile(
        mPath, [&](sys::FileSink const& sink) { return sink.CopyRange(from, 9, 5, sourceFailed); }));
    EXPECT_TRUE(sourceFailed);
    EXPECT_EQ(Content(), "<234>");
    const sys::FileSink full([](const void*, std::size_t) { return false; });
    EXPECT_FALSE(full.CopyRange(from, 0, 3, sourceFailed));
    EXPECT_FALSE(sourceFailed);
    ::close(from);
    EXPECT_EQ(FileCount(), 2u);
}

// The identity a save gives is that of the file it leaves, and any write to
// that file changes it.
TEST_F(ReplaceFileTest, TheIdentityOfTheNewFileIsGiven)
{
    sys::FileIdentity written;
    ASSERT_TRUE(sys::ReplaceFile(
        mPath, [](sys::FileSink const& sink) { return sink("new", 3); }, &written));
    const int fd = ::open(mPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    sys::FileIdentity now;
    ASSERT_TRUE(sys::IdentityOf(fd, now));
    EXPECT_EQ(now, written);
    EXPECT_EQ(now.size, 3u);
    // Within the clock's step a write would keep the time: it lands after it.
    struct timespec const later[2] = {{0, UTIME_OMIT}, {now.modifiedSeconds - 10, 0}};
    ASSERT_EQ(::futimens(fd, later), 0);
    ASSERT_TRUE(sys::IdentityOf(fd, now));
    EXPECT_NE(now, written);
    ::close(fd);
}

// What a test's leftover holds: one that starts so is cut short.
constexpr char kCut[] = "cut";
bool StartsCut(int fd)
{
    char start[sizeof kCut - 1] = {};
    return ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start)
        && std::equal(start, start + sizeof start, kCut);
}

// A start removes the new files that saves killed half-way left behind: this
// user's, cut short, that nobody writes (a writer holds a lock on its file),
// named as a replacement of this version or the one before names them, beside
// the file or beside the file a link leads to. One of those names that holds
// more (a save ended after its last byte, a copy of the user's) stays, and so
// does anything else of such a name; the start tells of them, not of those
// being written.
TEST_F(ReplaceFileTest, AStartRemovesTheNewFilesNobodyWritesThatAreCutShort)
{
    const fs::path synced = mDir / "synced";
    fs::create_directories(synced);
    fs::create_symlink("synced/file", mDir / "link");
    struct Case {
        fs::path path;
        bool cut;
        bool removed;
        bool told;
    };
    const Case cases[] = {
        {mDir / "file.velmora-saving-Ab12Cd", true, true, false},
        {mDir / "file.saving-Ab12Cd", true, true, false},
        {synced / "file.velmora-saving-zzzzzz", true, true, false},
        {mDir / "file.velmora-saving-Whole1", false, false, true},
        {mDir / "file.saving-before", false, false, true},
        {synced / "file.velmora-saving-held01", true, false, false},
        {mDir / "file.backup", true, false, false},
        {mDir / "file.velmora-saving-toolong", true, false, false},
        {mDir / "file.velmora-saving-ab.12c", true, false, false},
        {mDir / "other.velmora-saving-Ab12Cd", true, false, false},
    };
    for (const Case& c : cases)
        std::ofstream(c.path, std::ios::binary) << (c.cut ? "cut" : "whole");
    fs::create_symlink("file", mDir / "file.velmora-saving-link01");
    fs::create_directory(mDir / "file.saving-folder");
    const int held = ::open((synced / "file.velmora-saving-held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const sys::LeftBeside beside = sys::RemoveAbandonedReplacements(mPath, StartsCut);
    EXPECT_EQ(beside.removed, 2);
    const sys::LeftBeside throughTheLink =
        sys::RemoveAbandonedReplacements((mDir / "link").string(), StartsCut);
    EXPECT_EQ(throughTheLink.removed, 1);
    std::vector<std::string> told = beside.kept;
    told.insert(told.end(), throughTheLink.kept.begin(), throughTheLink.kept.end());
    std::vector<std::string> wanted = {(mDir / "file.saving-before").string(),
                                       (mDir / "file.saving-folder").string(),
                                       (mDir / "file.velmora-saving-Whole1").string(),
                                       (mDir / "file.velmora-saving-link01").string()};
    EXPECT_EQ(told, wanted);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
    EXPECT_TRUE(fs::is_symlink(mDir / "file.velmora-saving-link01"));
    EXPECT_TRUE(fs::is_directory(mDir / "file.saving-folder"));
    ::close(held);
    EXPECT_EQ(sys::RemoveAbandonedReplacements((mDir / "link").string(), StartsCut).removed, 1);
}

// The earliest version's saves left "file.u3Mo2G" and the like, unlocked. A
// start removes one cut short once the file has been saved since (it is
// older), and keeps a newer one (a save of that version may still be writing
// it), a locked one, one that holds more than a cut save (the user's copy:
// "cp file file.bak001"), a name that is a word or a number, and those of a
// file that is not there. It tells of those it kept but for the locked ones
// and the words and numbers, which it never took for a save's.
TEST_F(ReplaceFileTest, AStartRemovesTheEarliestVersionsLeftoversOnceTheFileWasSavedSince)
{
    struct Case {
        const char* name;
        int age; // seconds before the file was saved; negative: after
        bool cut;
        bool locked;
        bool removed;
        bool told;
    };
    const Case cases[] = {
        {"file.u3Mo2G", 60, true, false, true, false},
        {"file.AB12cd", 1, true, false, true, false},
        {"file.a1b2c3", 3600, true, false, true, false},
        {"file.Zq9XkP", -60, true, false, false, true},
        {"file.Rt5Lw2", 60, true, true, false, false},
        {"file.bak001", 2 * 86400, false, false, false, true},
        {"file.copy01", 2 * 86400, false, false, false, true},
        {"file.BackUp", 2 * 86400, false, false, false, true},
        {"file.v2save", 2 * 86400, false, false, false, true},
        {"file.Old123", 2 * 86400, false, false, false, true},
        {"file.ORIG01", 2 * 86400, false, false, false, true},
        {"file.backup", 60, true, false, false, false},
        {"file.Backup", 60, true, false, false, false},
        {"file.BACKUP", 60, true, false, false, false},
        {"file.240102", 60, true, false, false, false},
        {"file.u3Mo2", 60, true, false, false, false},
        {"file.u3Mo2G7", 60, true, false, false, false},
        {"other.u3Mo2G", 60, true, false, false, false},
        {"gone.u3Mo2G", 60, true, false, false, false},
    };
    struct stat saved {};
    ASSERT_EQ(::stat(mPath.c_str(), &saved), 0);
    std::vector<int> locks;
    std::vector<std::string> told;
    for (const Case& c : cases) {
        const fs::path path = mDir / c.name;
        std::ofstream(path, std::ios::binary) << (c.cut ? "cut" : "whole");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {saved.st_mtim.tv_sec - c.age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        if (c.told)
            told.push_back(path.string());
        if (!c.locked)
            continue;
        locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }

    const sys::LeftBeside gone = sys::RemoveAbandonedReplacements((mDir / "gone").string(), StartsCut);
    EXPECT_EQ(gone.removed, 0);
    EXPECT_EQ(gone.kept, std::vector<std::string>{(mDir / "gone.u3Mo2G").string()});
    const sys::LeftBeside beside = sys::RemoveAbandonedReplacements(mPath, StartsCut);
    EXPECT_EQ(beside.removed, 3);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(beside.kept, told);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(mDir / c.name), !c.removed) << c.name;
    for (const int fd : locks)
        ::close(fd);
}

// A save under way is never taken for an abandoned one, however cut short
// it is, nor told of, and finds its file where it left it.
TEST_F(ReplaceFileTest, ASaveUnderWayKeepsItsNewFile)
{
    sys::LeftBeside left;
    ASSERT_TRUE(sys::ReplaceFile(mPath, [&](sys::FileSink const& sink) {
        left = sys::RemoveAbandonedReplacements(mPath, [](int) { return true; });
        return sink("new", 3);
    }));
    EXPECT_EQ(left.removed, 0);
    EXPECT_TRUE(left.kept.empty());
    EXPECT_EQ(Content(), "new");
    EXPECT_EQ(FileCount(), 1u);
}

} // namespace
