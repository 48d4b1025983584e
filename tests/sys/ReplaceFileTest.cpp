#include "sys/ReplaceFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

} // namespace
