#pragma once

// AccountService: the signed-in user of this computer. It keeps the user's
// e-mail address in a settings file of its own and asks for one with a modal
// sign-in dialog. It cannot prove who someone is: the address only names the
// user to the program, and grants no rights on any fixture server.
//
// Every request completes later: its result is queued, the request-processed
// callback is posted to the event loop, and ProcessRequestResults runs the
// queued result callbacks on the thread that calls it. Requests and
// ProcessRequestResults may be called from any thread; the dialog always runs
// on the service's own (GUI) thread. The file is written on a thread of its
// own (AccountFileWriter); reads see what the writes under way will leave,
// and the service's end waits for them.

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace account {

struct UserDetails {
    std::string email; // UTF-8
};

struct RequestResult {
    std::optional<UserDetails> details;
    std::string error; // empty on success
    int status = 200;
    bool cancelled = false; // the user closed the sign-in dialog
};

using ResultCallback = std::function<void(const RequestResult&)>;

class AccountService : public QObject {
    Q_OBJECT

public:
    // The file that keeps the signed-in address; by default "VelmoraAccount.ini"
    // in the user's configuration folder of the organisation.
    explicit AccountService(QString settingsFile = QString(), QObject* parent = nullptr);
    ~AccountService() override;

    static QString DefaultSettingsFile();
    static bool IsValidEmail(const QString& email);

    void SetRequestProcessedCallback(std::function<void()> callback);
    // Runs the result callbacks of the requests processed so far.
    void ProcessRequestResults();

    // The stored user; no details when nobody is stored or the stored text is no address.
    void GetUserDetails(ResultCallback callback);
    // Asks for an address with the sign-in dialog and stores it; an error on Cancel.
    void SignIn(ResultCallback callback);
    // Forgets the stored address.
    void SignOut(ResultCallback callback);

    QString StoredEmail() const;
    // Blocks until the account file holds every address given: at an ending.
    static void WaitForWrites();

private:
    void Complete(ResultCallback callback, RequestResult result);
    void RunSignInDialog(ResultCallback callback);

    const QString mSettingsFile;
    std::mutex mMutex;
    std::vector<std::pair<ResultCallback, RequestResult>> mResults;
    std::function<void()> mRequestProcessed;
};

} // namespace account
