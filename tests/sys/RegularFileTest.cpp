/*
 * Tests sys::ReadWholeFile, which reads only regular files, following links to them. Every other
 * kind of path is refused at once with a reason that starts with a fixed text. A size limit
 * refuses larger files, and an optional callback is told the progress after each piece and can
 * stop the read. Each test works in a folder named after the process id, made in SetUp and removed
 * in TearDown.
 */
#include "sys/RegularFile.h"

#include "Support/FifoWatchdog.h"
#include "Support/FileKinds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short: a socket's path has room for about a hundred bytes.
        mDir = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    fs::path mDir;
};

// Only a regular file is read, and nothing else holds the reader: each of the
// others is refused at once with its reason.
TEST_F(RegularFileTest, OnlyAFileIsReadAndTheRestSayWhatTheyAre)
{
    struct Case {
        const char* name;
        std::function<std::string(fs::path const&)> make; // gives the path to read
        const char* reason; // empty: read
    };
    const Case cases[] = {
        {"file",
         [](fs::path const& dir) {
             std::ofstream(dir / "file", std::ios::binary) << "content";
             return (dir / "file").string();
         },
         ""},
        {"link to a file",
         [](fs::path const& dir) {
             std::ofstream(dir / "target", std::ios::binary) << "content";
             // The relative link text "target" resolves inside the link's own folder.
             fs::create_symlink("target", dir / "link");
             return (dir / "link").string();
         },
         ""},
        {"folder", [](fs::path const& dir) { return dir.string(); }, "Is a directory"},
        {"FIFO",
         [](fs::path const& dir) {
             const std::string path = (dir / "fifo").string();
             // EXPECT rather than ASSERT, because a fatal assertion cannot return from a lambda
             // that returns a string.
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "it is a named pipe (FIFO), not a file"},
        {"socket",
         [](fs::path const& dir) {
             const std::string path = (dir / "socket").string();
             EXPECT_TRUE(ks::test::MakeSocketFile(path));
             return path;
         },
         "it is a socket, not a file"},
        {"device", [](fs::path const&) { return std::string("/dev/null"); }, "it is a device, not a file"},
        {"missing",
         [](fs::path const& dir) { return (dir / "missing").string(); },
         "No such file or directory"},
        {"link to nothing",
         [](fs::path const& dir) {
             // The link's target never exists, so the refusal comes from the link, not from a
             // missing file.
             fs::create_symlink(dir / "gone", dir / "dangling");
             return (dir / "dangling").string();
         },
         "it is a link to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(mDir);
        // bytes starts as "stale" so the test shows that a refused read leaves it empty.
        std::string bytes = "stale";
        std::string reason;
        bool read = false;
        {
            ks::test::FifoWatchdog watchdog(path);
            read = sys::ReadWholeFile(path, bytes, reason);
            // The read of a FIFO must return on its own; a fired watchdog means it had to wait.
            EXPECT_FALSE(watchdog.Fired()) << "the read waited";
        }
        // An empty expected reason means the read should succeed.
        EXPECT_EQ(read, c.reason[0] == '\0');
        // rfind(prefix, 0) == 0 is a starts-with test, so a reason may carry more text after the
        // prefix. An empty prefix accepts any reason.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_EQ(bytes, read ? "content" : "");
    }
}

TEST_F(RegularFileTest, AFileOverTheLimitIsRefused)
{
    const std::string path = (mDir / "large").string();
    std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
    std::string bytes;
    std::string reason;
    // The limit is inclusive: a 200000-byte file is refused at 199999 and read at 200000.
    EXPECT_FALSE(sys::ReadWholeFile(path, bytes, reason, 199999));
    EXPECT_EQ(reason, "it is too large");
    EXPECT_TRUE(sys::ReadWholeFile(path, bytes, reason, 200000));
    EXPECT_EQ(bytes.size(), 200000u);
}

// Each piece tells how far the read is; a false answer stops it there and
// leaves no bytes.
TEST_F(RegularFileTest, TheReadTellsEachPieceAndStopsWhenToldTo)
{
    const std::string path = (mDir / "pieces").string();
    std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
    struct Case {
        const char* name;
        std::size_t stopAt; // the piece answered with false; 0: none
        bool read;
        std::vector<std::uint64_t> told;
    };
    // 200000 bytes arrive in pieces of 65536: 65536, 131072 and 196608, then 200000 after the last
    // 3392 bytes. With stopAt 2, the second call answers false and the read ends there.
    const Case kCases[] = {
        {"whole", 0, true, {65536, 131072, 196608, 200000}},
        {"stopped at the second piece", 2, false, {65536, 131072}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> told;
        std::string bytes;
        std::string reason;
        const bool read = sys::ReadWholeFile(
            path, bytes, reason, std::numeric_limits<std::uint64_t>::max(),
            [&](std::uint64_t done, std::uint64_t size) {
                EXPECT_EQ(size, 200000u);
                told.push_back(done);
                // This answers false only on the stopAt-th call. A stopAt of 0 never matches,
                // since told already holds one entry.
                return told.size() != c.stopAt;
            });
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(bytes.size(), c.read ? 200000u : 0u);
        EXPECT_EQ(reason, c.read ? "" : "its read was stopped");
    }
}

} // namespace
