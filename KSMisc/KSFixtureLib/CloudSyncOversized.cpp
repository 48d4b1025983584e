// The sync logic's steps for a fixture record too large for a reply: the
// batch is halved down to one record, the record is named without its
// definition, and deferred only when a reply of it alone, read past the cap,
// holds that record and is too large for its definition alone; a reply made
// large by anything else, or an answer naming a record stored before, is the
// server's fault, and the record is asked for again, after a pause that
// doubles with each such fault in a row; after a few the user is told, once
// for the cache. A server that cannot be made to send the record
// alone (it sends definitions or more records than asked for) stops the
// sync: the user is told once, and the sync asks again only when the
// server's fixtures change or at the slow interval.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudReplySkim.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncFixtureBatch.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "json++/jsonxx.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace lxe {

namespace {

// Replies in a row over the cap that did not read as the record alone before the user is told.
constexpr int kFaultsBeforeReport = 3;

} // namespace

// Large definitions can put a batch over the reply cap: it is asked for again
// with half as many records. When one record alone is over the cap, the
// server is asked which record that is, without its definition.
void CloudSyncLogic::ShrinkFixtureBatch()
{
    if (mFixtureCount > 1) {
        mFixtureCount /= 2;
        TraceCloud("Fixture batch larger than allowed, asking for " + std::to_string(mFixtureCount));
        IssueGetFixtures();
        return;
    }
    mOversized.reset();
    IssueNameOversized();
}

CloudForm CloudSyncLogic::NameOversizedForm()
{
    return FixtureGetForm(1, FixturePosition(), false);
}

void CloudSyncLogic::IssueNameOversized()
{
    Send(kOversizedFixture, cloudpath::kFixtureGet, NameOversizedForm());
}

// The sync cannot move: the user is told which record stops it and what lets it through.
void CloudSyncLogic::HandleOversizedSkimReply()
{
    const CloudReply reply = ReadReply("HandleOversizedSkimReply");
    // Within the cap the server has changed meanwhile: the next cycle starts over.
    if (reply.bodyBytes <= mOptions.request.maxReplyBytes)
        throw XCloudDB();
    const SkimmedRecord skimmed = ReadSkimmedRecord(reply);
    const std::string fixture = "Fixture \"" + skimmed.Field("Manufacturer") + ", " + skimmed.Field("Name")
        + "\" (id " + skimmed.Field("ID") + ", modification version " + skimmed.Field("VersionMod") + ")";
    ReportBlockOnce(BlockKind::kSkimmed,
                    "The fixture sync cannot move past " + fixture + ": its record of "
                        + std::to_string(reply.bodyBytes)
                        + " bytes is larger than a reply may be (ServerReplyMaxBytes, now "
                        + std::to_string(mOptions.request.maxReplyBytes)
                        + " bytes), and the server sends its definition even when asked without it. Raising "
                          "ServerReplyMaxBytes above the record's size lets it through.");
    HoldAtBlock();
}

// Asked for one record without its definition, the server sent more: one
// record's reply cannot be had, so nothing tells which one is too large.
void CloudSyncLogic::ReportCountIgnored(const jsonxx::Array& data)
{
    const jsonxx::Object& first = data.get<jsonxx::Object>(0);
    const auto field = [&first](const char* key) {
        return first.has<jsonxx::String>(key) ? first.get<jsonxx::String>(key) : std::string("?");
    };
    ReportBlockOnce(
        BlockKind::kCountIgnored,
        "The fixture sync cannot move on from Fixture \"" + field("Manufacturer") + ", " + field("Name")
            + "\" (id " + field("ID") + ", modification version " + field("VersionMod")
            + ") and the records after it: the server sends " + std::to_string(data.size())
            + " records when asked for one, and a reply of them is larger than a reply may be "
              "(ServerReplyMaxBytes, now "
            + std::to_string(mOptions.request.maxReplyBytes)
            + " bytes). Raising ServerReplyMaxBytes above the size of the server's replies lets them "
              "through.");
}

void CloudSyncLogic::Block(qint64 holdMs)
{
    mBlocked = Blocked{FixturePosition(), mFixtureVersion, holdMs};
    mBlockedSince.start();
}

void CloudSyncLogic::HoldAtBlock()
{
    Block(mOptions.deferredRetryMs);
    mOversized.reset();
    mFixtureCount = kFixtureBatchSize;
    mFullUpdate = false;
    StartWaitingWork();
}

bool CloudSyncLogic::HeldByBlock(quint32 position)
{
    if (!mBlocked)
        return false;
    if (mBlocked->position == position && mBlocked->fixtureVersion == mFixtureVersion
        && !mBlockedSince.hasExpired(mBlocked->holdMs))
        return true;
    mBlocked.reset();
    return false;
}

// The record after the position, named without its definition: a removal
// is applied, a record without an id passed over; any other is asked for
// alone with its definition. A reply over the cap again means the server
// sends definitions whatever it is asked; more than one record, that it sends
// more records than asked for.
void CloudSyncLogic::HandleOversizedFixtureReply()
{
    std::optional<std::string> body = ReadBodyWithinCap("HandleOversizedFixtureReply");
    if (!body) {
        // The server sent the definition anyway: the record is read past the
        // cap once, for its name, to tell the user.
        if (mBlockReported) {
            HoldAtBlock();
            return;
        }
        Send(kOversizedSkim, cloudpath::kFixtureGet, NameOversizedForm(), true);
        return;
    }
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(*body, object, "fixture batch");
    CloudFixtureRecord record;
    if (data.empty()) {
        EndCycle();
        return;
    }
    if (!data.has<jsonxx::Object>(0)
        || !ReadCloudNumber(data.get<jsonxx::Object>(0), "VersionMod", kMaxCloudId, record.modVersion)) {
        TraceCloud("Unexpected fixture record, sync cycle ended");
        throw XCloudDB();
    }
    // A record at or below the position cannot be the one the reply over
    // the cap held: the server does not name the record that stops the sync.
    if (record.modVersion <= FixturePosition()) {
        HoldAfterServerFault("the fixture after modification version " + std::to_string(FixturePosition()),
                             "the server, asked which record its reply of more than "
                                 + std::to_string(mOptions.request.maxReplyBytes)
                                 + " bytes held, named one stored before (modification version "
                                 + std::to_string(record.modVersion) + ")");
        throw XCloudDB();
    }
    if (data.size() > 1) {
        ReportCountIgnored(data);
        HoldAtBlock();
        return;
    }
    const jsonxx::Object& element = data.get<jsonxx::Object>(0);
    record.idValid = ReadCloudNumber(element, "ID", kMaxCloudId, record.id);
    if (element.has<jsonxx::String>("Name"))
        record.name = element.get<jsonxx::String>("Name");
    if (element.has<jsonxx::String>("Manufacturer"))
        record.manufacturerText = element.get<jsonxx::String>("Manufacturer");
    record.flags = static_cast<quint32>(static_cast<quint64>(LenientCloudNumber(element, "Flags")));
    record.format = LenientCloudNumber(element, "Format");
    if (!NeedsDefinition(record)) {
        SettleOversized(record);
        return;
    }
    mOversized = record;
    Send(kOversizedCheck, cloudpath::kFixtureGet, FixtureGetForm(1, FixturePosition(), true), true);
}

// The named record alone with its definition, read past the cap: a reply
// within it is an ordinary batch; one over it is the record's only when its
// kept ends read as that record alone, with the part not kept inside its
// definition, and the reply without its definition is within the cap. Any
// other reply (one over the cap for a moment, one padded elsewhere, the
// record changed meanwhile) ends the cycle, and the next one starts over.
void CloudSyncLogic::HandleOversizedCheckReply()
{
    const CloudReply reply = ReadReply("HandleOversizedCheckReply");
    std::optional<CloudFixtureRecord> named = std::move(mOversized);
    mOversized.reset();
    if (reply.bodyBytes <= mOptions.request.maxReplyBytes) {
        ProcessFixtures(reply.text);
        return;
    }
    const SkimmedRecord skimmed = ReadSkimmedRecord(reply);
    if (named && skimmed.Field("ID") == std::to_string(named->id)
        && skimmed.Field("VersionMod") == std::to_string(named->modVersion) && skimmed.definitionBytes >= 0
        && reply.bodyBytes - skimmed.definitionBytes <= mOptions.request.maxReplyBytes) {
        SettleOversized(*named);
        return;
    }
    const std::string fixture = named ? FixtureText(*named) + " (id " + IdText(*named)
            + ", modification version " + std::to_string(named->modVersion) + ")"
                                      : std::string("the next fixture");
    HoldAfterServerFault(fixture,
                         "the server's reply of its record, " + std::to_string(reply.bodyBytes)
                             + " bytes, is larger than a reply may be (ServerReplyMaxBytes, now "
                             + std::to_string(mOptions.request.maxReplyBytes)
                             + " bytes) and did not read as that record alone");
    throw XCloudDB();
}

// The fault may be the server's of a moment; one that recurs costs a reply
// past the cap each time, so it is asked for again ever more slowly, and the
// user hears of it.
void CloudSyncLogic::HoldAfterServerFault(const std::string& fixture, const std::string& fault)
{
    ++mServerFaults;
    const qint64 pause = GrowingPause(mServerFaults, mOptions.intervalMs, mOptions.deferredRetryMs);
    TraceCloud("A reply over the cap did not hold the record alone, sync cycle ended; asked for again in "
               + std::to_string(pause) + " ms");
    Block(pause);
    if (mServerFaults < kFaultsBeforeReport)
        return;
    ReportBlockOnce(BlockKind::kServerFault,
                    "The fixture sync cannot move past " + fixture + ": " + fault + " "
                        + std::to_string(mServerFaults)
                        + " times in a row. The sync asks for it again after a pause that doubles each "
                          "time, at most "
                        + std::to_string(mOptions.deferredRetryMs / 60000)
                        + " minutes. Raising ServerReplyMaxBytes above the reply's size lets it through.");
}

// Whether the record could be stored once its definition arrives: a removal
// needs none, and a record without an id or of a format not known is passed
// over whatever its definition.
bool CloudSyncLogic::NeedsDefinition(const CloudFixtureRecord& record)
{
    return record.idValid && !(record.flags & kFixtureFlagRemoved)
        && (record.format == kFixtureFormatJson || record.format == kFixtureFormatEncipheredHex);
}

// The oversized-record steps end with the record named: a removal is
// applied, a record without an id or of a format not known passed over, any
// other deferred as too large.
void CloudSyncLogic::SettleOversized(const CloudFixtureRecord& record)
{
    mOversized.reset();
    Failure failure;
    Outcome outcome = Outcome::kDefer;
    FixtureBatch batch(*this);
    if (!NeedsDefinition(record)) {
        outcome = AddRemoveOrUpdateFixture(record, failure);
    } else {
        failure.reason = "larger than a reply may be (ServerReplyMaxBytes, now "
            + std::to_string(mOptions.request.maxReplyBytes) + " bytes)";
        failure.deferral = DeferralReason::kTooLarge;
        failure.cause = mOptions.request.maxReplyBytes;
    }
    const bool moved = outcome == Outcome::kApplied || PassOver(record, outcome, failure);
    batch.Commit();
    if (!moved) {
        EndCycle();
        return;
    }
    Moved();
    mFixtureCount = kFixtureBatchSize;
    mState = kIdle;
    ReleaseReply();
    mPauseTimer->start(mOptions.batchPauseMs);
}

} // namespace lxe
