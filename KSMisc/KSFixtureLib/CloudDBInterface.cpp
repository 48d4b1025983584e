/*
 * Uploads fixture classes to a cloud server and sends removal requests, using Qt network replies.
 * An upload handles one class at a time as a chain of requests: add the manufacturer, add the
 * category as a class, then add or update the fixture. Each reply handler either sends the next
 * request or calls AddNextFixture, which ends the transfer once no class is left. Classes come
 * from one of three places: an array, a FixtureUploadSource guarded by an UploadMemoryReserve and
 * a polling timer, or the files of a folder. mBusy marks a running transfer. Removals keep their
 * own queue and reply, apart from it.
 */
#include "KSFixtureLib/CloudDBInterface.h"

#include "Base/Assert.h"
#include "Base/CallIntoQt.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/XLocalDB.h"

#include "json++/jsonxx.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <limits>
#include <new>
#include <ostream>

namespace lxe {

namespace {

// How much of a refusal's reply reaches the message log.
constexpr size_t kMessageLimit = 300;
// This is the reason Abandon puts into "Transfer stopped, ...: ..." when the reserve runs out.
constexpr char kUploadNoMemory[] = "not enough memory";
// This is how often the timer polls the reserve while a transfer holds one.
constexpr int kShortageWatchMs = 100;

// The answered text of a reply; a network or HTTP failure throws.
std::string AnsweredText(QNetworkReply* reply)
{
    CloudReply answer = ReadCloudReply(reply);
    // Anything other than an answer throws XCloudDB, which the reply slots turn into a failed end
    // of the transfer.
    if (answer.status != CloudReplyStatus::Answered)
        throw XCloudDB();
    return std::move(answer.text);
}

// The id of an added manufacturer or class: a JSON object without the refusal
// marker, with a boolean "success" and a decimal "ID". Id 0 is the server's
// refusal of the class: the id is 0 and message holds what the server said.
quint32 ReadId(QNetworkReply* reply, std::string& message)
{
    const std::string text = AnsweredText(reply);
    jsonxx::Object object;
    quint32 id = 0;
    // A missing "success", an unparsable body or an ID the reader rejects under the qint32 bound
    // throws XCloudDB. A malformed reply therefore ends the transfer instead of counting as a
    // refusal of one class.
    if (HasErrorMarker(text) || !ParseCloudObject(text, object) || !object.has<jsonxx::Boolean>("success")
        || !ReadCloudNumber(object, "ID", std::numeric_limits<qint32>::max(), id))
        throw XCloudDB();
    // On a refusal, the server's own "message" is preferred; otherwise the first 300 characters of
    // the raw reply are used.
    if (id == 0)
        message = object.has<jsonxx::String>("message") ? object.get<jsonxx::String>("message")
                                                        : text.substr(0, kMessageLimit);
    return id;
}

// Whether the text is a JSON object with a boolean "success", and its value.
bool ParseSuccess(std::string const& text, bool& success)
{
    jsonxx::Object object;
    if (!ParseCloudObject(text, object) || !object.has<jsonxx::Boolean>("success"))
        return false;
    success = object.get<jsonxx::Boolean>("success");
    return true;
}

QString GuidText(_GUID const& guid)
{
    return QString::fromLatin1(sys::ClassId(guid).c_str());
}

void ClearClasses(utl::InterfaceArray<IFixtureClass>& classes)
{
    classes.DeleteRange(0, classes.Count());
    classes.SetCount(0);
}

CAF::String CategoryOf(IFixtureClass* fixtureClass)
{
    ICAFString* handed = nullptr;
    fixtureClass->GetCategory(&handed);
    return CAF::AdoptString(handed);
}

// Whether the server answered at all: an unreachable host or a timeout gives no HTTP status.
bool ResponseArrived(QNetworkReply* reply)
{
    // An unreachable host or a timeout leaves the status attribute invalid.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

std::string NoResponseText(QNetworkReply* reply)
{
    return "No response from the cloud: " + ReadCloudReply(reply).failure.toStdString();
}

} // namespace

CloudDB::CloudDB(QNetworkAccessManager& manager, CAF::String const& host, CAF::String const& user,
                 CAF::String const& password, std::shared_ptr<LocalFixtureDB> cache, std::ostream* log,
                 CloudConnectionOptions const& options)
    : mUrl(QStringLiteral("https://") + ToQString(host) + QLatin1Char('/'), QUrl::StrictMode),
      mManager(&manager), mUser(ToQString(user)), mPassword(ToQString(password)), mLog(log),
      mUploadOptions(options.upload)
{
    // The timer is parented to this object, so Qt deletes it along with the object. Its lambda
    // checks mReserve first, because the reserve is reset at every end of a transfer.
    mShortageWatch = new QTimer(this);
    mShortageWatch->setInterval(kShortageWatchMs);
    connect(mShortageWatch, &QTimer::timeout, this, [this] {
        if (mReserve && mReserve->Spent())
            StopShortOfMemory();
    });
    mThread = std::make_unique<CloudSyncThread>(&manager, mUrl.toString(), std::move(cache), options.sync);
    connect(mThread.get(), &CloudSyncThread::InSync, this, &CloudDB::InSync);
    connect(mThread.get(), &CloudSyncThread::ConnectionWatch, this, &CloudDB::ConnectionWatch);
    // Queued from the sync thread; shown in the Status Output and the status bar.
    connect(mThread.get(), &CloudSyncThread::SyncMessage, this, [this](QString const& text) {
        LogMessage(text.toStdString(), true, true);
    });
}

CloudDB::~CloudDB()
{
    // Aborting and logging the pending replies comes first, while the members they refer to still
    // exist.
    Abandon("the connection was closed");
    // A server switch must not wait for the thread's batch under way.
    mThread->disconnect(this);
    CloudSyncThread::Retire(std::move(mThread));
    mThisFixture.Release();
    ClearClasses(mFixtures);
    EndBatch();
}

void CloudDB::AbortReply(QNetworkReply*& reply)
{
    if (reply == nullptr)
        return;
    // The reply is disconnected before it is aborted, so its finished signal never reaches
    // OnTransferReply or OnRemoveReply.
    ks::CallIntoQt([this, reply] {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    });
    // Because the caller's member is nulled, a later finished signal from this reply would not
    // match it anyway.
    reply = nullptr;
}

bool CloudDB::HasPendingWork() const
{
    return mBusy || mRemoveReply != nullptr || !mRemovals.empty();
}

int CloudDB::PendingCount() const
{
    // For example, 2 queued removals and 1 in flight make 3. A busy array upload of 5 at
    // mNextFixture 2, with a class under way, adds 3+1, giving 7. A file batch counts as 1 because
    // the classes in unread files are not known.
    int pending = int(mRemovals.size()) + (mRemoveReply != nullptr ? 1 : 0);
    if (mBusy && mFromFiles)
        pending += 1;
    else if (mBusy && mSource)
        pending += int(mSource->Remaining()) + (mThisFixture.IsValid() ? 1 : 0);
    else if (mBusy)
        pending += int(mFixtures.GetCount() - mNextFixture) + (mThisFixture.IsValid() ? 1 : 0);
    return pending;
}

void CloudDB::Abandon(std::string const& reason)
{
    // The count is taken before AbortReply nulls mRemoveReply.
    const int removals = int(mRemovals.size()) + (mRemoveReply != nullptr ? 1 : 0);
    AbortReply(mRemoveReply);
    mRemovals.clear();
    if (removals > 0)
        LogMessage("Removal stopped, " + reason + ": " + std::to_string(removals)
                       + " removal(s) not confirmed by the server",
                   true,
                   true);
    if (!mBusy)
        return;
    // The text is built before EndTransfer, which clears mFromFiles, the source and mThisFixture
    // that PendingCount reads.
    const std::string unsent =
        mFromFiles ? std::string("the rest of the files") : std::to_string(PendingCount()) + " fixture(s)";
    AbortReply(mReply);
    // EndTransfer with true logs "Operation Failed" and emits Finished.
    EndTransfer(true);
    LogMessage("Transfer stopped, " + reason + ": " + unsent + " not confirmed by the server", true, false);
}

void CloudDB::StartCloudUpdates()
{
    mThread->start(QThread::InheritPriority);
}

void CloudDB::StopCloudUpdates()
{
    mThread->Stop();
}

bool CloudDB::AddFixtures(utl::InterfaceArray<IFixtureClass>& fixtures)
{
    if (fixtures.GetCount() == 0 || mBusy)
        return false;
    ClearClasses(mFixtures);
    // The entries are added into mFixtures, so the caller's array may change once this returns.
    for (IFixtureClass* fixtureClass : fixtures)
        mFixtures.Add(fixtureClass);
    mNextFixture = 0;
    mBusy = true;
    AddNextFixture();
    return true;
}

bool CloudDB::AddFixtures(std::unique_ptr<FixtureUploadSource> source,
                          std::unique_ptr<UploadMemoryReserve> reserve)
{
    // The call is refused when no reserve is handed in and UploadMemoryReserve::Held() reports one
    // already held.
    if (!source || source->Remaining() == 0 || mBusy || (!reserve && UploadMemoryReserve::Held()))
        return false;
    ClearClasses(mFixtures);
    mNextFixture = 0;
    mSource = std::move(source);
    mBusy = true;
    // A shortage while holding the reserve or building the first request still returns true: the
    // transfer was started and has been ended, with Finished emitted.
    try {
        mReserve = reserve ? std::move(reserve) : UploadMemoryReserve::Hold();
        mShortageWatch->start();
        AddNextFixture();
    } catch (std::bad_alloc const&) {
        StopShortOfMemory();
    }
    return true;
}

bool CloudDB::AddFixtures(QString const& folder, QString const& nameFilter,
                          std::unique_ptr<FixtureReader> reader)
{
    LogMessage("Starting batch add fixtures", false, false);
    KS_ASSERT(reader != nullptr);
    if (mBusy)
        return false;
    mReader = std::move(reader);
    mFromFiles = true;
    // Only files matching the filter are read. An empty folder makes the first AddNextFixture end
    // the transfer at once, as a success.
    mFiles = QDir(folder).entryInfoList(QStringList(nameFilter), QDir::Files);
    mNextFile = 0;
    ClearClasses(mFileFixtures);
    mNextFileFixture = 0;
    // Busy like any transfer, so no second one can take over its replies.
    mBusy = true;
    AddNextFixture();
    return true;
}

bool CloudDB::UpdateFixture(IFixtureClass* fixture)
{
    if (mBusy)
        return false;
    // The flag makes RespQueryAddFixtureClass send the update request, which carries no flags,
    // instead of the add.
    fixture->UploadState().mUpdateExisting = true;
    ClearClasses(mFixtures);
    mFixtures.Add(fixture);
    LogMessage("Starting UpdateFixture", false, false);
    return StartAddFixture();
}

bool CloudDB::StartAddFixture()
{
    if (mBusy)
        return false;
    mNextFixture = 0;
    mBusy = true;
    AddNextFixture();
    return true;
}

bool CloudDB::RemoveFixture(_GUID const& guid)
{
    // Removals ignore mBusy. Only one removal reply is in flight at a time, and the rest wait in
    // the queue.
    mRemovals.push_back(GuidText(guid));
    if (mRemoveReply == nullptr)
        SendNextRemoval();
    return true;
}

void CloudDB::LogMessage(std::string const& text, bool isError, bool toStatusBar)
{
    if (mLog != nullptr)
        *mLog << text << std::endl;
    // The window shows it through Qt's widgets.
    if (mMessageLog != nullptr)
        ks::CallIntoQt([&] { mMessageLog->AddString(text, isError, toStatusBar); });
}

void CloudDB::AddNextFixture()
{
    LogMessage("Adding next fixture...", false, false);
    // The fixture sent last is no longer pending.
    mThisFixture.Release();
    // A spent reserve turns into bad_alloc here, which the caller (OnTransferReply or AddFixtures)
    // catches to stop the transfer.
    if (mReserve && mReserve->Spent())
        throw std::bad_alloc();
    // The files take precedence, then the source, then the array.
    if (mFromFiles)
        mThisFixture = GetNextFileFixture();
    else if (mSource)
        mThisFixture = mSource->Next();
    else if (mNextFixture < mFixtures.GetCount())
        mThisFixture = mFixtures[mNextFixture++];
    else
        mThisFixture.Release();
    if (!mThisFixture.IsValid()) {
        // Running out of classes is the normal, successful end.
        EndTransfer(false);
        return;
    }
    CloudForm form;
    form.Add(QStringLiteral("manu"), ToQString(ManufacturerOf(mThisFixture)));
    form.Add(QStringLiteral("desc"), QString());
    // The first step of the chain is sent as a GET, so the form goes into the query string.
    SendTransferRequest(kAddManufacturer, cloudpath::kManufacturerAdd, form, false);
}

// The next class of a batch upload, reading the next files as needed; null
// when no file is left. A file that yields no class is passed over.
IFixtureClass* CloudDB::GetNextFileFixture()
{
    // The loop passes over files that yield no class. If file A gives 0 classes and file B gives
    // 2, A is read and found empty, then B is read and its first class is returned.
    while (mNextFileFixture >= mFileFixtures.GetCount()) {
        if (mNextFile >= mFiles.size())
            return nullptr;
        const QString path = mFiles[mNextFile++].absoluteFilePath();
        LogMessage(path.toStdString(), false, false);
        ClearClasses(mFileFixtures);
        const std::unique_ptr<FixtureClassArray> read = mReader->LoadFixtures(path);
        // Null entries are left out, so every stored entry is usable.
        for (IFixtureClass* fixtureClass : *read)
            if (fixtureClass != nullptr)
                mFileFixtures.Add(fixtureClass);
        mNextFileFixture = 0;
    }
    return mFileFixtures[mNextFileFixture++];
}

// Lets the files, their classes and the reader of a batch upload go.
void CloudDB::EndBatch()
{
    mFromFiles = false;
    mFiles.clear();
    mNextFile = 0;
    ClearClasses(mFileFixtures);
    mNextFileFixture = 0;
    mReader.reset();
}

void CloudDB::EndTransfer(bool failed)
{
    // Ended before it is reported: a shortage while reporting loses a message, not the end.
    mThisFixture.Release();
    EndBatch();
    mSource.reset();
    mShortageWatch->stop();
    mReserve.reset();
    // The flag is cleared before Finished is emitted, so a receiver may start the next transfer
    // straight away.
    mBusy = false;
    LogMessage("End of Transfer", false, false);
    if (failed)
        LogMessage("Operation Failed", true, true);
    // Its receivers may reach Qt's widgets.
    ks::CallIntoQt([this] { emit Finished(); });
}

void CloudDB::StopShortOfMemory()
{
    try {
        Abandon(kUploadNoMemory);
    } catch (std::bad_alloc const&) {
        // Short again while saying so: the transfer ends all the same.
        try {
            // This fallback skips Abandon's removal handling and logging and only aborts the
            // transfer reply and ends the transfer.
            AbortReply(mReply);
            if (mBusy)
                EndTransfer(true);
        } catch (std::bad_alloc const&) {
        }
    }
}

QNetworkReply* CloudDB::Send(char const* path, CloudForm const& form, bool post)
{
    // With a GET the form goes into the URL. With a POST it becomes the encoded body, and the URL
    // carries an empty form.
    const QUrl url = CloudRequestUrl(mUrl, path, post ? CloudForm() : form);
    const QByteArray body = post ? form.Encoded() : QByteArray();
    QNetworkReply* reply =
        SendCloudRequest(*mManager, url, mUploadOptions, {mUser, mPassword}, post ? &body : nullptr);
    CloudReplyWatch::Attach(reply, mUploadOptions);
    return reply;
}

void CloudDB::SendTransferRequest(Operation operation, char const* path, CloudForm const& form, bool post)
{
    // The recorded operation picks which handler HandleTransferReply calls for this reply.
    mOperation = operation;
    QNetworkReply* reply = Send(path, form, post);
    mReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { OnTransferReply(reply); });
}

void CloudDB::SendNextRemoval()
{
    if (mRemovals.empty())
        return;
    CloudForm form;
    form.Add(QStringLiteral("guid"), mRemovals.front());
    // The GUID is taken off the queue before sending; a failed removal is not queued again.
    mRemovals.pop_front();
    QNetworkReply* reply = Send(cloudpath::kFixtureRemove, form, false);
    mRemoveReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { OnRemoveReply(reply); });
}

void CloudDB::OnTransferReply(QNetworkReply* reply)
{
    // The reply is scheduled for deletion before the check, so stale and aborted replies are freed
    // too.
    reply->deleteLater();
    if (reply != mReply)
        return;
    // mReply is cleared before handling because the handlers send the next request and set mReply
    // again.
    mReply = nullptr;
    try {
        // The memory check comes first, so a reply cut short by a shortage ends the transfer
        // instead of being read as a cloud failure.
        if (ShortOfMemory(reply)) {
            if (!ResponseArrived(reply))
                LogMessage(NoResponseText(reply), true, false);
            StopShortOfMemory();
            return;
        }
        HandleTransferReply(reply);
    } catch (XCloudDB const&) {
        EndTransfer(true);
        LogMessage("Cloud Error", true, false);
    } catch (XLocalDB const&) {
        EndTransfer(true);
        LogMessage("Database Error", true, false);
    } catch (std::bad_alloc const&) {
        // Our own: reading the reply, building the next class or its form.
        // Qt's calls are barriers, and a shortage inside them ends the program.
        StopShortOfMemory();
    }
}

// Memory ran short somewhere while the request went, or a request that got
// no answer leaves no room for the next: the network's failure is that shortage.
bool CloudDB::ShortOfMemory(QNetworkReply* reply) const
{
    // There is a shortage only while a reserve is held: either it is spent, or no answer came and
    // the reserve has no room left.
    return mReserve && (mReserve->Spent() || (!ResponseArrived(reply) && !mReserve->RoomLeft()));
}

void CloudDB::HandleTransferReply(QNetworkReply* reply)
{
    if (!ResponseArrived(reply)) {
        LogMessage(NoResponseText(reply), true, false);
        throw XCloudDB();
    }
    switch (mOperation) {
    case kAddManufacturer:
        LogMessage("QueryAddManufacturer Response Received", false, false);
        RespQueryAddManufacturer(reply);
        break;
    case kAddFixtureClass:
        LogMessage("QueryAddFixtureClass Response Received", false, false);
        RespQueryAddFixtureClass(reply);
        break;
    case kAddFixture:
        LogMessage("AddFixture Response Received", false, false);
        RespAddFixture(reply);
        break;
    case kUpdateFixture:
        LogMessage("UpdateFixture Response Received", false, false);
        RespUpdateFixture(reply);
        break;
    // Removals never set mOperation; they come back through OnRemoveReply.
    case kRemoveFixture: break;
    }
}

void CloudDB::OnRemoveReply(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != mRemoveReply)
        return;
    mRemoveReply = nullptr;
    if (ResponseArrived(reply))
        LogMessage("RemoveFixture Response Received", false, false);
    else
        LogMessage(NoResponseText(reply), true, false);
    // Only XCloudDB is caught; either way the next removal is sent, so the queue keeps draining.
    try {
        RespRemoveFixture(reply);
    } catch (XCloudDB const&) {
        // A removal is no transfer: a running transfer goes on untouched.
        LogMessage("Operation Failed", true, true);
        LogMessage("Cloud Error", true, false);
    }
    SendNextRemoval();
}

// The server would not take the class: said so, and the transfer goes on.
void CloudDB::RefuseClass(std::string const& message)
{
    LogMessage(
        "Adding fixture " + LightNameOf(mThisFixture).utf8StdString() + " to cloud failed", true, true);
    LogMessage(message, false, false);
    // A refused class does not end the transfer; the next class starts its own chain.
    AddNextFixture();
}

void CloudDB::RespQueryAddManufacturer(QNetworkReply* reply)
{
    std::string message;
    // The ID is kept for the "manufacturer" field of FixtureForm.
    mManufacturerId = ReadId(reply, message);
    if (mManufacturerId == 0) {
        RefuseClass(message);
        return;
    }
    CloudForm form;
    form.Add(QStringLiteral("class"), ToQString(CategoryOf(mThisFixture)));
    form.Add(QStringLiteral("desc"), QString());
    SendTransferRequest(kAddFixtureClass, cloudpath::kFixtureClassAdd, form, false);
}

void CloudDB::RespQueryAddFixtureClass(QNetworkReply* reply)
{
    std::string message;
    mFixtureClassId = ReadId(reply, message);
    if (mFixtureClassId == 0) {
        RefuseClass(message);
        return;
    }
    if (mThisFixture->UploadState().mUpdateExisting)
        SendTransferRequest(kUpdateFixture, cloudpath::kFixtureUpdate, FixtureForm(false), true);
    else
        SendTransferRequest(kAddFixture, cloudpath::kFixtureAdd, FixtureForm(true), true);
}

CloudForm CloudDB::FixtureForm(bool withFlags)
{
    unsigned int format = 0;
    ICAFString* stored = nullptr;
    // AsDBRep yields the stored definition and its format number, both sent with the fixture.
    mThisFixture->AsDBRep(&format, &stored);
    const CAF::String definition = CAF::AdoptString(stored);
    // The concrete class supplies the mode count and the flags.
    auto* fixtureClass = static_cast<FixtureClass*>(mThisFixture.Get());
    _GUID const* guid = nullptr;
    mThisFixture->GetLightClassId(&guid);
    CloudForm form;
    form.Add(QStringLiteral("guid"), GuidText(*guid));
    form.Add(QStringLiteral("name"), ToQString(LightNameOf(mThisFixture)));
    form.Add(QStringLiteral("manufacturer"), quint64(mManufacturerId));
    form.Add(QStringLiteral("type"), quint64(mFixtureClassId));
    form.Add(QStringLiteral("format"), quint64(format));
    form.Add(QStringLiteral("nummodes"), QString::number(fixtureClass->mDefn.GetModeCount()));
    form.Add(QStringLiteral("signed"), QStringLiteral("false"));
    form.Add(QStringLiteral("definition"), ToQString(definition));
    if (withFlags)
        form.Add(QStringLiteral("flags"), quint64(fixtureClass->mFlags));
    return form;
}

void CloudDB::RespAddFixture(QNetworkReply* reply)
{
    const std::string text = AnsweredText(reply);
    bool success = false;
    // An unparsable reply is logged but not as an error, and the next class follows in every case.
    if (!ParseSuccess(text, success))
        LogMessage("AddFixture Response, unable to parse reply message", false, false);
    else if (success)
        LogMessage("Fixture Upload: Done", false, true);
    else
        LogMessage(
            "Adding fixture " + LightNameOf(mThisFixture).utf8StdString() + " to cloud failed", true, true);
    AddNextFixture();
}

void CloudDB::ReportValueReply(QNetworkReply* reply, std::string const& request, char const* doneText)
{
    const std::string text = AnsweredText(reply);
    bool success = false;
    if (!ParseSuccess(text, success)) {
        LogMessage(request + " Response, unable to parse reply message", false, false);
        return;
    }
    // A refusal is the user's only word that nothing changed on the server:
    // it shows where the user looks.
    LogMessage(request + " Response value: " + std::to_string(success ? 1 : 0), !success, false);
    if (success)
        LogMessage(doneText, false, true);
    else
        LogMessage(request + ": refused by the server, nothing changed", true, true);
}

void CloudDB::RespUpdateFixture(QNetworkReply* reply)
{
    ReportValueReply(reply, "UpdateFixture", "Fixture Update: Done");
    // An update is a step in the transfer chain, so the next class follows.
    AddNextFixture();
}

void CloudDB::RespRemoveFixture(QNetworkReply* reply)
{
    // A removal reply ends here; OnRemoveReply sends the next one.
    ReportValueReply(reply, "RemoveFixture", "Fixture Remove: Done");
}

} // namespace lxe
