// Reading replies: strict numbers, and how each kind of answer of a real
// server is classified.

#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudReplySkim.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/QtText.h"

#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using lxe::CloudReplyStatus;

TEST(CloudReplyTest, NumbersAreReadStrictly)
{
    struct Case {
        const char* name;
        const char* text;
        quint32 max;
        bool ok;
        quint32 value;
    };
    const Case kCases[] = {
        {"plain", "12", INT_MAX, true, 12},
        {"zero", "0", INT_MAX, true, 0},
        {"leading zeros", "007", INT_MAX, true, 7},
        {"largest int", "2147483647", INT_MAX, true, 2147483647u},
        {"above int", "2147483648", INT_MAX, false, 0},
        {"unsigned range", "4294967295", UINT_MAX, true, 4294967295u},
        {"beyond 32 bits", "4294967296", UINT_MAX, false, 0},
        {"negative", "-5", INT_MAX, false, 0},
        {"plus sign", "+5", INT_MAX, false, 0},
        {"trailing text", "12abc", INT_MAX, false, 0},
        {"blank", " 12", INT_MAX, false, 0},
        {"empty", "", INT_MAX, false, 0},
        {"format above one", "2", 1, false, 0},
        {"many digits", "00000000001", INT_MAX, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        quint32 value = 0;
        EXPECT_EQ(lxe::ParseCloudNumber(c.text, c.max, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(CloudReplyTest, NumberMembersMustBeStrings)
{
    jsonxx::Object object;
    ASSERT_TRUE(object.parse(R"({"a": "12", "b": 12, "c": true})"));
    quint32 value = 0;
    EXPECT_TRUE(lxe::ReadCloudNumber(object, "a", INT_MAX, value));
    EXPECT_EQ(value, 12u);
    EXPECT_FALSE(lxe::ReadCloudNumber(object, "b", INT_MAX, value));
    EXPECT_FALSE(lxe::ReadCloudNumber(object, "c", INT_MAX, value));
    EXPECT_FALSE(lxe::ReadCloudNumber(object, "missing", INT_MAX, value));
}

// A reply's tree is built only for a text with no more values than a real
// reply holds; separators inside strings are text.
TEST(CloudReplyTest, ParsesOnlyTextsOfRealisticShape)
{
    std::string many = R"({"data":[)";
    for (std::size_t i = 0; i < lxe::kMaxCloudReplyValues; ++i)
        many += "0,";
    const std::string tooMany = many + "0]}";
    many.resize(many.size() - 4 * 2 - 1);
    many += "]}";
    const std::string commasInText = R"({"a":")" + std::string(100000, ',') + R"(\",:[{"})";
    struct Case {
        const char* name;
        std::string text;
        bool parsed;
    };
    const Case kCases[] = {
        {"reply", R"({"success":true,"version":"12"})", true},
        {"values up to the bound", many, true},
        {"one value more", tooMany, false},
        {"separators inside a string", commasInText, true},
        {"not JSON", "[", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        jsonxx::Object object;
        EXPECT_EQ(lxe::ParseCloudObject(c.text, object), c.parsed);
    }
}

TEST(CloudReplyTest, DefaultCapHoldsABatchOfLargeFixtures)
{
    EXPECT_EQ(lxe::CloudRequestOptions().maxReplyBytes, 32 * 1024 * 1024);
}

class CloudReplyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        localdb_test::EnsureCoreApplication();
        // Room for a TLS handshake on a loaded machine; the no-answer case waits it out.
        mOptions.request.timeoutMs = 2000;
        mOptions.request.maxReplyBytes = 4096;
    }

    lxe::CloudReply Fetch(bool skim = false)
    {
        const QUrl url =
            lxe::CloudRequestUrl(QUrl(mLoopback.server.BaseUrl()), lxe::cloudpath::kManufacturerVersion);
        QNetworkReply* reply = lxe::SendCloudRequest(mManager, url, mOptions.request);
        if (skim)
            lxe::CloudReplyWatch::AttachSkimming(reply, mOptions.request);
        else
            lxe::CloudReplyWatch::Attach(reply, mOptions.request);
        WaitFor([reply] { return reply->isFinished(); }, 10000);
        std::unique_ptr<QNetworkReply> owned(reply);
        return lxe::ReadCloudReply(reply);
    }

    LoopbackServer mLoopback;
    lxe::CloudSyncOptions mOptions = FastOptions();
    QNetworkAccessManager mManager;
};

TEST_F(CloudReplyServerTest, EachKindOfAnswer)
{
    mLoopback.model.AddManufacturer(QStringLiteral("Acme"));
    struct Case {
        const char* name;
        Fault fault;
        CloudReplyStatus status;
        std::string text;
    };
    const std::string version = R"({"success":true,"version":"1"})";
    const Case kCases[] = {
        {"plain", Fault::Delay(0), CloudReplyStatus::Answered, version},
        {"slow but in time", Fault::Delay(100), CloudReplyStatus::Answered, version},
        // Longer than the limit in all, but never silent for as long.
        {"slow link keeps moving", Fault::Trickle(400), CloudReplyStatus::Answered, version},
        {"text ends at a zero byte",
         Fault::Body(QByteArray("{\"a\":1}\0tail", 12)),
         CloudReplyStatus::Answered,
         "{\"a\":1}"},
        {"bytes as sent", Fault::Body("\"\xff\""), CloudReplyStatus::Answered, "\"\xff\""},
        {"server error", Fault::Status(500), CloudReplyStatus::NetworkFailure, ""},
        {"authentication refused", Fault::Status(401), CloudReplyStatus::NetworkFailure, ""},
        {"redirect is not followed", Fault::Status(302), CloudReplyStatus::NetworkFailure, ""},
        {"no answer times out", Fault::NoAnswer(), CloudReplyStatus::NetworkFailure, ""},
        {"closed mid-body", Fault::CloseMidBody(), CloudReplyStatus::NetworkFailure, ""},
        {"huge body", Fault::Body(QByteArray(100000, ' ')), CloudReplyStatus::TooLarge, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mLoopback.server.AddFault(QByteArray(), c.fault);
        const lxe::CloudReply reply = Fetch();
        EXPECT_EQ(reply.status, c.status) << reply.failure.toStdString();
        EXPECT_EQ(reply.text, c.text);
    }
    // Only the redirect's own request: nothing went to its target.
    EXPECT_EQ(mLoopback.server.Log().size(), std::size(kCases));
}

// A body read through past the cap: kept whole while within the cap, its
// ends only once over it, so what is kept is bounded whatever the size; the
// size is told, and where the ends meet.
TEST_F(CloudReplyServerTest, SkimmingKeepsTheBodyWithinTheCapAndOnlyTheEndsPastIt)
{
    constexpr int kEnd = lxe::CloudReplyWatch::kSkimBytes;
    const QByteArray head(kEnd, 'h');
    const QByteArray middle(3 * kEnd, 'm');
    const QByteArray tail(kEnd, 't');
    struct Case {
        const char* name;
        qint64 cap;
        QByteArray body;
        std::string kept;
        std::size_t cut;
    };
    const std::size_t kWhole = std::string::npos;
    const Case kCases[] = {
        {"within the ends", 4096, "{\"ID\":\"7\"}", "{\"ID\":\"7\"}", kWhole},
        {"whole, ending at a zero byte", 4096, QByteArray("{\"a\":1}\0tail", 12), "{\"a\":1}", kWhole},
        {"within the cap, past the ends",
         8 * kEnd,
         head + middle + tail,
         (head + middle + tail).toStdString(),
         kWhole},
        {"just over the cap", 5 * kEnd - 1, head + middle + tail, (head + tail).toStdString(), kEnd},
        {"far over the cap",
         4096,
         head + QByteArray(3 * 1024 * 1024, 'm') + tail,
         (head + tail).toStdString(),
         kEnd},
    };
    // Megabytes through TLS under a sanitizer on a loaded machine: no silence is what is tested.
    mOptions.request.timeoutMs = 60000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mOptions.request.maxReplyBytes = c.cap;
        mLoopback.server.AddFault(QByteArray(), Fault::Body(c.body));
        const lxe::CloudReply reply = Fetch(true);
        EXPECT_EQ(reply.status, CloudReplyStatus::Skimmed) << reply.failure.toStdString();
        EXPECT_EQ(reply.bodyBytes, c.body.size());
        EXPECT_TRUE(reply.text == c.kept);
        EXPECT_EQ(reply.cut, c.cut);
    }
}

// The kept ends of a reply of one record: its members read as far as kept,
// and its definition's length in the whole body only when the part not kept
// lies inside the definition (or nothing was left out), and the kept end
// closes the definition's own outermost bracket. A reply large for anything
// else, of more records, or of no such shape, shows no definition.
TEST(CloudReplySkimTest, TheDefinitionIsKnownOnlyWhereItHoldsWhatWasNotKept)
{
    const std::string head =
        R"({"data":[{"ID":"7","Name":"Be\"am","Extra":[1,{"a":"}"}],"Format":"0","Definition":")";
    // {"k":"AB","m":[1,"CD"]} as the reply's string holds it.
    const std::string definition = R"({\"k\":\"AB\",\"m\":[1,\"CD\"]})";
    const std::string tail = R"(","VersionMod":"12"}]})";
    const std::string text = head + definition + tail;
    const auto whole = static_cast<qint64>(definition.size());
    struct Case {
        const char* name;
        std::string text;
        std::size_t cut;
        qint64 skipped;
        qint64 definition;
        std::vector<std::string> fields; // ID, Name, VersionMod
    };
    const std::vector<std::string> all = {"7", "Be\"am", "12"};
    const std::vector<std::string> none = {"?", "?", "?"};
    const Case kCases[] = {
        {"whole", text, std::string::npos, 0, whole, all},
        {"cut inside the definition", text, head.size() + 10, 1000, whole + 1000, all},
        {"cut right after its opening quote", text, head.size(), 1000, whole + 1000, all},
        {"kept end its closing bracket alone", text, head.size() + definition.size() - 1, 1000, whole + 1000, all},
        {"kept end without its closing bracket", text, head.size() + definition.size(), 1000, -1, all},
        {"cut before the definition", text, head.size() - 2, 1000, -1, all},
        {"cut after the definition", text, head.size() + definition.size() + 2, 1000, -1, all},
        // The part not kept ends with an escape's backslash: its quote is
        // the definition's, and the closing quote comes later.
        {"kept end starting at an escaped quote",
         head + R"({\"k\":\"A)" + R"(",\"m\":[1,\"CD\"]})" + tail,
         head.size() + 10,
         1000,
         10 + 19 + 1000,
         all},
        // ... or with the first backslash of an escaped one: the quote after it closes.
        {"kept end starting at an escaped backslash",
         head + R"({\"k\":\"A)" + R"(\\"})" + tail,
         head.size() + 10,
         1000,
         10 + 4 + 1000,
         all},
        {"kept start ending with a backslash",
         head + R"({\"k\":\"A\)" + R"(\\"})" + tail,
         head.size() + 11,
         1000,
         11 + 4 + 1000,
         all},
        {"two records", head + "{}" + R"("},{"ID":"8"}]})", std::string::npos, 0, -1, {"7", "Be\"am", "?"}},
        {"no definition",
         R"({"data":[{"ID":"7","VersionMod":"12"}]})",
         std::string::npos,
         0,
         -1,
         {"7", "?", "12"}},
        {"cut off", head + "{}", std::string::npos, 0, -1, {"7", "Be\"am", "?"}},
        {"not JSON", "ERROR", std::string::npos, 0, -1, none},
        {"empty", "", std::string::npos, 0, -1, none},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        lxe::CloudReply reply;
        reply.status = CloudReplyStatus::Skimmed;
        reply.text = c.text;
        reply.cut = c.cut;
        reply.bodyBytes = static_cast<qint64>(c.text.size()) + c.skipped;
        const lxe::SkimmedRecord record = lxe::ReadSkimmedRecord(reply);
        EXPECT_EQ(record.definitionBytes, c.definition);
        EXPECT_EQ(
            (std::vector<std::string>{record.Field("ID"), record.Field("Name"), record.Field("VersionMod")}),
            c.fields);
    }
}

// A reply of one record whose definition, of either format, is followed by
// a padding member: the kept end may start at any byte. Where it starts
// inside the definition and still holds what closes it (any digit of the
// enciphered form's whole blocks; the JSON text's last bracket), its length
// is known; where it starts inside the padding (at an escape's quote too),
// of blanks, of letters, or ending in a bracket, it is not: the reply is
// large for something else. (A kept end that starts in a later member of the
// definition's own alphabet reads as its end: the caller checks the record's
// other members against the record named without its definition.)
TEST(CloudReplySkimTest, AKeptEndInPaddingAfterTheDefinitionIsNeverTakenForIt)
{
    struct Case {
        const char* name;
        std::string format;
        std::string definition; // as it stands in the reply
        std::string padding;
    };
    const std::string hex = "0123456789ABCDEFabcdef0123456789";
    const std::string json = R"({\"Items\":[\"ab\",\"a\\\\b\"],\"Pad\":\"}\"}  )";
    const Case kCases[] = {
        {"enciphered, letters", "1", hex, std::string(40, 'x')},
        {"enciphered, escapes", "1", hex, R"(x\"12\\5\"y)"},
        {"enciphered, blanks", "1", hex, std::string(40, ' ')},
        {"JSON text, letters", "0", json, std::string(40, 'x')},
        {"JSON text, escaped quotes", "0", json, R"(\"a\":\"b\",\"c\\\\\"x)"},
        {"JSON text, blanks", "0", json, std::string(40, ' ')},
        {"JSON text, a part ending in a brace", "0", json, "xxxxxxxx}"},
        {"JSON text, a part ending in a bracket", "0", json, "1 2 ]"},
    };
    // A whole number of cipher blocks with the part not kept.
    constexpr qint64 kSkipped = 1024;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string head = R"({"data":[{"Format":")" + c.format + R"(","ID":"7","Definition":")";
        const std::string beforePadding = head + c.definition + R"(","Padding":")";
        const std::string text = beforePadding + c.padding + R"(","VersionMod":"12"}]})";
        const std::size_t close = head.size() + c.definition.size();
        // What the kept end must still hold of the definition.
        const std::size_t closing = c.format == "1" ? close : head.size() + c.definition.rfind('}');
        const std::size_t paddingEnd = beforePadding.size() + c.padding.size();
        // The kept start ends 3 bytes into the definition; the kept end starts anywhere after.
        const std::size_t kept = head.size() + 3;
        for (std::size_t from = kept; from < paddingEnd; ++from) {
            if (from > close && from < beforePadding.size())
                continue;
            SCOPED_TRACE("kept end from byte " + std::to_string(from - head.size()) + " of the definition");
            lxe::CloudReply reply;
            reply.status = CloudReplyStatus::Skimmed;
            reply.text = text.substr(0, kept) + text.substr(from);
            reply.cut = kept;
            reply.bodyBytes = static_cast<qint64>(text.size()) + kSkipped;
            const qint64 read = lxe::ReadSkimmedRecord(reply).definitionBytes;
            if (from <= closing)
                EXPECT_EQ(read, static_cast<qint64>(c.definition.size()) + kSkipped);
            // A kept end of the padding's closing bracket alone is one of the definition's.
            else if (from + 1 < paddingEnd || c.padding.back() != '}')
                EXPECT_EQ(read, -1);
        }
    }
}

// The record's format is what tells a definition's end: where the part not
// kept hides the Format member, or names one not known, none is taken. A
// definition of the enciphered form is taken only in whole cipher blocks.
TEST(CloudReplySkimTest, WithoutItsFormatKeptNoDefinitionIsTaken)
{
    const std::string hex = "0123456789ABCDEF0123456789ABCDEF";
    const std::string tail = R"(","VersionMod":"12"}]})";
    struct Case {
        const char* name;
        std::string keptStart;
        std::string keptEnd;
        qint64 skipped;
        qint64 definition;
    };
    const Case kCases[] = {
        {"its format kept", R"({"data":[{"ID":"7","Format":"1","Definition":")" + hex, hex + tail, 1024, 2 * 32 + 1024},
        {"its format in the part not kept",
         R"({"data":[{"ID":"7","Definition":")" + hex,
         hex + tail,
         1024,
         -1},
        {"a format not known", R"({"data":[{"ID":"7","Format":"2","Definition":")" + hex, hex + tail, 1024, -1},
        {"not whole cipher blocks",
         R"({"data":[{"ID":"7","Format":"1","Definition":")" + hex,
         hex + tail,
         1000,
         -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        lxe::CloudReply reply;
        reply.status = CloudReplyStatus::Skimmed;
        reply.text = c.keptStart + c.keptEnd;
        reply.cut = c.keptStart.size();
        reply.bodyBytes = static_cast<qint64>(reply.text.size()) + c.skipped;
        EXPECT_EQ(lxe::ReadSkimmedRecord(reply).definitionBytes, c.definition);
    }
}

TEST(CloudReplyTest, TextsDecodeWithReplacement)
{
    EXPECT_EQ(lxe::ToQString(lxe::CloudText("Lumi\xc3\xa8re")), QStringLiteral("Lumière"));
    EXPECT_EQ(lxe::ToQString(lxe::CloudText("A\xff"
                                            "B")),
              QStringLiteral("A\uFFFDB"));
}

TEST(CloudReplyTest, NullReplyIsANetworkFailure)
{
    EXPECT_EQ(lxe::ReadCloudReply(nullptr).status, CloudReplyStatus::NetworkFailure);
}

} // namespace
