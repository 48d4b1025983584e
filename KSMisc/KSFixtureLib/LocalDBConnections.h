#pragma once

// The named Qt SQL connections of one cache file, one per thread: a connection
// may only be used on the thread that made it. The first thread's connection
// is named "ks_connection_<n>" (n counts the files opened in this process);
// later threads get "ks_connection_<n>_<k>". A thread's connections are
// removed when the thread ends, but the first, which the owner holds; every
// thread's connections to the file when the owner goes. Only the first connection may create the file: a
// later one opens the file the first one opened or nothing, so a read after the file was deleted or replaced
// fails instead of making an empty file in its place.

#include <QSqlDatabase>
#include <QString>

#include <atomic>

namespace lxe {

class LocalDBConnections {
public:
    explicit LocalDBConnections(QString const& path);
    LocalDBConnections(LocalDBConnections const&) = delete;
    LocalDBConnections& operator=(LocalDBConnections const&) = delete;
    ~LocalDBConnections();

    QString const& Name() const { return mName; }
    QString const& Path() const { return mPath; }
    // Whether the file the first connection opened is still at the path.
    bool FileInPlace() const;

    // A file's device and inode.
    struct FileIdentity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool operator==(FileIdentity const& other) const
        {
            return device == other.device && inode == other.inode;
        }
    };
    // False when there is no file at the path.
    static bool Identify(QString const& path, FileIdentity& identity);

    // The calling thread's connection, added and opened on first use; created
    // tells whether this call made it. A connection that fails to open, or
    // finds the file gone or replaced, is returned closed.
    QSqlDatabase ForThisThread(bool* created = nullptr);

    // Removes every connection the calling thread made but a file's first,
    // which the owner holds and removes. A thread that others wait for calls
    // it before it ends: QThread::wait returns before the thread's own
    // clean-up runs, which may then race the process's exit.
    static void ReleaseThisThread();

private:
    void Open(QSqlDatabase& database, bool first);

    QString mPath;
    FileIdentity mIdentity;
    int mSerial;
    QString mName;
    std::atomic<int> mNextThreadNumber{0};
};

} // namespace lxe
