#pragma once

// Dotted trace group names as sequences of elements; the key and path types of
// the group tree.

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace cj::tracesys {

// One element of a dotted name; elements compare by byte order of their texts.
class PathElement {
public:
    PathElement() = default;
    PathElement(std::string text) : mText(std::move(text)) {}

    const std::string& Text() const { return mText; }

    bool operator<(const PathElement& other) const { return mText < other.mText; }
    bool operator==(const PathElement& other) const { return mText == other.mText; }

private:
    std::string mText;
};

class Path {
public:
    Path() = default;
    // Splits at every '.', keeping empty elements: "a..b" has three.
    explicit Path(const std::string& dotted);
    // One element per text, none of them split.
    Path(std::initializer_list<const char*> elements);
    explicit Path(const std::vector<std::string>& elements);

    std::string ToString() const;
    std::size_t size() const { return mElements.size(); }
    bool empty() const { return mElements.empty(); }
    const PathElement& operator[](std::size_t i) const { return mElements[i]; }

    // Remove and return the first or the last element.
    PathElement reduce();
    PathElement pop();

    bool operator==(const Path& other) const { return mElements == other.mElements; }
    bool operator<(const Path& other) const { return ToString() < other.ToString(); }

private:
    std::vector<PathElement> mElements;
};

} // namespace cj::tracesys

namespace boost::property_tree {
template <>
struct path_of<cj::tracesys::PathElement> {
    using type = cj::tracesys::Path;
};
} // namespace boost::property_tree
