/*
 * Runs the library integrity check on a single-shot timer, with Run choosing between three steps.
 * Start checks rights and whether the bar is free, keeps one index entry per class and shows the
 * options dialog. Tick checks up to batchSize entries from the position to the range end, logs
 * each failure and may open failing fixtures in the workspace. End, reached on Stop, on the open
 * limit or at the range end, frees the bar and the Stop button and emits Finished.
 */
#include "source/CloudIntegrityScan.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/CloudCommandHost.h"
#include "source/FeFixture.h"
#include "source/GlobalPrivilege.h"
#include "source/WorkspaceTree.h"

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr char kLimitReached[] = "Reached limit of open files, stopping, fix current open and rerun";
constexpr char kReadStopped[] = "Integrity check stopped: the workspace is still being read";
constexpr int kFirstTickMs = 20;
constexpr int kTickMs = 10;

// One entry per class, the first of its modes, in index order.
std::vector<lxe::FixtureIndexEntry> OnePerClass(std::vector<lxe::FixtureIndexEntry> entries)
{
    // insert().second is true only the first time a class id appears, so entries with ids A, A, B
    // give A, B.
    std::set<sys::ClassId> seen;
    std::vector<lxe::FixtureIndexEntry> classes;
    for (lxe::FixtureIndexEntry& entry : entries)
        if (seen.insert(entry.GetRep()->GetClassId()).second)
            classes.push_back(std::move(entry));
    return classes;
}

} // namespace

CloudIntegrityScan::CloudIntegrityScan(CloudCommandHost& host) : mHost(host)
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &CloudIntegrityScan::Run);
}

CloudIntegrityScan::~CloudIntegrityScan()
{
    // A scan destroyed while running still gives back the progress bar it took.
    if (mRunning)
        mHost.Activity().TakeProgressBar(false);
}

void CloudIntegrityScan::Run()
{
    if (!mRunning)
        Start();
    else if (mHost.CancelFlag())
        End();
    else
        Tick();
}

void CloudIntegrityScan::Start()
{
    if (!privilege::IsAdmin()) {
        mHost.Log().AddString(kAdministratorsOnly, true, true);
        return;
    }
    if (mHost.Activity().IsProgressBarTaken() || mHost.Activity().IsWaiting()) {
        mHost.Log().AddString(kProgressBarBusy, true, true);
        return;
    }
    // The entry list is fixed for the whole scan here; an empty index ends the command without a
    // message.
    mEntries = OnePerClass(mHost.Library().mFixtureStore->GetIndex());
    if (mEntries.empty())
        return;
    mOptions.totalCount = int(mEntries.size());
    {
        CloudIntegrityCheckDialog dialog(mOptions, nullptr);
        if (dialog.exec() != QDialog::Accepted) {
            // On Cancel the list is dropped, so nothing of it is held while no scan runs.
            mEntries.clear();
            return;
        }
    }
    QProgressBar& bar = mHost.ProgressBar();
    // The bar's value is the next position, which reaches the total at the end.
    bar.setMaximum(mOptions.totalCount);
    bar.setValue(0);
    bar.show();
    mHost.StopButton().show();
    // Cleared before the first tick, so a Stop left set by an earlier command does not end this
    // scan at once.
    mHost.CancelFlag() = false;
    mHost.Activity().TakeProgressBar(true);
    mRunning = true;
    mTimer.start(kFirstTickMs);
}

void CloudIntegrityScan::Tick()
{
    // A command waiting in a dialog may be working on a workspace node that
    // opening a failed fixture would replace.
    if (mHost.Activity().IsWaiting()) {
        mTimer.start(kTickMs);
        return;
    }
    // The range end is clamped to the list: with rangeEnd 49 and only 30 entries, the last checked
    // position is 29.
    const int last = std::min(mOptions.rangeEnd, int(mEntries.size()) - 1);
    // With batchSize 20 and the range 0 to 49, the ticks check 0 to 19, 20 to 39 and then 40 to
    // 49, and the last one logs the summary.
    for (int done = 0; done < mOptions.batchSize && mOptions.position <= last && !mHost.CancelFlag();
         ++done) {
        if (!CheckEntry(mEntries[std::size_t(mOptions.position)])) {
            mHost.Log().AddString(kLimitReached, true, true);
            End();
            return;
        }
        ++mOptions.position;
    }
    mHost.ProgressBar().setValue(mOptions.position);
    if (mOptions.position <= last) {
        mTimer.start(kTickMs);
        return;
    }
    mHost.Log().AddString(std::to_string(mOptions.failedCount) + " out of "
                              + std::to_string(mOptions.checkedCount) + " failed.",
                          true,
                          true);
    End();
}

bool CloudIntegrityScan::CheckEntry(lxe::FixtureIndexEntry const& entry)
{
    lxe::FixtureIndexEntryRep const& rep = *entry.GetRep();
    // The class is fetched again, so one removed from the library since the index was read is
    // skipped and not counted as checked.
    const COMPtr<IFixtureClass> held = mHost.Library().GetClass(rep.GetClassId());
    auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(held.Get());
    if (fixtureClass == nullptr) {
        mHost.Log().AddString("Integrity check: \"" + rep.GetName().toStdString()
                                  + "\" is no longer in the library, skipped",
                              true,
                              false);
        return true;
    }
    std::ostringstream report;
    const bool passed = Fe::Fixture(*fixtureClass).IntegrityCheck(report);
    ++mOptions.checkedCount;
    if (passed)
        return true;
    ++mOptions.failedCount;
    mHost.Log().AddString(report.str(), true, false);
    if (!mOptions.openFailed)
        return true;
    WorkspaceTree& tree = mHost.Workspace();
    // A failing fixture of the workspace itself is selected, not added a
    // second time. Stopping the wait for the workspace's read stops the scan
    // as its Stop button does.
    if (tree.mModel->AddOrSelect(fixtureClass, tree.selectionModel(), false) == FileInsert::kReadStopped) {
        mHost.Log().AddString(kReadStopped, true, true);
        mHost.CancelFlag() = true;
        return true;
    }
    // The failing fixture is opened before the limit is tested: with openLimit 10, the tenth
    // failure opens its fixture and then ends the scan.
    return !(mOptions.limitOpen && mOptions.failedCount >= mOptions.openLimit);
}

void CloudIntegrityScan::End()
{
    // Clearing mRunning makes the next Run start a new scan rather than tick.
    mRunning = false;
    mTimer.stop();
    mEntries.clear();
    mHost.ProgressBar().hide();
    mHost.StopButton().hide();
    mHost.Activity().TakeProgressBar(false);
    emit Finished();
}
