#pragma once

// CloudIntegrityScan: the integrity check of every fixture of the library
// index, in batches on a single-shot timer so the window stays usable, with
// the progress bar and the Stop button. The main window owns one; its menu
// command and the timer both call Run, which starts, stops or advances the
// scan. Each class is checked once however many modes it lists, and the
// scan leaves the workspace alone while a cloud command waits in a dialog.

#include "KSFixtureLib/FixtureIndexEntry.h"
#include "source/CloudIntegrityCheckDialog.h"

#include <QObject>
#include <QTimer>

#include <vector>

class CloudCommandHost;

class CloudIntegrityScan : public QObject {
    Q_OBJECT

public:
    explicit CloudIntegrityScan(CloudCommandHost& host);
    ~CloudIntegrityScan() override;

    // Starts a scan, stops a running one once Stop was pressed, or checks the next batch.
    void Run();
    bool IsRunning() const { return mRunning; }
    CloudIntegrityCheckOptions const& Options() const { return mOptions; }

signals:
    void Finished();

private:
    void Start();
    void Tick();
    // Checks the entry at the position; false when the failure limit was reached.
    bool CheckEntry(lxe::FixtureIndexEntry const& entry);
    void End();

    CloudCommandHost& mHost;
    std::vector<lxe::FixtureIndexEntry> mEntries;
    CloudIntegrityCheckOptions mOptions;
    QTimer mTimer;
    bool mRunning = false;
};
