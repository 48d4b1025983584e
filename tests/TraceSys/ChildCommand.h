#pragma once

// The arguments of the trace child programs: commands of colon-separated fields.

#include <string>
#include <vector>

namespace tracetest {

// Exactly `parts` fields; the last keeps any further colons, missing ones are empty.
inline std::vector<std::string> SplitCommand(const std::string& command, std::size_t parts)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (fields.size() + 1 < parts) {
        const auto colon = command.find(':', start);
        if (colon == std::string::npos)
            break;
        fields.push_back(command.substr(start, colon - start));
        start = colon + 1;
    }
    fields.push_back(command.substr(start));
    fields.resize(parts);
    return fields;
}

} // namespace tracetest
