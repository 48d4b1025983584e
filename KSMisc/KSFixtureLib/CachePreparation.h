#pragma once

// lxe::CachePreparation opens and closes a server's cache file once on a
// thread of its own, so that what a first opening does (the indexes of a large
// cache, the write-ahead log) is done before the library opens the file on the
// GUI thread, where that then takes milliseconds. A file that cannot be opened
// is left as it is, for the library's own opening to recover and report.

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace lxe {

class CachePreparation : public QObject {
    Q_OBJECT
public:
    explicit CachePreparation(QString path, QObject* parent = nullptr);
    // Waits for a started preparation to end.
    ~CachePreparation() override;
    CachePreparation(CachePreparation const&) = delete;
    CachePreparation& operator=(CachePreparation const&) = delete;

    // Once; Done follows, emitted on the preparing thread (connect with a
    // receiver on the GUI thread, so it arrives queued).
    void Start();
    bool IsDone() const { return mDone; }

signals:
    void Done();

private:
    void Run();

    const QString mPath;
    std::thread mThread;
    std::atomic<bool> mDone{false};
};

} // namespace lxe
