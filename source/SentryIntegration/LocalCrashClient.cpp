/*
 * Init turns the options into a private report folder and installs the fatal-signal handlers.
 * After that, tags, user and breadcrumbs are formatted into lines and handed to the handler side,
 * and captured events are written as reports at once. One mutex serialises every entry point,
 * which also orders the publishing calls against event reports as the handler header asks.
 */
#include "source/SentryIntegration/LocalCrashClient.h"

#include "source/SentryIntegration/CrashHandler.h"
#include "sys/Dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace crash {

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept so the root is never reduced to empty, while "/a/db//" becomes "/a/db".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An existing folder of ours, or a new one, readable by us alone; never a link.
bool MakePrivateFolder(const std::string& path)
{
    // The umask may trim the mode at creation, and an existing folder keeps whatever mode it had;
    // the chmod below corrects both.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow links, so a symlink fails S_ISDIR. A folder owned by another user is
    // refused as well.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, ".", or ".." gives no usable file name, hence the fixed fallback.
    return name.empty() || name == "." || name == ".." ? "attachment" : name;
}

// Each attachment is copied under its own file name; a repeated name gets its position in front.
std::vector<Attachment> NameAttachments(const std::vector<std::string>& paths)
{
    std::vector<Attachment> attachments;
    // "report.txt" is reserved so that no copy can collide with the report file itself.
    std::set<std::string> used{"report.txt"};
    for (const std::string& path : paths) {
        std::string name = BaseName(path);
        if (!used.insert(name).second) {
            // The prefix is the count of attachments named so far: "/a/log.txt" then "/b/log.txt"
            // give "log.txt" and "1-log.txt".
            name = std::to_string(attachments.size()) + "-" + name;
            used.insert(name);
        }
        attachments.push_back({path, name});
    }
    return attachments;
}

std::string Header(const Options& options)
{
    // Both values go through JsonString, so a newline in either cannot add a line to the header.
    return "release: " + JsonString(options.release) + "\nenvironment: " + JsonString(options.environment)
        + "\n";
}

} // namespace

LocalClient& LocalClient::Instance()
{
    static LocalClient client;
    return client;
}

int LocalClient::Init(std::unique_ptr<Options> options)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStarted || !options || options->databasePath.empty())
        return 1;
    const std::string database = WithoutTrailingSlashes(options->databasePath);
    const auto slash = database.rfind('/');
    // For "/home/u/db/", the parent "/home/u" goes to MakePath. A path directly under the root, or
    // one with no slash, skips that step.
    if (slash != std::string::npos && slash > 0)
        sys::Dir::MakePath(database.substr(0, slash));
    const std::string reports = database + "/reports";
    if (!MakePrivateFolder(database) || !MakePrivateFolder(reports))
        return 1;
    // On refusal mStarted stays false, so a later Init may try again.
    if (!InstallCrashHandler({reports, Header(*options), NameAttachments(options->attachments)}))
        return 1;
    mStarted = true;
    // Tags set before Init reach the handler side only here.
    PublishTagLines();
    return 0;
}

void LocalClient::SetTag(const char* key, const char* value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const std::string name = TextOrEmpty(key);
    const auto tag = std::find_if(mTags.begin(), mTags.end(), [&](const auto& t) { return t.first == name; });
    if (tag != mTags.end())
        tag->second = TextOrEmpty(value);
    else
        mTags.emplace_back(name, TextOrEmpty(value));
    if (mStarted)
        PublishTagLines();
}

void LocalClient::PublishTagLines()
{
    std::string lines;
    for (const auto& tag : mTags)
        lines += "tag: " + JsonString(tag.first) + " = " + JsonString(tag.second) + "\n";
    PublishTags(std::move(lines));
}

void LocalClient::SetUser(Value user)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Before Init the user is dropped, not kept for later.
    if (mStarted)
        PublishUser("user: " + user.ToJson() + "\n");
}

void LocalClient::CaptureEvent(Value event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStarted)
        WriteEventReport("event: " + event.ToJson() + "\n");
}

void LocalClient::AddBreadcrumb(Value breadcrumb)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStarted)
        PublishBreadcrumb("breadcrumb: " + breadcrumb.ToJson() + "\n");
}

int LocalClient::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStarted)
        UninstallCrashHandler();
    mStarted = false;
    // Because the tags are cleared, a client started again begins with none.
    mTags.clear();
    return 0;
}

} // namespace crash
