#pragma once

// What the JSON tests share: the tree's type names, and the compact one-line
// text of a tree, the shortest way to state what a whole object or array holds.

#include "json++/jsonxx.h"

#include <sstream>
#include <string>

using jsonxx::Array;
using jsonxx::Number;
using jsonxx::Object;
using jsonxx::String;
using jsonxx::Value;

template <class Node>
std::string Compact(const Node& node)
{
    std::ostringstream text;
    text << node;
    return text.str();
}
