// Saving a workspace writes its records on a second thread, one record behind
// the caller: every record arrives in order, the writing stops at the first
// record that cannot be written, and what the writing step throws reaches the
// caller.

#include "KSFixtureLib/RecordWriterThread.h"
#include "KSFixtureLib/WorkspaceFile.h"

#include "StoreTestUtil.h"
#include "WorkspaceTestUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lxe::RecordWriterThread;

std::string Name(int i)
{
    return "record " + std::to_string(i);
}

TEST(RecordWriterThreadTest, WritesEveryRecordInOrder)
{
    std::vector<std::string> written;
    RecordWriterThread writer([&written](std::string& record) {
        written.push_back(record);
        return true;
    });
    std::vector<std::string> expected;
    std::string record;
    for (int i = 0; i < 500; ++i) {
        record = Name(i);
        expected.push_back(record);
        ASSERT_TRUE(writer.Put(record));
    }
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(written, expected);
}

TEST(RecordWriterThreadTest, NothingIsWrittenAfterARefusedRecord)
{
    int calls = 0;
    RecordWriterThread writer([&calls](std::string&) { return ++calls < 3; });
    std::string record;
    bool taken = true;
    for (int i = 0; i < 100 && taken; ++i) {
        record = Name(i);
        taken = writer.Put(record);
    }
    EXPECT_FALSE(taken);
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(calls, 3);
}

TEST(RecordWriterThreadTest, WhatTheStepThrowsReachesFinish)
{
    RecordWriterThread writer([](std::string& record) {
        if (record == Name(2))
            throw std::runtime_error("disk gone");
        return true;
    });
    std::string record;
    for (int i = 0; i < 3; ++i) {
        record = Name(i);
        ASSERT_TRUE(writer.Put(record));
    }
    EXPECT_THROW(writer.Finish(), std::runtime_error);
}

// A caller that fails part-way leaves without Finish: the thread ends.
TEST(RecordWriterThreadTest, LeavingWithoutFinishEndsTheThread)
{
    int written = 0;
    {
        RecordWriterThread writer([&written](std::string&) {
            ++written;
            return true;
        });
        std::string record = Name(0);
        ASSERT_TRUE(writer.Put(record));
    }
    EXPECT_LE(written, 1);
}

// The whole file through the second thread: the records of many classes are
// the classes' own enciphered texts, in order.
TEST(WorkspaceFileThreadTest, ManyClassesAreWrittenAsTheirOwnTexts)
{
    utl::InterfaceArray<IFixtureClass> classes(64, 0, 64, true, true);
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
        const auto fixtureClass =
            store_test::MakeClass(Name(i).c_str(), "Acme", {4, static_cast<unsigned>(8 + i)});
        classes.Add(fixtureClass.Get());
        texts.push_back(fixtureClass->AsEncryptedHex().utf8StdString());
    }
    EXPECT_EQ(lxe::WorkspaceFile::Encode(classes), workspace_test::File(1, texts));
}

// A sink that throws part-way: the caller gets the exception, and nothing
// is written after it.
TEST(WorkspaceFileThreadTest, WhatTheSinkThrowsReachesTheCaller)
{
    utl::InterfaceArray<IFixtureClass> classes(8, 0, 8, true, true);
    for (int i = 0; i < 8; ++i)
        classes.Add(store_test::MakeClass(Name(i).c_str(), "Acme", {4}).Get());
    int calls = 0;
    const auto sink = [&calls](char const*, std::size_t) {
        if (++calls == 4)
            throw std::runtime_error("disk gone");
        return true;
    };
    EXPECT_THROW(lxe::WorkspaceFile::Encode(classes, sink), std::runtime_error);
    EXPECT_EQ(calls, 4);
}

} // namespace
