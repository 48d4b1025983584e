#pragma once

// Reading the report folders the crash client leaves.

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace crashtest {

// Every entry of the reports folder, hidden ones included, sorted.
inline std::vector<std::string> ReportNames(const std::string& reportsDir)
{
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(reportsDir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The file's permission bits.
inline unsigned Mode(const std::string& path)
{
    return static_cast<unsigned>(boost::filesystem::status(path).permissions());
}

} // namespace crashtest
