/*
 * Keeps the signed-in address in a settings file and answers account requests about it. Each
 * request builds a RequestResult and hands it to Complete, which queues it under mMutex and posts
 * the request-processed callback to the event loop; ProcessRequestResults later takes the whole
 * queue and runs the result callbacks. Writes go through AccountFileWriter, and StoredEmail
 * answers from a pending write before it reads the file.
 */
#include "source/Account/AccountService.h"

#include "source/Account/AccountFileWriter.h"
#include "source/Account/SignInDialog.h"
#include "utils/TextIniFormat.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

namespace account {

// An empty file name falls back to DefaultSettingsFile.
AccountService::AccountService(QString settingsFile, QObject* parent)
    : QObject(parent), mSettingsFile(settingsFile.isEmpty() ? DefaultSettingsFile() : std::move(settingsFile))
{
}

AccountService::~AccountService()
{
    // Waits for every pending write in the process, not only this file's.
    WaitForWrites();
}

QString AccountService::DefaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TolmiraGroup/VelmoraAccount.ini");
}

bool AccountService::IsValidEmail(const QString& email)
{
    // One '@' between a local part and a dotted domain, no blanks or controls.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+")));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

void AccountService::SetRequestProcessedCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRequestProcessed = std::move(callback);
}

void AccountService::ProcessRequestResults()
{
    std::vector<std::pair<ResultCallback, RequestResult>> results;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Swapped out under the lock so that the callbacks run without it; a callback that makes a
        // new request can then lock mMutex in Complete, and its result waits for the next call.
        results.swap(mResults);
    }
    for (auto& [callback, result] : results)
        if (callback)
            callback(result);
}

QString AccountService::StoredEmail() const
{
    QString pending;
    // A queued write answers first, so a read just after SignOut gives the empty address rather
    // than the one still on disk.
    if (AccountFileWriter::Pending(mSettingsFile, pending))
        return pending;
    const QVariant email = QSettings(mSettingsFile, TextIniFormat::Format()).value(kEmailKey);
    // A value in the unreadable form counts as nobody signed in.
    if (!TextIniFormat::IsUnreadable(email))
        return email.toString();
    SPDLOG_WARN(
        "the signed-in address in {} is stored in a binary form that is not read: nobody is signed in",
        mSettingsFile.toStdString());
    return QString();
}

void AccountService::WaitForWrites()
{
    AccountFileWriter::WaitForWrites();
}

void AccountService::GetUserDetails(ResultCallback callback)
{
    RequestResult result;
    const QString email = StoredEmail();
    // Stored text that is not an address gives a result with no details and no error.
    if (IsValidEmail(email))
        result.details = UserDetails{email.toStdString()};
    Complete(std::move(callback), std::move(result));
}

void AccountService::SignIn(ResultCallback callback)
{
    // Queued so that the modal dialog runs later from the service's event loop, not inside the
    // caller's call.
    QMetaObject::invokeMethod(
        this, [this, callback = std::move(callback)] { RunSignInDialog(callback); }, Qt::QueuedConnection);
}

void AccountService::SignOut(ResultCallback callback)
{
    // The empty address makes the writer remove the key.
    AccountFileWriter::Write(mSettingsFile, QString());
    Complete(std::move(callback), RequestResult{});
}

void AccountService::RunSignInDialog(ResultCallback callback)
{
    SignInDialog dialog;
    RequestResult result;
    // Checked again after OK, on the trimmed text that Email returns.
    if (dialog.exec() == QDialog::Accepted && IsValidEmail(dialog.Email())) {
        AccountFileWriter::Write(mSettingsFile, dialog.Email());
        result.details = UserDetails{dialog.Email().toStdString()};
    } else {
        result.error = "Sign-in cancelled";
        result.cancelled = true;
    }
    Complete(std::move(callback), std::move(result));
}

void AccountService::Complete(ResultCallback callback, RequestResult result)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResults.emplace_back(std::move(callback), std::move(result));
    }
    // One post per result; it copies the callback under the lock, so SetRequestProcessedCallback
    // may replace it meanwhile, and a post that finds the queue already drained does no harm.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::function<void()> notify;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                notify = mRequestProcessed;
            }
            if (notify)
                notify();
        },
        Qt::QueuedConnection);
}

} // namespace account
