#include "sys/ReplaceFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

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
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()));
    }

    fs::path mDir;
    std::string mPath;
};

TEST_F(ReplaceFileTest, PiecesMakeTheNewFile)
{
    EXPECT_TRUE(sys::ReplaceFile(mPath, [](sys::FileSink const& sink) {
        return sink("one ", 4) && sink("two", 3);
    }));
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

} // namespace
