/*
 * Normalizes path separators, turns a file URL into a plain path, creates folders through
 * Boost.Filesystem and finds the executable's folder. Both separator conversions go through one
 * collapsing step that keeps a single separator for each run of '/'. Since smNativeSep is '/'
 * itself, both directions give the same result.
 */
#include "sys/Dir.h"

#include "Base/Assert.h"
#include "sys/HexDigit.h"
#include "sys/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <vector>

namespace sys {

namespace {

// Each run of '/' becomes one sep and every other character is kept. With sep '/', "a//b///c"
// gives "a/b/c", and a leading or trailing run stays as a single separator.
template <typename Char>
std::basic_string<Char> CollapseSeparators(const std::basic_string<Char>& path, Char sep)
{
    std::basic_string<Char> result;
    result.reserve(path.size());
    bool inRun = false;
    for (Char c : path) {
        const bool isSep = c == Char('/');
        if (!isSep)
            result += c;
        else if (!inRun)
            result += sep;
        inRun = isSep;
    }
    return result;
}

// Malformed escapes stay as they stand, and so does %00: a path holds no NUL.
std::string DecodePercentEscapes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%', so a '%' among the last two characters is
        // copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            // For example, "a%20b" gives "a b", while "%zz" and "%00" are copied unchanged.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

const wchar_t Dir::smNativeSep = L'/';

Dir::Dir(const std::wstring& path) : mPath(FromNativeSeparators(path))
{
}

std::wstring Dir::Path() const
{
    return mPath;
}

std::wstring Dir::FromNativeSeparators(const std::wstring& path)
{
    return CollapseSeparators(path, L'/');
}

std::string Dir::FromNativeSeparators(const std::string& path)
{
    return CollapseSeparators(path, '/');
}

std::wstring Dir::ToNativeSeparators(const std::wstring& path)
{
    return CollapseSeparators(path, smNativeSep);
}

std::string Dir::ToNativeSeparators(const std::string& path)
{
    return CollapseSeparators(path, static_cast<char>(smNativeSep));
}

bool Dir::IsSepChar(wchar_t c)
{
    return c == L'/';
}

bool Dir::IsSepChar(char c)
{
    return c == '/';
}

std::string Dir::GetAppDataPathA()
{
    return PathFromFolderUrl(GetApplicationSupportDir());
}

std::wstring Dir::GetAppDataPathW()
{
    ::ks::AssertionFailed("0", __FILE__, __LINE__);
}

std::string Dir::PathFromFolderUrl(const std::string& text)
{
    if (!StartsWith(text, "file://"))
        return text;
    const std::string path = DecodePercentEscapes(text);
    return path.substr(StartsWith(path, "file://localhost") ? 16 : 7);
}

bool Dir::MakePath(const std::string& path)
{
    boost::system::error_code ec;
    // create_directories returns false for a folder that already exists, and errors go into ec
    // instead of being thrown.
    return boost::filesystem::create_directories(ToNativeSeparators(path), ec) && !ec;
}

bool Dir::MakePath(const std::wstring&)
{
    ::ks::AssertionFailed("0", __FILE__, __LINE__);
}

std::string Dir::GetApplicationDirA()
{
    // A second call with the reported size is made only when the first call fails and reports more
    // than 1024. The folder is everything before the last '/'.
    std::vector<char> buf(1024);
    auto size = static_cast<std::uint32_t>(buf.size());
    if (GetExecutablePath(buf.data(), &size) != 0) {
        if (size <= buf.size())
            return {};
        buf.resize(size);
        if (GetExecutablePath(buf.data(), &size) != 0)
            return {};
    }
    const std::string path(buf.data());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace sys
