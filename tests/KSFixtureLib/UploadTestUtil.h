/*
 * Shared helpers for the upload and library tests. Tests compare or search the logged messages,
 * build throwaway classes with a chosen name and manufacturer, and point clients at a loopback
 * server by host text.
 */
#pragma once

// What the upload and library tests share: a message log that records every
// message with its flags, classes with a manufacturer, and the host text of a
// loopback server.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "LocalDBTestUtil.h"
#include "Support/HttpsTestServer.h"

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace upload_test {

// Equality covers text and both flags, and operator<< prints all three, so a gtest mismatch shows
// which flag differs.
struct Message {
    std::string text;
    bool isError;
    bool toStatusBar;
    bool operator==(Message const& other) const
    {
        return text == other.text && isError == other.isError && toStatusBar == other.toStatusBar;
    }
};

inline std::ostream& operator<<(std::ostream& os, Message const& message)
{
    return os << '"' << message.text << '"' << (message.isError ? " error" : "")
              << (message.toStatusBar ? " status" : "");
}

class RecordingLog : public lxe::MessageLog {
public:
    // Messages are appended in call order, so tests can compare the whole sequence.
    void AddString(std::string const& text, bool isError, bool toStatusBar) override
    {
        messages.push_back({text, isError, toStatusBar});
    }
    // Matches on text alone, whatever the flags.
    bool Has(std::string const& text) const
    {
        for (Message const& message : messages)
            if (message.text == text)
                return true;
        return false;
    }
    std::vector<Message> messages;
};

// Each call generates a new class id, so two calls with the same name give distinct classes.
inline COMPtr<lxe::FixtureClass> MakeUploadClass(QString const& name, QString const& manufacturer)
{
    const lxe::FixtureDefn defn = localdb_test::MakeDefn({{"Basic", 0, {{{1, 1, 0, 0, "Dim"}}}}});
    // The UTF-16 copies live in locals until the constructor call returns.
    const std::u16string name16 = name.toStdU16String();
    const std::u16string manufacturer16 = manufacturer.toStdU16String();
    return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate),
                                                           {},
                                                           0,
                                                           "tester@example.com",
                                                           CAF::String(name16.c_str()),
                                                           CAF::String(manufacturer16.c_str()),
                                                           defn));
}

inline QString HostOf(ks::test::HttpsTestServer const& server)
{
    return QStringLiteral("127.0.0.1:%1").arg(server.Port());
}

} // namespace upload_test
