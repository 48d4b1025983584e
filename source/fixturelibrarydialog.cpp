/*
 * Builds a panel that lists manufacturers in a QStandardItemModel and fixture rows in a
 * FixtureListModel, each behind a filtering proxy, and keeps both lists in step with the library's
 * stores. The constructor puts one check box per store in a private status bar, reads each store's
 * on/off setting, wires the search edits and views, and loads the manufacturer list. Choosing a
 * manufacturer builds its fixture rows. After a save, UpdateFromStores patches only the changed
 * manufacturer and fixture rows, using the revision kept in mListedRevision; when changes cannot
 * be told, ReloadWorkspaceStore rebuilds the lists and restores selection and a similar-mode
 * search by name. The panel owns both unparented source models and always hands a new one to its
 * proxy before deleting the old one.
 */
#include "source/fixturelibrarydialog.h"

#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/FixtureLibraryProxies.h"
#include "source/FixtureListModel.h"
#include "source/FixtureListView.h"
#include "source/LibraryClassLoader.h"
#include "source/LibraryIndexUpkeep.h"
#include "ui_fixturelibrarydialog.h"
#include "utils/Cloud.h"
#include "utils/Settings.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <QStatusBar>

#include <algorithm>
#include <iterator>
#include <climits>
#include <map>
#include <optional>

namespace {

// Put into both search edits while a similar-mode search shows; EndSearch and the filter slots
// compare an edit's text with it to tell that search from typed text.
const QString kSearchResults = QStringLiteral("Search results:");

// Lightness below this picks the icons drawn for dark windows.
constexpr int kDarkLightness = 129;

// Room at the status bar's right end, beside the connection dot.
constexpr int kStatusRightInset = 4;

// A fixture-list pattern that no row passes: no name holds U+0001.
QString NoRowPattern()
{
    // Used wherever the manufacturer value is kNoManufacturer, so the fixture list shows nothing
    // without its model being rebuilt.
    return QString(4, QChar(1));
}

// Each icon is read once per run: reading one unpacks and parses its file,
// which would cost every new panel more than its manufacturer list. Never
// freed: the icons would outlive the image plugins that drew them.
QIcon const& Icon(char const* resource)
{
    // Keyed by the resource path. std::map nodes never move and no entry is erased, so every
    // reference this returns stays valid for the rest of the run.
    static auto* icons = new std::map<std::string, QIcon>;
    auto found = icons->find(resource);
    if (found == icons->end())
        found = icons->emplace(resource, QIcon(QString::fromLatin1(resource))).first;
    return found->second;
}

} // namespace

// The icons live in this static library: nothing else would pull them in.
static void RegisterIcons()
{
    // Each panel's constructor calls this, and the flag keeps Q_INIT_RESOURCE to a single run.
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(icons);
        registered = true;
    }
}

// The class loader's callback captures this and emits FixtureSelected once a clicked fixture's
// class is ready. The loader is parented to the panel.
FixtureLibraryDialog::FixtureLibraryDialog(bool administrator, lxe::KSFixtureLib* library, QWidget* parent)
    : QWidget(parent), mForm(new Ui_FixtureLibraryDialog), mLibrary(library),
      mClassLoader(new LibraryClassLoader(
          library, [this](lxe::FixtureClass* fixtureClass) { emit FixtureSelected(fixtureClass); }, this)),
      mAdministrator(administrator)
{
    // Registration must come before the first Icon read, or the resource path would find no file.
    RegisterIcons();
    mLockedIcon = Icon(":/icon-locked-fixture.svg");
    mForm->setupUi(this);
    mStatusBar = new QStatusBar(this);
    mStatusBar->setSizeGripEnabled(false);
    // The bar insets its first widget only: the last, the connection dot,
    // would touch the panel's right edge.
    mStatusBar->setContentsMargins(0, 0, kStatusRightInset, 0);
    mForm->statusLayout->addWidget(mStatusBar);

    // The icons are chosen before the check boxes take them. The ConfigureServer calls fix the
    // boxes' left-to-right order: Production, then the current server, then Local. On the
    // production server no Production box is made, and mProductionCheckBox stays null.
    ChooseIcons();
    if (CloudServer::getServerIndex() != CloudServer::Production) {
        mProductionCheckBox = new QCheckBox(tr("Production"), this);
        mProductionCheckBox->setIcon(mProductionIcon);
        ConfigureServer<lxe::kProductionStore>(mProductionCheckBox);
    }
    mServerCheckBox = new QCheckBox(CloudServer::getServerName(), this);
    mServerCheckBox->setIcon(mServerIcon);
    ConfigureServer<lxe::kCloudStore>(mServerCheckBox);
    mLocalCheckBox = new QCheckBox(tr("Local"), this);
    mLocalCheckBox->setIcon(mLocalIcon);
    ConfigureServer<lxe::kLocalStore>(mLocalCheckBox);
    mStatusBar->show();

    for (QWidget* widget : std::initializer_list<QWidget*>{mForm->manufacturerSearchEdit,
                                                           mForm->fixtureSearchEdit,
                                                           mForm->manufacturerListView,
                                                           mForm->fixtureListView})
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    mForm->manufacturerListView->setAlternatingRowColors(true);
    mForm->fixtureListView->setAlternatingRowColors(true);
    // A search text cannot begin with white space.
    auto* validator = new QRegExpValidator(QRegExp(QStringLiteral("^\\S.*$"), Qt::CaseSensitive), this);
    mForm->manufacturerSearchEdit->setValidator(validator);
    mForm->fixtureSearchEdit->setValidator(validator);

    mManufacturerProxy = new ManufacturerProxyModel(this);
    mFixtureProxy = new FixtureProxyModel(this);

    // textChanged also fires on programmatic setText and clear. SetFilterRule and the filter slots
    // rely on this.
    connect(mForm->manufacturerSearchEdit,
            SIGNAL(textChanged(QString)),
            this,
            SLOT(SetManufacturerFilterWildcard(QString)));
    connect(mForm->fixtureSearchEdit,
            SIGNAL(textChanged(QString)),
            this,
            SLOT(SetFixtureFilterWildcard(QString)));

    mForm->manufacturerListView->setModel(mManufacturerProxy);
    mForm->fixtureListView->setModel(mFixtureProxy);
    mForm->fixtureListView->SetLibrary(mLibrary);

    connect(mForm->fixtureListView,
            SIGNAL(doubleClicked(QModelIndex)),
            this,
            SLOT(OnDoubleClickFixture(QModelIndex)));
    // This must follow setModel, which replaces the view's selection model. LoadManufacturers
    // later swaps only the proxy's source, so this connection holds.
    connect(mForm->manufacturerListView->selectionModel(),
            SIGNAL(selectionChanged(QItemSelection, QItemSelection)),
            this,
            SLOT(OnManufacturerSelectionChanged(QItemSelection, QItemSelection)));
    connect(mForm->fixtureListView, &QAbstractItemView::clicked, this, &FixtureLibraryDialog::OnClickFixture);
    // Parented to the panel, so Qt deletes it along with the panel.
    new LibraryIndexUpkeep(mLibrary->GetCompositeStore(), this);

    // Only the manufacturer list is filled here. mFixtureModel stays null until a manufacturer
    // value is first loaded, and UpdateFromStores checks for that.
    LoadManufacturers();
}

FixtureLibraryDialog::~FixtureLibraryDialog()
{
    delete mForm;
    // The proxies go with the panel after its models: they let go of them first.
    mManufacturerProxy->setSourceModel(nullptr);
    mFixtureProxy->setSourceModel(nullptr);
    // Neither source model has a Qt parent, so the panel deletes them itself. The proxies are its
    // children and go later, during QObject teardown.
    delete mManufacturerModel;
    delete mFixtureModel;
}

void FixtureLibraryDialog::AddWidget(QWidget* widget, bool permanent)
{
    if (permanent) {
        mStatusBar->addPermanentWidget(widget, 0);
        // Kept as QPointer so ShowStatusMessage can subtract their widths. A widget deleted
        // elsewhere reads as null and is skipped.
        mPermanentWidgets.emplace_back(widget);
    } else {
        mStatusBar->addWidget(widget, 0);
    }
}

void FixtureLibraryDialog::ShowStatusMessage(QString const& text, int timeoutMs)
{
    // The status bar's own margins and one layout gap per widget.
    constexpr int kMargins = 18;
    constexpr int kGap = 6;
    // Example: a bar 400 px wide leaves 400 − 18 − 4 = 378. One visible permanent widget with a
    // 100 px hint takes 106, so the text gets 272 px. A negative room is clamped to 0 below.
    int room = mStatusBar->width() - kMargins - kStatusRightInset;
    for (QPointer<QWidget> const& widget : mPermanentWidgets)
        if (widget != nullptr && !widget->isHidden())
            room -= widget->sizeHint().width() + kGap;
    const QString shown = mStatusBar->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
    // The tooltip carries the full text only when it was elided. An empty tooltip clears one left
    // by an earlier message.
    mStatusBar->setToolTip(shown == text ? QString() : text);
    mStatusBar->showMessage(shown, timeoutMs);
}

// Manufacturers first: a chosen one that went takes its fixture list along.
void FixtureLibraryDialog::UpdateFromStores()
{
    // Nothing is followed while the Local store is switched off.
    if (mLocalCheckBox->checkState() != Qt::Checked)
        return;
    std::vector<lxe::FixtureId> changed;
    std::vector<lxe::FixtureIndexEntry> entries;
    lxe::CompositeFixtureStore& composite = mLibrary->GetCompositeStore();
    // Fills the ids of fixtures changed since mListedRevision and their entries now. A false
    // result means the store cannot tell the changes, so the lists are rebuilt whole instead.
    if (!composite.GetIndexChanges(mListedRevision, changed, entries)) {
        ReloadWorkspaceStore();
        return;
    }
    FollowManufacturers();
    // No list yet, or one whose rows are built once a filter could show them.
    if (mFixtureModel != nullptr && !mFixtureRowsPending)
        FollowFixtures(changed, entries);
    // Both revisions are taken only after patching, so the next call asks only for changes made
    // after this one.
    mListedRevision = composite.Revision();
    mListedWrittenRevision = mLibrary->GetWrittenClassesRevision();
}

// A name that went keeps its id in the library, one that came gets a new
// one: the ids of the others, which the rows and a search hold, stay.
void FixtureLibraryDialog::FollowManufacturers()
{
    // Row 0 is "All Manufacturers", so the loops below start at row 1.
    std::vector<lxe::ManufacturerIndexEntry> added;
    std::vector<lxe::ManufacturerIndexEntry> removed;
    mLibrary->GetCompositeStore().FollowManufacturers(added, removed);
    for (lxe::ManufacturerIndexEntry const& entry : removed) {
        for (int row = 1; row < mManufacturerModel->rowCount(); ++row) {
            // Only the first row holding the removed id is dropped.
            if (std::uint64_t(mManufacturerModel->item(row)->data(Qt::UserRole).toInt()) == entry.mId.GetIndex()) {
                mManufacturerIds.erase(mManufacturerModel->item(row)->data(Qt::UserRole).toInt());
                mManufacturerModel->removeRow(row);
                break;
            }
        }
    }
    for (lxe::ManufacturerIndexEntry const& entry : added) {
        // Ids beyond INT_MAX are skipped for the same reason as in LoadManufacturers.
        if (entry.mId.GetIndex() > std::uint64_t(INT_MAX))
            continue;
        const QString name = Fe::ToQString(entry.mName);
        // The names stand in code-unit order after "All Manufacturers".
        int first = 1;
        int last = mManufacturerModel->rowCount();
        // A binary search that relies on the rows after row 0 already being in that order.
        // Example: rows All, Acme, Zeta and new name Mono. first=1, last=3; middle 2 gives "Zeta"
        // ≥ "Mono", so last=2; middle 1 gives "Acme" < "Mono", so first=2; Mono goes in at row 2.
        // Being case-sensitive, "acme" would sort after "Zeta".
        while (first < last) {
            const int middle = first + (last - first) / 2;
            if (QString::compare(mManufacturerModel->item(middle)->text(), name, Qt::CaseSensitive) < 0)
                first = middle + 1;
            else
                last = middle;
        }
        auto* item = new QStandardItem(name);
        item->setData(int(entry.mId.GetIndex()), Qt::UserRole);
        mManufacturerModel->insertRow(first, item);
        mManufacturerIds.insert(int(entry.mId.GetIndex()));
    }
}

// Rows of one fixture stand together; each changed fixture's are replaced in
// place where it has as many now, else removed and its rows now put there.
// From the last: a change never moves the rows still to do.
void FixtureLibraryDialog::FollowFixtures(std::vector<lxe::FixtureId> const& changed,
                                          std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::uint64_t> order;
    // Rows keyed by fixture, for the changed fixtures that still pass the current manufacturer.
    // order keeps the fixtures in entry order for insertion further on.
    std::map<std::uint64_t, std::vector<FixtureListRow>> now = RowsNow(entries, order);
    std::set<std::uint64_t> changedIds;
    for (lxe::FixtureId id : changed)
        changedIds.insert(id.GetIndex());
    struct Run {
        std::uint64_t fixture;
        int first;
        int count;
    };
    std::vector<Run> runs;
    // Each run is a stretch of adjacent rows of one changed fixture. Example: rows 5 A, 6 A, 7 B,
    // 9 A, with A and B changed, give runs {A,5,2}, {B,7,1}, {A,9,1}.
    for (int row = 0; row < mFixtureModel->Count(); ++row) {
        const std::uint64_t fixture = mFixtureModel->Row(row).fixtureId;
        if (changedIds.count(fixture) == 0)
            continue;
        if (!runs.empty() && runs.back().fixture == fixture && runs.back().first + runs.back().count == row)
            ++runs.back().count;
        else
            runs.push_back({fixture, row, 1});
    }
    // Rows replaced in place are told a block at a time, before anything
    // moves them: a save of many fixtures changes whole blocks of the list.
    std::vector<FixtureListModel::Run> inPlace;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto rows = now.find(run->fixture);
        // A fixture with exactly as many rows now as its run keeps its row numbers, so it is
        // queued for a block replace.
        if (rows != now.end() && int(rows->second.size()) == run->count) {
            inPlace.emplace_back(run->first, std::move(rows->second));
        } else {
            // The queued runs lie below this one. Removing or inserting here would shift their row
            // numbers, so they are told to the model first.
            mFixtureModel->ReplaceRuns(std::move(inPlace));
            inPlace.clear();
            mFixtureModel->RemoveRows(run->first, run->count);
            if (rows != now.end())
                mFixtureModel->InsertRows(run->first, std::move(rows->second));
        }
        // What stays in now afterwards is only fixtures that had no listed rows, such as ones
        // filtered out before.
        if (rows != now.end())
            now.erase(rows);
    }
    mFixtureModel->ReplaceRuns(std::move(inPlace));
    // New fixtures go in entry order, each at the point RowAfter finds.
    for (std::uint64_t fixture : order) {
        const auto rows = now.find(fixture);
        if (rows != now.end())
            mFixtureModel->InsertRows(RowAfter(fixture), std::move(rows->second));
    }
}

std::map<std::uint64_t, std::vector<FixtureListRow>> FixtureLibraryDialog::RowsNow(
    std::vector<lxe::FixtureIndexEntry> const& entries, std::vector<std::uint64_t>& order) const
{
    // A negative value means all manufacturers, or none.
    const int listed = mFixtureModel->Manufacturer();
    // A manufacturer no longer listed has no fixtures to show.
    std::optional<QString> maker;
    // If the listed manufacturer's id is gone from the list, maker stays empty. No entry's name
    // then compares equal to it, so the changed fixtures only lose their rows.
    for (int row = 1; listed >= 0 && row < mManufacturerModel->rowCount(); ++row) {
        if (mManufacturerModel->item(row)->data(Qt::UserRole).toInt() == listed)
            maker = mManufacturerModel->item(row)->text();
    }
    std::map<std::uint64_t, std::vector<FixtureListRow>> now;
    // A fixture's entries stand together: its rows are made at their size,
    // as a save of many fixtures makes thousands of them.
    for (std::size_t at = 0; at < entries.size();) {
        // Groups consecutive entries of one fixture id.
        std::size_t end = at + 1;
        while (end < entries.size() && entries[end].GetFixtureId() == entries[at].GetFixtureId())
            ++end;
        std::vector<FixtureListRow> rows;
        rows.reserve(end - at);
        for (; at < end; ++at) {
            FixtureListRow row;
            // With a negative manufacturer value every manufacturer passes, leaving MakeRow as the
            // only filter.
            if ((listed < 0 || Fe::ToQString(entries[at].GetRep()->GetManufacturer()) == maker)
                && MakeRow(entries[at], row))
                rows.push_back(std::move(row));
        }
        if (rows.empty())
            continue;
        const std::uint64_t fixture = rows.front().fixtureId;
        std::vector<FixtureListRow>& held = now[fixture];
        // The first group of a fixture sets its place in order. A later, non-adjacent group of the
        // same fixture is appended to its rows.
        if (held.empty()) {
            order.push_back(fixture);
            held = std::move(rows);
        } else {
            std::move(rows.begin(), rows.end(), std::back_inserter(held));
        }
    }
    return now;
}

// The rows stand by slot, each slot's in its store's order, which a new
// workspace fixture's id follows: it goes before the first of a later id.
int FixtureLibraryDialog::RowAfter(std::uint64_t fixtureId) const
{
    // A lower bound on fixtureId, which relies on the rows being sorted by it. Example: ids 3, 3,
    // 7, 9 and fixture 8. middle 2 gives 7 < 8, so first=3; middle 3 gives 9 ≥ 8, so last=3; the
    // result is row 3.
    int first = 0;
    int last = mFixtureModel->Count();
    while (first < last) {
        const int middle = first + (last - first) / 2;
        if (mFixtureModel->Row(middle).fixtureId < fixtureId)
            first = middle + 1;
        else
            last = middle;
    }
    return first;
}

// Only the lists are built anew: what the user chose and typed, a search
// made while the save was written included, stays.
void FixtureLibraryDialog::ReloadWorkspaceStore()
{
    // As in UpdateFromStores, nothing is done while Local is off.
    if (mLocalCheckBox->checkState() != Qt::Checked)
        return;
    // Listed from here on, also with no fixture list yet: the next save's
    // changes are told from this revision rather than read whole again.
    mListedRevision = mLibrary->GetCompositeStore().KeptRevision();
    // Names and the search are taken before LoadManufacturers replaces the model, because rows and
    // ids may shift.
    const QString manufacturer = mForm->manufacturerListView->currentIndex().data(Qt::DisplayRole).toString();
    const QString fixture = mForm->fixtureListView->currentIndex().data(Qt::DisplayRole).toString();
    const std::map<QString, std::set<lxe::ModeId>> searched = SearchResultByName();
    LoadManufacturers();
    // The search result is carried over by name onto the ids of the new list.
    mManufacturerProxy->MoveSearchResult(SearchResultById(searched));
    SelectRow(*mForm->manufacturerListView, manufacturer);
    // Selecting a row fires the selection slot, which rebuilds the fixture list. When no row is
    // current, the list is emptied here explicitly.
    if (!mForm->manufacturerListView->currentIndex().isValid())
        LoadFixturesForManufacturer(kNoManufacturer);
    SelectRow(*mForm->fixtureListView, fixture);
}

bool FixtureLibraryDialog::ListsWrittenWorkspace() const
{
    // Both sides are set by LoadManufacturers and UpdateFromStores. After a save that wrote
    // nothing new, they stay equal.
    return mListedWrittenRevision == mLibrary->GetWrittenClassesRevision();
}

// A new workspace manufacturer moves the ids of those after it in the list.
std::map<QString, std::set<lxe::ModeId>> FixtureLibraryDialog::SearchResultByName() const
{
    // Row 0 adds the kAllManufacturers marker, which no store id equals.
    std::map<int, QString> names;
    for (int row = 0; row < mManufacturerModel->rowCount(); ++row) {
        QStandardItem const* item = mManufacturerModel->item(row);
        names.emplace(item->data(Qt::UserRole).toInt(), item->text());
    }
    std::map<QString, std::set<lxe::ModeId>> byName;
    for (auto const& [id, modes] : mManufacturerProxy->GetSearchResult()) {
        // An id above INT_MAX cannot be listed, so it maps to no name. Results for manufacturers
        // not in the list are dropped.
        const auto name = id.GetIndex() <= std::uint64_t(INT_MAX) ? names.find(int(id.GetIndex())) : names.end();
        if (name != names.end())
            byName.emplace(name->second, modes);
    }
    return byName;
}

lxe::MatchingModeIndex FixtureLibraryDialog::SearchResultById(
    std::map<QString, std::set<lxe::ModeId>> const& byName) const
{
    lxe::MatchingModeIndex byId;
    for (int row = 0; row < mManufacturerModel->rowCount(); ++row) {
        QStandardItem const* item = mManufacturerModel->item(row);
        const auto modes = byName.find(item->text());
        const int id = item->data(Qt::UserRole).toInt();
        // id ≥ 0 leaves out the "All Manufacturers" row's negative marker.
        if (modes != byName.end() && id >= 0)
            byId.emplace(lxe::ManufacturerId(std::uint64_t(id)), modes->second);
    }
    return byId;
}

void FixtureLibraryDialog::SelectRow(QAbstractItemView& view, QString const& text)
{
    QAbstractItemModel* model = view.model();
    // Empty text means nothing was current before, so nothing is selected.
    if (text.isEmpty() || model->rowCount() == 0)
        return;
    // Only the first exact match in column 0 is taken.
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (!hits.isEmpty())
        view.setCurrentIndex(hits.first());
}

void FixtureLibraryDialog::ChooseIcons()
{
    // QColor lightness runs from 0 to 255. A window of lightness 40, for example, takes the dark
    // icons.
    const bool dark =
        palette().brush(QPalette::Active, QPalette::Window).color().lightness() < kDarkLightness;
    if (dark) {
        mProductionIcon = Icon(":/icon-production-server-dark.svg");
        mServerIcon = Icon(":/icon-public-server-dark.png");
        mLocalIcon = Icon(":/icon-local-storage-dark.png");
    } else {
        mProductionIcon = Icon(":/icon-production-server.svg");
        mServerIcon = Icon(":/icon-public-server.png");
        mLocalIcon = Icon(":/icon-local-storage.png");
    }
}

std::string FixtureLibraryDialog::GetSettingName(lxe::StoreIndex slot)
{
    switch (slot) {
    case lxe::kLocalStore: return "LocalFixturesEnabled";
    case lxe::kCloudStore: return "CloudFixturesEnabled";
    case lxe::kProductionStore: return "ProductionFixturesEnabled";
    }
    // Any value other than the three slots asserts and yields an empty string.
    KS_ASSERT_TEXT(false, "slot < kStoreCount");
    return {};
}

bool FixtureLibraryDialog::GetServerEnabled(lxe::StoreIndex slot)
{
    return GlobalSettings::getValue<bool>(GetSettingName(slot));
}

void FixtureLibraryDialog::SetServerEnabled(lxe::StoreIndex slot, bool on)
{
    GlobalSettings::setValue<bool>(GetSettingName(slot), on);
}

template <lxe::StoreIndex Slot>
void FixtureLibraryDialog::ConfigureServer(QCheckBox* box)
{
    // The boxes appear in the order this is called.
    mStatusBar->addWidget(box, 0);
    const bool on = GetServerEnabled(Slot);
    mLibrary->SwitchStore(Slot, on);
    // The state is set before the signal is connected, so setting it does not run ServerSwitch
    // during construction.
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    connect(box, &QCheckBox::stateChanged, this, &FixtureLibraryDialog::ServerSwitch<Slot>);
}

template <lxe::StoreIndex Slot>
void FixtureLibraryDialog::ServerSwitch(int state)
{
    // Remembered by name, because reloading the list gives new rows and may shift ids.
    const QModelIndex current = mForm->manufacturerListView->selectionModel()->currentIndex();
    const QString remembered = current.isValid() ? current.data(Qt::DisplayRole).toString() : QString();
    // The search result names positions of the old manufacturer list.
    EndSearch();

    const bool on = state == Qt::Checked;
    mLibrary->SwitchStore(Slot, on);
    SetServerEnabled(Slot, on);
    // Listed after SwitchStore, so the list reflects the new set of stores.
    LoadManufacturers();

    QAbstractItemModel* model = mForm->manufacturerListView->model();
    const QModelIndexList hits =
        model->match(model->index(0, 0), Qt::DisplayRole, remembered, -1, Qt::MatchExactly);
    // If the remembered manufacturer is gone, or none was chosen, the fixture list is emptied.
    // Otherwise the selection slot rebuilds it.
    if (!remembered.isEmpty() && !hits.isEmpty())
        mForm->manufacturerListView->setCurrentIndex(hits.first());
    else
        LoadFixturesForManufacturer(kNoManufacturer);
}

void FixtureLibraryDialog::EndSearch()
{
    // Nothing is done unless either proxy holds a similar-mode search.
    if (!mManufacturerProxy->IsSearching() && !mFixtureProxy->IsSearching())
        return;
    for (QLineEdit* edit : {mForm->manufacturerSearchEdit, mForm->fixtureSearchEdit}) {
        // Only an edit still showing the marker is cleared. Signals are blocked so the filter
        // slots do not run mid-teardown.
        if (edit->text() == kSearchResults) {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }
    mManufacturerProxy->EndSearch();
    // Reapplies whatever the user typed in the manufacturer edit.
    mManufacturerProxy->setFilterWildcard(mForm->manufacturerSearchEdit->text());
    mFixtureProxy->EndSearch();
    mFixtureProxy->setFilterWildcard(NoRowPattern());
}

void FixtureLibraryDialog::LoadManufacturers()
{
    // Unparented; the panel owns it until the next load or its own destruction.
    auto* model = new QStandardItemModel;
    std::set<int> ids;
    QList<QStandardItem*> items;
    auto* all = new QStandardItem(tr("All Manufacturers"));
    all->setData(kAllManufacturers, Qt::UserRole);
    QFont font = all->font();
    // The "All Manufacturers" row is drawn 1.2 times larger and in italics.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setItalic(true);
    all->setFont(font);
    items.append(all);
    // Rows follow the store's index order, which FollowManufacturers' binary search relies on.
    for (lxe::ManufacturerIndexEntry const& entry : mLibrary->mFixtureStore->GetManufacturerIndex()) {
        // An id that does not fit would read as one of the markers or as another id.
        if (entry.mId.GetIndex() > std::uint64_t(INT_MAX))
            continue;
        const int id = int(entry.mId.GetIndex());
        auto* item = new QStandardItem(Fe::ToQString(entry.mName));
        item->setData(id, Qt::UserRole);
        items.append(item);
        ids.insert(id);
    }
    model->appendColumn(items);
    mManufacturerIds = std::move(ids);
    mListedWrittenRevision = mLibrary->GetWrittenClassesRevision();
    // The proxy lets go of the old model before that model is deleted.
    mManufacturerProxy->setSourceModel(model);
    delete mManufacturerModel;
    mManufacturerModel = model;
}

int FixtureLibraryDialog::GetSelectedManufacturer() const
{
    const QModelIndexList selected = mForm->manufacturerListView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return kNoManufacturer;
    const int value = selected.first().data(Qt::UserRole).toInt();
    if (value != kAllManufacturers)
        return value;
    // Example with the minimum of 3: fixture search text "DM" gives kNoManufacturer, while "DMX"
    // gives kAllManufacturers.
    return mForm->fixtureSearchEdit->text().size() >= mMinimumSearchLength ? kAllManufacturers
                                                                           : kNoManufacturer;
}

void FixtureLibraryDialog::OnManufacturerSelectionChanged(QItemSelection const&, QItemSelection const&)
{
    LoadFixturesForManufacturer(GetSelectedManufacturer());
}

void FixtureLibraryDialog::LoadFixturesForManufacturer(int manufacturer)
{
    QString placeholder = tr("Search Fixtures");
    if (manufacturer == kNoManufacturer) {
        // Example: "Search Fixtures (3 characters minimum)".
        placeholder += tr(" (%1 characters minimum)").arg(mMinimumSearchLength);
        mFixtureProxy->setFilterWildcard(NoRowPattern());
    } else {
        mFixtureProxy->setFilterWildcard(mForm->fixtureSearchEdit->text());
    }
    mForm->fixtureSearchEdit->setPlaceholderText(placeholder);

    mFixtureRowsPending = manufacturer == kNoManufacturer;
    // For no manufacturer, an empty model tagged kNoManufacturer stands in.
    // SetFixtureFilterWildcard builds the real rows once a filter could show them.
    SetFixtureModel(mFixtureRowsPending ? new FixtureListModel({}, manufacturer) : ListFixtures(manufacturer));
}

FixtureListModel* FixtureLibraryDialog::ListFixtures(int manufacturer)
{
    // Read before building, so the next UpdateFromStores asks for changes from the revision these
    // rows came from.
    mListedRevision = mLibrary->GetCompositeStore().Revision();
    return BuildFixtureModel(manufacturer);
}

void FixtureLibraryDialog::SetFixtureModel(FixtureListModel* model)
{
    // Same order as for the manufacturer model: the proxy changes source before the old model is
    // freed.
    mFixtureProxy->setSourceModel(model);
    delete mFixtureModel;
    mFixtureModel = model;
}

FixtureListModel* FixtureLibraryDialog::BuildFixtureModel(int manufacturer) const
{
    std::vector<lxe::FixtureIndexEntry> entries;
    // A negative value lists the whole index. An id missing from the latest manufacturer list
    // gives an empty model.
    if (manufacturer < 0)
        entries = mLibrary->mFixtureStore->GetIndex();
    else if (mManufacturerIds.count(manufacturer) != 0)
        entries =
            mLibrary->mFixtureStore->GetIndex(lxe::ManufacturerId(std::uint64_t(unsigned(manufacturer))));

    std::vector<FixtureListRow> rows;
    rows.reserve(entries.size());
    for (lxe::FixtureIndexEntry const& entry : entries) {
        FixtureListRow row;
        if (MakeRow(entry, row))
            rows.push_back(std::move(row));
    }
    return new FixtureListModel(std::move(rows), manufacturer);
}

bool FixtureLibraryDialog::MakeRow(lxe::FixtureIndexEntry const& entry, FixtureListRow& row) const
{
    const lxe::FixtureFlags flags = entry.GetRep()->GetFlags();
    const bool locked = (flags & lxe::kFixtureFlagLocked) != 0;
    // Locked fixtures are listed only for administrators.
    if (locked && !mAdministrator)
        return false;
    // A fixture id without room for the mode number names no mode.
    if (entry.GetFixtureId().GetIndex() >= (1ull << (64 - lxe::ModeId::kModeBits)))
        return false;
    row.text = entry.GetRep()->GetName();
    // Icon precedence runs locked, then production, then local, then the server icon.
    if (locked)
        row.icon = mLockedIcon;
    else if (flags & lxe::kFixtureFlagProduction)
        row.icon = mProductionIcon;
    else if (flags & lxe::kFixtureFlagLocal)
        row.icon = mLocalIcon;
    else
        row.icon = mServerIcon;
    row.modeId = entry.GetModeId().GetIndex();
    row.fixtureId = entry.GetFixtureId().GetIndex();
    row.flags = flags;
    return true;
}

void FixtureLibraryDialog::SetManufacturerFilterWildcard(QString const& filter)
{
    // Clearing the manufacturer search while the fixture edit shows the marker clears that edit
    // too. This fires SetFixtureFilterWildcard with empty text.
    if (filter.isEmpty() && mForm->fixtureSearchEdit->text() == kSearchResults)
        mForm->fixtureSearchEdit->clear();
    // Typing ends a similar-mode search on this list.
    mManufacturerProxy->EndSearch();
    mManufacturerProxy->setFilterWildcard(filter);
    QAbstractItemView* view = mForm->manufacturerListView;
    // With nothing selected, making the first visible row current fires the selection slot, so a
    // fixture list loads.
    if (view->selectionModel()->selectedIndexes().isEmpty()) {
        const QModelIndex first = view->model()->index(0, 0);
        if (first.isValid())
            view->setCurrentIndex(first);
    }
}

void FixtureLibraryDialog::SetFixtureFilterWildcard(QString const& filter)
{
    if (filter.isEmpty() && mForm->manufacturerSearchEdit->text() == kSearchResults)
        mForm->manufacturerSearchEdit->clear();
    // Typing ends a similar-mode search on the fixture list.
    mFixtureProxy->EndSearch();
    // Below the minimum length with every manufacturer chosen, no row shows.
    const bool shown = GetSelectedManufacturer() != kNoManufacturer;
    mFixtureProxy->setFilterWildcard(shown ? filter : NoRowPattern());
    // Pending rows are built only the first time they could show.
    if (shown && mFixtureRowsPending) {
        mFixtureRowsPending = false;
        SetFixtureModel(ListFixtures(kNoManufacturer));
    }
}

void FixtureLibraryDialog::SetFilterRule(lxe::FixtureDefn const& defn)
{
    // The edits are set first, because their textChanged slots end any search on the proxies.
    // Setting the result afterwards keeps it.
    mForm->manufacturerSearchEdit->setText(kSearchResults);
    mForm->fixtureSearchEdit->setText(kSearchResults);
    mManufacturerProxy->SetSearchResult(mLibrary->GetCompositeStore().GetMatchingModeIndex(defn));
    // The fixture proxy is given the address of the manufacturer proxy's result rather than a copy
    // of its own.
    mFixtureProxy->SetSearchResult(&mManufacturerProxy->GetSearchResult());
}

bool FixtureLibraryDialog::SelectionPending() const
{
    return mClassLoader->Pending();
}

void FixtureLibraryDialog::OnDoubleClickFixture(QModelIndex const&)
{
}

void FixtureLibraryDialog::OnClickFixture(QModelIndex const& modelIndex)
{
    // Clicks on locked rows are ignored.
    if (FixtureListView::isLockedFixture(modelIndex))
        return;
    // The constructor's callback emits FixtureSelected once the loader has the class.
    mClassLoader->Load(FixtureListView::FixtureIdOf(modelIndex));
}
