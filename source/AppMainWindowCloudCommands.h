/*
 * MainWindowCloudCommands implements CloudCommandHost over one AppMainWindow. The window owns it
 * through mCloudCommands, so the window outlives it. mCommands and mScan both take this host and
 * reach the window only through its overrides.
 */
#pragma once

// The main window's side of the cloud commands and the integrity scan: what
// they need of the window, and the two objects the window owns for them.

#include "source/CloudCommandHost.h"
#include "source/CloudCommands.h"
#include "source/CloudIntegrityScan.h"

class AppMainWindow;

class MainWindowCloudCommands : public CloudCommandHost {
public:
    explicit MainWindowCloudCommands(AppMainWindow& window) : mWindow(window) {}

    lxe::KSFixtureLib& Library() override;
    WorkspaceTree& Workspace() override;
    FixtureNode* FindFixtureNode() override;
    QString SignedInEmail() const override;
    int ServerIndex() const override;
    QString ServerHost(int index) const override;
    lxe::CloudDB* CurrentCloud() override;
    lxe::MessageLog& Log() override;
    void ClearOutput() override;
    QProgressBar& ProgressBar() override;
    QPushButton& StopButton() override;
    bool& CancelFlag() override;
    CloudActivity& Activity() override { return mActivity; }
    void SetLibraryFilterRule(lxe::FixtureDefn const& defn) override;
    bool ConfirmManufacturerName(QString& name) override;
    bool WaitForEvent(QString const& title, QString const& text, CloudWait& wait) override;
    QNetworkAccessManager& NetworkManager() override;
    void PrepareCache(QString const& host) override;
    lxe::CloudConnectionOptions ConnectionOptions() const override;
    QString OpenFile(QString const& caption, QString const& filter) override;
    QString OpenDir(QString const& caption) override;
    bool SaveWorkspace() override;
    bool TerminationRequested() const override;

private:
    AppMainWindow& mWindow;
    // Declared before mCommands and mScan, so it is built before them and destroyed after them.
    CloudActivity mActivity;

public:
    // Public, so the window can connect its menu actions to these two. Each is built with this
    // host after mWindow and mActivity are set.
    CloudCommands mCommands{*this};
    CloudIntegrityScan mScan{*this};
};
