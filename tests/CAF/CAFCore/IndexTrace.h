/*
 * Provides the test observer for indexes and a helper that lists an index's item numbers.
 * IndexTrace attaches itself to one index in its constructor and detaches in its destructor, so it
 * must not outlive that index. Every callback becomes a line in mLines, and Take hands the lines
 * over and leaves the trace empty for the next step.
 */
#pragma once

// Records what an index tells its observers, one short line per call, with
// the item's number (-1 for null) so traces read as the tests' own data.

#include "CAF/CAFCore/CafCoreIndex.h"
#include "TestItem.h"

#include <string>
#include <vector>

namespace containertest {

class IndexTrace : public CAFCore::IndexObserver {
public:
    explicit IndexTrace(CAFCore::Index& index) : mIndex(index) { mIndex.AddObserver(this); }
    ~IndexTrace() override { mIndex.DetachObserver(this); }

    void OnBeginRevert() override { Log("begin-revert"); }
    void OnEndRevert() override { Log("end-revert"); }
    // Handles are not logged, only the position and the item number.
    void OnBeginInsertItem(unsigned int pos, CAFCore::ObjectHandle, IUnknown* item) override
    {
        Log("begin-insert", pos, item);
    }
    void OnEndInsertItem(unsigned int pos, CAFCore::ObjectHandle, IUnknown* item) override
    {
        Log("end-insert", pos, item);
    }
    void OnBeginDelItem(unsigned int pos, CAFCore::ObjectHandle, IUnknown* item) override
    {
        Log("begin-del", pos, item);
    }
    void OnEndDelItem(unsigned int pos, CAFCore::ObjectHandle, IUnknown* item) override
    {
        Log("end-del", pos, item);
    }
    // The code goes after the item, as in invalid 0 item 1 code 7.
    void OnItemInvalid(unsigned int pos, CAFCore::ObjectHandle, IUnknown* item, unsigned int code) override
    {
        Log("invalid", pos, item, " code " + std::to_string(code));
    }
    void OnReplaceItem(unsigned int pos, CAFCore::ObjectHandle, IUnknown* oldItem, CAFCore::ObjectHandle,
                       IUnknown* newItem) override
    {
        // Logs the old item at pos followed by the new item's number, as in replace 1 item 2 by 8.
        Log("replace", pos, oldItem, " by " + std::to_string(ValueOf(newItem)));
    }

    std::vector<std::string> Take()
    {
        // Swapping with an empty vector returns the lines and clears the record in one step.
        std::vector<std::string> lines;
        lines.swap(mLines);
        return lines;
    }

private:
    void Log(std::string const& what) { mLines.push_back(what); }
    // Builds a line from what, the position, the item number and any suffix, such as begin-insert
    // 0 item 5.
    void Log(std::string const& what, unsigned int pos, IUnknown* item, std::string const& more = "")
    {
        mLines.push_back(what + " " + std::to_string(pos) + " item " + std::to_string(ValueOf(item)) + more);
    }

    CAFCore::Index& mIndex;
    std::vector<std::string> mLines;
};

// The item numbers of an index in position order.
inline std::vector<int> Values(CAFCore::Index const& index)
{
    std::vector<int> values;
    for (IUnknown* item : index)
        values.push_back(ValueOf(item));
    return values;
}

using Lines = std::vector<std::string>;

} // namespace containertest
