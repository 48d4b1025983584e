#pragma once

// lxe::CachePreparation opens and closes a server's cache file once on a
// thread of its own, so that what a first opening does (the indexes of a large
// cache, the write-ahead log) is done before the library opens the file on the
// GUI thread, where that then takes milliseconds. A file that cannot be opened
// is left as it is, for the library's own opening to recover and report.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace lxe {

class CachePreparation : public QObject {
    Q_OBJECT
public:
    // What the preparing thread does with the path; by default it opens and
    // closes the cache.
    using Open = std::function<void(QString const&)>;

    explicit CachePreparation(QString path, QObject* parent = nullptr);
    CachePreparation(QString path, Open open, QObject* parent = nullptr);
    // Waits for a preparation that has ended. One still running is abandoned:
    // its thread ends on its own, and what it leaves half done in the file the
    // next opening finishes.
    ~CachePreparation() override;
    CachePreparation(CachePreparation const&) = delete;
    CachePreparation& operator=(CachePreparation const&) = delete;

    // Once; Done follows, emitted on the preparing thread (connect with a
    // receiver on the GUI thread, so it arrives queued).
    void Start();
    bool IsDone() const;
    // Why a done preparation failed other than the cache's own refusals (which
    // the library's opening meets again and reports); empty otherwise.
    QString Failure() const;

    // Preparing threads that have not ended, abandoned ones included.
    static int Running();

signals:
    void Done();

private:
    struct State;
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> mState;
    std::thread mThread;
};

} // namespace lxe
