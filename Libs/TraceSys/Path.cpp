/*
 * Builds Paths from dotted text, from literal lists or from vectors, and turns them back into
 * dotted text. It also removes elements from either end.
 */
#include "TraceSys/Path.h"

#include "Base/Assert.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace cj::tracesys {

Path::Path(const std::string& dotted)
{
    std::vector<std::string> texts;
    // boost::split always yields at least one element, so "" gives a single empty element.
    boost::split(texts, dotted, boost::is_any_of("."));
    mElements.assign(texts.begin(), texts.end());
}

Path::Path(std::initializer_list<const char*> elements)
{
    for (const char* element : elements)
        mElements.emplace_back(element);
}

Path::Path(const std::vector<std::string>& elements)
{
    for (const std::string& element : elements)
        mElements.emplace_back(element);
}

std::string Path::ToString() const
{
    std::string text;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        if (i > 0)
            text += '.';
        // Example: the elements "a", "" and "b" join to "a..b", which reverses the dotted
        // constructor.
        text += mElements[i].Text();
    }
    return text;
}

PathElement Path::reduce()
{
    KS_ASSERT(size() > 0);
    PathElement first = mElements.front();
    // Erasing the front shifts every later element down by one.
    mElements.erase(mElements.begin());
    return first;
}

PathElement Path::pop()
{
    KS_ASSERT(size() >= 1);
    PathElement last = mElements.back();
    mElements.pop_back();
    return last;
}

} // namespace cj::tracesys
