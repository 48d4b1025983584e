#pragma once

// UpdateChecker: once per start, fetches the maker's notification document and
// says through updateAvailable whether a newer desktop version is published.
// Nothing is downloaded or installed; the main window shows its "Update
// Available" action on a true result.

#include <QObject>
#include <QString>

#include <memory>

class QSslConfiguration;
class QUrl;

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    explicit UpdateChecker(QObject* parent = nullptr);
    // Another notification document and trust store (tests, staging).
    UpdateChecker(const QUrl& notificationUrl, const QSslConfiguration& tls, int timeoutMs, QObject* parent);
    ~UpdateChecker() override;

    void checkForUpdates();

    const QString& getCurrentVersionString() const;
    const QString& getUpdateVersionString() const;
    // Empty unless the document named an absolute https link without user information.
    const QString& getUpdateLinkUrlString() const;

    // The only links the program opens for an update.
    static bool IsSafeLink(const QUrl& link);

    // Reads a reply's notification (UpdateCheckerPrivate.h); the fuzz target
    // feeds it bodies directly.
    class Private;

signals:
    void updateAvailable(bool available);
    // No usable answer came; the reason is for the message log.
    void checkFailed(const QString& reason);

private:
    std::unique_ptr<Private> d;
};
