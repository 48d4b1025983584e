#pragma once

// The program's version: four numbers, the last one the build number.

#include <string>

namespace velmora_version {

inline constexpr int kVersionNumbers[] = {0, 1, 0, 428};
inline constexpr int kBuildNumber = kVersionNumbers[3];

// "0.1.0.428"
inline std::string getVersionString()
{
    std::string text;
    for (int number : kVersionNumbers)
        text += (text.empty() ? "" : ".") + std::to_string(number);
    return text;
}

} // namespace velmora_version
