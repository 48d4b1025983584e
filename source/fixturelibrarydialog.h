#pragma once

// FixtureLibraryDialog: the content of the "Fixture Library" dock. It lists
// the manufacturers and fixture modes of the library's composite store,
// filters both by wildcard or by a similar-mode search, switches the stores
// in and out with check boxes in its own status bar (remembered in the
// settings), and hands a clicked or dragged fixture class on.

#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/FixtureStoreIds.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class FixtureListModel;
struct FixtureListRow;
class FixtureProxyModel;
class LibraryClassLoader;
class ManufacturerProxyModel;
class QAbstractItemView;
class QCheckBox;
class QItemSelection;
class QStandardItemModel;
class QStatusBar;
class Ui_FixtureLibraryDialog;

namespace lxe {
class FixtureClass;
class FixtureDefn;
class KSFixtureLib;
} // namespace lxe

class FixtureLibraryDialog : public QWidget {
    Q_OBJECT

public:
    // Manufacturer values besides the store's ids.
    static constexpr int kAllManufacturers = -1;
    static constexpr int kNoManufacturer = -2;

    FixtureLibraryDialog(bool administrator, lxe::KSFixtureLib* library, QWidget* parent);
    ~FixtureLibraryDialog() override;

    void AddWidget(QWidget* widget, bool permanent);
    // Shows the modes of the stores that match a mode of the definition.
    void SetFilterRule(lxe::FixtureDefn const& defn);
    // The main window shows its transient messages here.
    QStatusBar* GetStatusBar() const { return mStatusBar; }
    // The message, shortened with an ellipsis to the room left of the permanent widgets.
    void ShowStatusMessage(QString const& text, int timeoutMs);
    // Brings the lists up to what the stores hold after a save: only the
    // rows of the fixtures and workspace manufacturers changed since they
    // were listed are inserted, removed or changed, so what the user chose,
    // typed and searched and where the lists stand stay. Where the library
    // cannot tell what changed, everything is listed again.
    void UpdateFromStores();
    // Lists the workspace store anew after it was read or written (while it
    // is shown), keeping the chosen manufacturer and fixture and a
    // similar-mode search.
    void ReloadWorkspaceStore();
    // Whether the lists show the workspace classes as last written: after a
    // save of nothing changed they need no new listing.
    bool ListsWrittenWorkspace() const;

    void LoadManufacturers();
    void LoadFixturesForManufacturer(int manufacturer);
    int GetSelectedManufacturer() const;

    // A clicked fixture's class is still being decoded; FixtureSelected
    // follows unless the user presses a key or clicks in the window meanwhile.
    bool SelectionPending() const;

    static std::string GetSettingName(lxe::StoreIndex slot);
    static bool GetServerEnabled(lxe::StoreIndex slot);
    static void SetServerEnabled(lxe::StoreIndex slot, bool on);

signals:
    void FixtureSelected(lxe::FixtureClass* fixture);

public slots:
    void OnManufacturerSelectionChanged(QItemSelection const& selected, QItemSelection const& deselected);
    void SetManufacturerFilterWildcard(QString const& filter);
    void SetFixtureFilterWildcard(QString const& filter);
    void OnDoubleClickFixture(QModelIndex const& modelIndex);
    void OnClickFixture(QModelIndex const& modelIndex);

private:
    template <lxe::StoreIndex Slot>
    void ConfigureServer(QCheckBox* box);
    template <lxe::StoreIndex Slot>
    void ServerSwitch(int state);

    void ChooseIcons();
    void EndSearch();
    // A search result keyed by manufacturer name, and back by the ids of the current list.
    std::map<QString, std::set<lxe::ModeId>> SearchResultByName() const;
    lxe::MatchingModeIndex SearchResultById(std::map<QString, std::set<lxe::ModeId>> const& byName) const;
    void SelectRow(QAbstractItemView& view, QString const& text);
    // The rows of the manufacturer's fixtures, noting the library's revision first.
    FixtureListModel* ListFixtures(int manufacturer);
    FixtureListModel* BuildFixtureModel(int manufacturer) const;
    // False for an entry the list leaves out.
    bool MakeRow(lxe::FixtureIndexEntry const& entry, FixtureListRow& row) const;
    void SetFixtureModel(FixtureListModel* model);
    void FollowManufacturers();
    // The rows of the changed fixtures replaced by those of their entries now.
    void FollowFixtures(std::vector<lxe::FixtureId> const& changed, std::vector<lxe::FixtureIndexEntry> const& entries);
    // The rows the fixtures listed for the manufacturer value have now, by
    // fixture, and the fixtures in the order the entries gave them.
    std::map<std::uint64_t, std::vector<FixtureListRow>> RowsNow(std::vector<lxe::FixtureIndexEntry> const& entries,
                                                                std::vector<std::uint64_t>& order) const;
    // The first row of a fixture listed after the one of that composite id.
    int RowAfter(std::uint64_t fixtureId) const;

    Ui_FixtureLibraryDialog* mForm;
    lxe::KSFixtureLib* mLibrary;
    LibraryClassLoader* mClassLoader;
    ManufacturerProxyModel* mManufacturerProxy = nullptr;
    FixtureProxyModel* mFixtureProxy = nullptr;
    bool mAdministrator;
    QStatusBar* mStatusBar = nullptr;
    QCheckBox* mProductionCheckBox = nullptr;
    QCheckBox* mServerCheckBox = nullptr;
    QCheckBox* mLocalCheckBox = nullptr;
    QIcon mLockedIcon;
    QIcon mProductionIcon;
    QIcon mServerIcon;
    QIcon mLocalIcon;
    int mMinimumSearchLength = 3;
    QStandardItemModel* mManufacturerModel = nullptr;
    FixtureListModel* mFixtureModel = nullptr;
    // The list was loaded for no manufacturer, whose rows no filter shows:
    // they are built once a filter could show them.
    bool mFixtureRowsPending = false;
    // The manufacturer ids of the latest manufacturer list: the only ones the store takes.
    std::set<int> mManufacturerIds;
    // The library's written-classes revision when the lists were last built.
    std::uint64_t mListedWrittenRevision = 0;
    // The composite store's revision when the fixture rows were listed.
    std::uint64_t mListedRevision = 0;
    std::vector<QPointer<QWidget>> mPermanentWidgets;
};
