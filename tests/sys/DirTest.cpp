/*
 * Checks sys::Dir's path handling: separator runs are collapsed in narrow and wide text alike,
 * file URLs become plain paths, and the application data folder is chosen from XDG_DATA_HOME or
 * HOME and made on disk. It also checks that MakePath makes nested folders, that the application
 * folder is the one holding the running executable, and that the wide forms end the program. The
 * AppDataPathTest fixture keeps the two environment variables as they were before each test and
 * puts them back afterwards. It also gives each test a fresh folder under /tmp and removes it at
 * the end.
 */
#include "sys/Dir.h"
#include "sys/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

TEST(DirSeparators, CollapseRunsOfSlashes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    };
    // Both directions get the same expected text, because only runs of '/' are collapsed here. For
    // example, "a//b///c/" gives "a/b/c/": the trailing slash is kept, and a leading run shrinks
    // to a single slash.
    const Case kCases[] = {
        {"runs", "a//b///c/", "a/b/c/"},
        {"no separator", "abc", "abc"},
        {"empty", "", ""},
        {"leading run", "///x", "/x"},
        {"single", "/a/b", "/a/b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.text);
        // A byte-by-byte widening is enough because every case text is ASCII.
        const std::wstring wide(text.begin(), text.end());
        const std::wstring wideWant(c.want, c.want + std::strlen(c.want));
        EXPECT_EQ(sys::Dir::FromNativeSeparators(text), c.want);
        EXPECT_EQ(sys::Dir::ToNativeSeparators(text), c.want);
        EXPECT_EQ(sys::Dir::FromNativeSeparators(wide), wideWant);
        EXPECT_EQ(sys::Dir::ToNativeSeparators(wide), wideWant);
        // A Dir built from wide text holds the collapsed form as its Path.
        EXPECT_EQ(sys::Dir(wide).Path(), wideWant);
    }
}

TEST(DirSeparators, OnlySlashIsASeparator)
{
    EXPECT_TRUE(sys::Dir::IsSepChar('/'));
    EXPECT_TRUE(sys::Dir::IsSepChar(L'/'));
    // A backslash or a colon stays an ordinary character, so text holding one passes through the
    // conversions unchanged.
    EXPECT_FALSE(sys::Dir::IsSepChar('\\'));
    EXPECT_FALSE(sys::Dir::IsSepChar(L':'));
}

TEST(DirFolderUrl, StripsSchemeAndDecodesEscapes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    };
    const Case kCases[] = {
        {"localhost",
         "file://localhost/Users/a/Library/Application%20Support/",
         "/Users/a/Library/Application Support/"},
        {"empty host",
         "file:///Users/a/Library/Application%20Support/",
         "/Users/a/Library/Application Support/"},
        {"utf-8 escapes", "file:///home/J%C3%BCrgen/", "/home/J\xC3\xBCrgen/"},
        {"lower-case hex", "file:///a%2fb/", "/a/b/"},
        {"malformed escapes kept", "file:///a%2/b%zz/c%", "/a%2/b%zz/c%"},
        {"NUL escape kept", "file:///a%00b/", "/a%00b/"},
        {"plain path untouched", "/home/u/100%25/", "/home/u/100%25/"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::Dir::PathFromFolderUrl(c.text), c.want);
    }
}

// Points the data root at a fresh temporary folder and restores the environment.
class AppDataPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedXdg = Get("XDG_DATA_HOME");
        mSavedHome = Get("HOME");
        // mkdtemp writes the made folder's name over the XXXXXX in place, so pattern names that
        // folder afterwards.
        char pattern[] = "/tmp/ks-appdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", mSavedXdg);
        Restore("HOME", mSavedHome);
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    static std::optional<std::string> Get(const char* name)
    {
        const char* value = std::getenv(name);
        // nullopt marks a variable that was unset, as distinct from one set to empty, so Restore
        // unsets it rather than setting it to "".
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::string mRoot;
    std::optional<std::string> mSavedXdg;
    std::optional<std::string> mSavedHome;
};

TEST_F(AppDataPathTest, AbsoluteXdgDataHomeIsCreatedAndEndsInSlash)
{
    const std::string dir = mRoot + "/data/share";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // The folder does not exist beforehand; the call makes it, parents included, and the returned
    // path gets exactly one slash added.
    EXPECT_EQ(sys::Dir::GetAppDataPathA(), dir + "/");
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(AppDataPathTest, TrailingSlashIsNotDoubled)
{
    const std::string dir = mRoot + "/xdg/";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // A value that already ends in '/' is returned as given, with no second slash.
    EXPECT_EQ(sys::Dir::GetAppDataPathA(), dir);
}

TEST_F(AppDataPathTest, PercentInAFolderNameSurvives)
{
    const std::string dir = mRoot + "/100%25 sure/";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // A '%' in a real folder name is never treated as a URL escape, so the returned path still
    // contains the literal "%25".
    EXPECT_EQ(sys::Dir::GetAppDataPathA(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(AppDataPathTest, RelativeOrEmptyXdgFallsBackToHome)
{
    setenv("HOME", mRoot.c_str(), 1);
    // An XDG_DATA_HOME that is relative, empty or unset is ignored, and HOME plus "/.local/share/"
    // is used instead.
    for (const char* xdg : {"relative/share", ""}) {
        SCOPED_TRACE(xdg);
        setenv("XDG_DATA_HOME", xdg, 1);
        EXPECT_EQ(sys::Dir::GetAppDataPathA(), mRoot + "/.local/share/");
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(sys::Dir::GetAppDataPathA(), mRoot + "/.local/share/");
    EXPECT_TRUE(fs::is_directory(mRoot + "/.local/share"));
}

TEST_F(AppDataPathTest, MakePathCreatesParentsOnce)
{
    // Doubled slashes inside the path are accepted. The first call returns true because it made
    // the folders, and the second returns false because they already exist, leaving keep.txt in
    // place.
    const std::string path = mRoot + "//TolmiraGroup/Velmora//Logs/";
    EXPECT_TRUE(sys::Dir::MakePath(path));
    EXPECT_TRUE(fs::is_directory(mRoot + "/TolmiraGroup/Velmora/Logs"));
    std::ofstream(mRoot + "/TolmiraGroup/Velmora/Logs/keep.txt") << "x";
    EXPECT_FALSE(sys::Dir::MakePath(path));
    EXPECT_TRUE(fs::exists(mRoot + "/TolmiraGroup/Velmora/Logs/keep.txt"));
}

TEST_F(AppDataPathTest, MakePathFailsUnderAFile)
{
    std::ofstream(mRoot + "/file") << "x";
    // A regular file in the middle of the path makes the call fail, and nothing is made below it.
    EXPECT_FALSE(sys::Dir::MakePath(mRoot + "/file/sub"));
    EXPECT_FALSE(fs::exists(mRoot + "/file/sub"));
}

TEST(DirApplication, IsTheExecutablesFolder)
{
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // The expected folder is the parent of /proc/self/exe's target, with no trailing slash.
    EXPECT_EQ(sys::Dir::GetApplicationDirA(), exe.parent_path().string());
}

TEST(DirApplication, ShortBufferFailsWithoutWritingPastIt)
{
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    char small[8] = "unset";
    // size goes in as the buffer's capacity and comes back as the length needed, NUL included.
    // With 4 bytes the call returns -1 and writes nothing into small. For example, "/a/b" would
    // need 5.
    std::uint32_t size = 4;
    EXPECT_EQ(GetExecutablePath(small, &size), -1);
    EXPECT_EQ(size, exe.size() + 1);
    EXPECT_STREQ(small, "unset");

    // The '#' fill means c_str ends at the path only if the call wrote the terminating NUL.
    std::string exact(size, '#');
    EXPECT_EQ(GetExecutablePath(exact.data(), &size), 0);
    EXPECT_EQ(std::string(exact.c_str()), exe);
}

TEST(DirDeathTest, WideFormsAreNotAvailable)
{
    // Each wide call runs in a child process and must die with an assertion message that begins as
    // matched here.
    EXPECT_DEATH(sys::Dir::GetAppDataPathW(), "Assertion failed: 0, file ");
    EXPECT_DEATH(sys::Dir::MakePath(std::wstring(L"/tmp/x")), "Assertion failed: 0, file ");
}

} // namespace
