#pragma once

// sys::Dir: paths with single '/' separators, the user's application-support
// folder, the executable's folder, and creating a folder with its parents.
// All static except the stored path; holds no shared state.

#include <string>

namespace sys {

class Dir {
public:
    explicit Dir(const std::wstring& path);

    std::wstring Path() const;

    static const wchar_t smNativeSep;

    static std::wstring FromNativeSeparators(const std::wstring& path);
    static std::string FromNativeSeparators(const std::string& path);
    static std::wstring ToNativeSeparators(const std::wstring& path);
    static std::string ToNativeSeparators(const std::string& path);
    static bool IsSepChar(wchar_t c);
    static bool IsSepChar(char c);

    // UTF-8 path of the application-support folder, absolute and ending in '/'.
    static std::string GetAppDataPathA();
    static std::wstring GetAppDataPathW();

    // The path of a folder given as a file URL ("file://localhost/..." or
    // "file:///..."), its percent escapes decoded; other text is returned as is.
    static std::string PathFromFolderUrl(const std::string& text);

    // True only when a folder was created; false when it existed or creation failed.
    static bool MakePath(const std::string& path);
    static bool MakePath(const std::wstring& path);

    // The running executable's folder without a trailing '/'; empty when unknown.
    static std::string GetApplicationDirA();

private:
    std::wstring mPath;
};

} // namespace sys
