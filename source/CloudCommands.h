#pragma once

// The commands that change what other users see on a cloud server: transfer
// of one or all workspace fixtures, removal, the manufacturer-name check with
// its remembered renames, the fixture checks, the similar-mode search, and
// the administrators' "Add New Fixtures From Public", "Upload Cef" and
// "Upload Cef Directory". Rights are checked here, where each request is
// made; a refused command sends nothing and says why.

#include "util/COMArray.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct IFixtureClass;
class CloudCommandHost;
class FixtureNode;

namespace lxe {
class CloudDB;
class FixtureClass;
class FixtureResult;
class FixtureUploadSource;
class UploadMemoryReserve;
} // namespace lxe

class CloudCommands : public QObject {
    Q_OBJECT

public:
    using UploadArray = utl::InterfaceArray<IFixtureClass>;
    // The manufacturer names an administrator would not confirm during one
    // upload, each asked once, with the number of its fixtures left out.
    using LeftOut = std::map<QString, int>;

    explicit CloudCommands(CloudCommandHost& host);
    ~CloudCommands() override;

    void OnCmTransferToCloud();
    void OnCmTransferAllToCloud();
    void OnCmRemoveFromCloud();
    void OnCmFixtureIntegrityCheck();
    void OnCmFixtureIntegrityCheckAll();
    void SearchFixtureLibrary();
    void OnAddNewFixturesFromPublic();
    void OnCmUploadCef();
    void OnCmUploadCefDir();

    // Checks one workspace fixture for upload and appends its class; false,
    // with its message, when refused.
    bool PrepareTransferToCloud(FixtureNode* node, UploadArray& fixtures);
    // The class must not be null. With leftOut, a name refused earlier in
    // the same upload is refused again without asking.
    bool CheckManufacturerName(lxe::FixtureClass* fixtureClass, LeftOut* leftOut = nullptr);

    std::map<QString, QString> const& ManufacturerRenames() const { return mRenames; }
    bool IsCefDirectoryRunning() const { return mCefDirectory != nullptr; }

signals:
    // A folder upload ended, sent or not.
    void CefDirectoryFinished();

private:
    struct CefDirectoryRun;

    void Report(std::string const& text, bool isError, bool toStatusBar);
    // Whether the server may take the maker's name, asking an administrator
    // about one it does not know (unless leftOut holds it, or the program is
    // ending); name becomes the one to send.
    bool AcceptManufacturerName(QString& name, LeftOut* leftOut = nullptr);
    void ReportLeftOut(LeftOut const& leftOut);
    // False, with a message, while another command waits in a dialog.
    bool MayStart();
    bool RequireAdministrator();
    bool MayTransferToSelectedServer();
    // The connection ready for an upload; null, with a message, when there is none or it is busy.
    lxe::CloudDB* ReadyCloud(std::string const& busyText, bool busyToStatusBar);
    // The owner of the selected server's cached record of the fixture; empty when
    // not cached. The flag, when given, tells whether the record was found.
    QString CachedOwner(FixtureNode* node, bool* cachedFound = nullptr);
    void SendUpload(UploadArray& fixtures, std::string const& busyText, bool busyToStatusBar);
    void SendUpload(std::unique_ptr<lxe::FixtureUploadSource> fixtures,
                    std::unique_ptr<lxe::UploadMemoryReserve> reserve, std::string const& busyText,
                    bool busyToStatusBar);
    void UploadCefFile(QString const& path);
    // Converts one CEF file with its progress on the bar and Stop, handing
    // each fixture's result to take; stopped tells whether Stop ended the read early.
    bool ReadCefFile(QString const& path, std::function<void(lxe::FixtureResult&&)> const& take,
                     QString& reason, bool& stopped);
    void ProcessCefDirectoryFile();
    // Why the folder upload may not go on with the server, user and rights it
    // started with; null when it may.
    char const* CefDirectoryObstacle() const;
    // Sends what was collected, or, given why, reports that and sends nothing.
    void EndCefDirectory(char const* stopped);

    CloudCommandHost& mHost;
    std::map<QString, QString> mRenames;
    // Set by a preparation that gave a fixture a new GUID, owner or manufacturer.
    bool mWorkspaceChanged = false;
    std::unique_ptr<CefDirectoryRun> mCefDirectory;
    QTimer mCefTimer;
};
