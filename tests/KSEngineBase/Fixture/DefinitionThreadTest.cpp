/*
 * Four threads each decode a fixture definition from the same parsed JSON twenty times. Each pass
 * copies it, writes the copy as a record and reads that record back. It then checks the copy's
 * integrity and that the read-back definition writes the same JSON as the decoded one. Mismatches
 * are counted in an atomic and checked once every thread has joined.
 */
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include "FixtureTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace fixture_test;
using lxe::FixtureDefn;

// The gobo attribute refers to the "Gobos" list by name, so every decode resolves a reference and
// every copy shares list bodies with its source.
constexpr char kDefinition[] = R"({
    "Attributes": [{"Name": "Gobos", "Values": [{"DmxLo": 0, "DmxHi": 9, "Description": "Open",
                                                 "Colour": "#ff0000", "CefCommand": 54, "Invert": false}]}],
    "Modes1": [{"name": "Basic", "dmxchannels": 0,
                "FixtureMacros": [{"Name": "Open", "AttrStates": [{"TypeName": "Shutter", "Value": 100}]}],
                "compartments": [{"cellname": "Master", "hidden": false, "attributes": {"Name": "", "Attributes": [
                    {"Type": 1, "NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": "Dim"},
                    {"Type": 8, "NumberChans": 2, "Course": 1, "Fine": 2, "Values": {"AttrRef": "Gobos"}},
                    {"Type": 300, "NumberChans": 1, "Course": 3, "Fine": 3}]}}]}]})";

// Sync threads decode and drop fixture definitions while others do the same:
// whatever the model shares between threads must hold.
TEST(DefinitionThreadTest, DefinitionsOnSeveralThreads)
{
    // Parsed once; the threads only read it through the captured reference.
    const jsonxx::Object json = Parse(kDefinition);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&json, &failures] {
            for (int i = 0; i < 20; ++i) {
                FixtureDefn defn;
                defn.FromJson(json);
                const FixtureDefn copy(defn);
                std::ostringstream report;
                const Bytes record = Written(copy);
                RecordStream stream(record);
                FixtureDefn back;
                back.Read(stream.In());
                // A mismatch is counted here rather than asserted, and the total is checked after
                // the joins.
                if (!copy.IntegrityCheck(report) || JsonText(back) != JsonText(defn))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
