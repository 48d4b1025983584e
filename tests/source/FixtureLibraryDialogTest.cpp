/*
 * Drives the fixture library panel through its real widgets and input, with a test library whose
 * cloud cache, production cache and workspace store are filled through their own APIs. Each test
 * sets the stored switches, fills the stores and then builds a panel over them, because the panel
 * reads the switches while it is built. It then checks the manufacturer and fixture rows, their
 * roles and icons, store toggles, searches, clicks, drags and background decoding. Helpers find
 * the panel's widgets by object name, read a model's first column as text, and pick rows by their
 * exact display text.
 */
#include "WorkspaceTestUtil.h"

#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "Support/LargeDefinition.h"
#include "source/FixtureLibraryProxies.h"
#include "source/FixtureListView.h"
#include "source/LibraryClassLoader.h"
#include "source/fixturelibrarydialog.h"
#include "utils/Cloud.h"
#include "utils/Settings.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDialog>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringListModel>

#include <climits>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

using localdb_test::AttrDesc;
using localdb_test::MakeDefn;

// The settings of this program live in a folder of its own.
void UseTemporarySettings()
{
    // Static, so one folder serves every test in the process and lives until it ends; each SetUp
    // points the settings there again and rewrites the values the tests read.
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
}

// The class gets a newly generated id and an empty history, so two calls with one name still make
// two distinct classes. At most four modes can be asked for, the number of names in the table
// below.
COMPtr<lxe::FixtureClass> MakeFixture(char const* name, char const* manufacturer, unsigned int modes,
                                      lxe::FixtureFlags flags = 0)
{
    std::vector<localdb_test::ModeDesc> descs;
    static char const* const modeNames[] = {"One", "Two", "Three", "Four"};
    // For three modes the cells hold 1, 2 and 3 "Dim" attributes on channels 0, then 0–1, then
    // 0–2, which the rows show as "Chn = 1" to "Chn = 3".
    for (unsigned int m = 0; m < modes; ++m) {
        std::vector<AttrDesc> cell;
        // Mode m has m + 1 channels, so modes are told apart by a similar-mode search.
        for (unsigned short c = 0; c <= m; ++c)
            cell.push_back(AttrDesc{1, 1, c, 0, "Dim"});
        descs.push_back({modeNames[m], 0, {cell}});
    }
    return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate),
                                                           {},
                                                           flags,
                                                           "ann@example.com",
                                                           CAF::String(std::string(name)),
                                                           CAF::String(manufacturer),
                                                           MakeDefn(descs)));
}

// Appends the class's name and then its fixture record to a cache database under the given ids. An
// ASSERT failing here returns from this helper only, and the calling test goes on.
void AddCached(lxe::LocalFixtureDB& cache, lxe::FixtureClass const& fixtureClass, int id, int manufacturer,
               lxe::FixtureFlags flags = 0)
{
    lxe::FixtureRecParams row = localdb_test::RowOf(fixtureClass, id, manufacturer);
    // The flags are set on the row, not on the class. Fill builds "Locked" with no flags, so only
    // its row carries the lock.
    row.mFlags = std::int32_t(flags);
    ASSERT_TRUE(cache.AppendFixtureClass(id, fixtureClass.mName.Str()));
    ASSERT_TRUE(cache.AddFixture(row));
}

// Both icons are rendered at 16×16 in one pixel format, so a PNG and an SVG resource compare pixel
// for pixel.
QImage Pixels(QIcon const& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Pixels(char const* resource)
{
    return Pixels(QIcon(QString::fromUtf8(resource)));
}

// Longer than the clear button's fade.
constexpr int kFadeMs = 200;

// Member order matters: the network manager is built before the library that takes it, and the
// panel, declared last, is destroyed before the library it points to.
class FixtureLibraryDialogTest : public ::testing::Test {
protected:
    // By default the public server is chosen and the production and local stores are on, with the
    // cloud cache off. Tests that need the cloud rows turn it on before Fill and MakePanel.
    void SetUp() override
    {
        UseTemporarySettings();
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Public);
        GlobalSettings::setValue<bool>("ProductionFixturesEnabled", true);
        GlobalSettings::setValue<bool>("CloudFixturesEnabled", false);
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", true);
    }
    void TearDown() override
    {
        // The panel goes first, so its edits' fades have started before the wait lets them end.
        mPanel.reset();
        // The search edits' clear buttons fade in and out; the fades end (and
        // free themselves) on the animation timer only.
        QTest::qWait(kFadeMs);
    }

    // Cloud cache: Acme (Spot, one mode; Locked, locked). Production cache:
    // Bolt (Beam, two modes). Workspace: Acme (Wash, three modes).
    void Fill()
    {
        // Connecting is what gives the library a cloud cache database, and Fill asserts that it
        // exists.
        mLibrary.Connect(QStringLiteral("panel.example.com"), CAF::String(), CAF::String());
        mLibrary.ConnectProduction(QStringLiteral("production.example.com"), CAF::String(), CAF::String());
        lxe::LocalFixtureDB* cloud = mLibrary.GetCloudDB();
        ASSERT_NE(cloud, nullptr);
        ASSERT_TRUE(cloud->AppendManufacturer(1, CAF::String("Acme")));
        AddCached(*cloud, *MakeFixture("Spot", "Acme", 1), 1, 1);
        AddCached(*cloud, *MakeFixture("Locked", "Acme", 1), 2, 1, lxe::kFixtureFlagLocked);

        // The production store is switched on before it is fetched, because the composite store
        // gives no child for a slot that is off; the construction test checks this for each slot.
        mLibrary.SwitchStore(lxe::kProductionStore, true);
        auto* production = dynamic_cast<lxe::LocalFixtureDB*>(
            mLibrary.GetCompositeStore().GetChildStore(lxe::kProductionStore));
        ASSERT_NE(production, nullptr);
        ASSERT_TRUE(production->AppendManufacturer(1, CAF::String("Bolt")));
        AddCached(*production, *MakeFixture("Beam", "Bolt", 2), 1, 1);

        // Wash goes into the workspace store, which the panel shows under "Local".
        mLibrary.AddLocalFixture(MakeFixture("Wash", "Acme", 3).Get());
    }

    void MakePanel(bool administrator = false)
    {
        // The panel has no parent and points at the fixture's library. Every call replaces the
        // panel held before.
        mPanel = std::make_unique<FixtureLibraryDialog>(administrator, &mLibrary, nullptr);
    }

    QListView* Manufacturers() { return mPanel->findChild<QListView*>("manufacturerListView"); }
    FixtureListView* Fixtures() { return mPanel->findChild<FixtureListView*>("fixtureListView"); }
    QLineEdit* ManufacturerEdit() { return mPanel->findChild<QLineEdit*>("manufacturerSearchEdit"); }
    QLineEdit* FixtureEdit() { return mPanel->findChild<QLineEdit*>("fixtureSearchEdit"); }
    // Returns null when no status-bar box has this caption.
    QCheckBox* Box(QString const& caption)
    {
        for (QCheckBox* box : mPanel->GetStatusBar()->findChildren<QCheckBox*>())
            if (box->text() == caption)
                return box;
        return nullptr;
    }

    // A null model gives an empty list rather than a crash, and only column 0 is read.
    static std::vector<std::string> Texts(QAbstractItemModel* model)
    {
        std::vector<std::string> texts;
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row)
            texts.push_back(model->index(row, 0).data().toString().toStdString());
        return texts;
    }
    std::vector<std::string> ManufacturerRows() { return Texts(Manufacturers()->model()); }
    std::vector<std::string> FixtureRows() { return Texts(Fixtures()->model()); }

    // Exactly one row must match the text. Making it current is what fills the fixture list in the
    // tests below.
    void SelectManufacturer(QString const& text)
    {
        QAbstractItemModel* model = Manufacturers()->model();
        const QModelIndexList hits =
            model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << text.toStdString();
        Manufacturers()->setCurrentIndex(hits.first());
    }
    // Returns an invalid index when no row has this text, so callers assert that it is valid
    // before using it.
    QModelIndex FixtureRow(QString const& text)
    {
        QAbstractItemModel* model = Fixtures()->model();
        const QModelIndexList hits =
            model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        return hits.isEmpty() ? QModelIndex() : hits.first();
    }
    // Types the text one key at a time, as the user does.
    static void Type(QLineEdit* edit, QString const& text)
    {
        for (QChar c : text)
            QTest::keyClick(edit, c.toLatin1());
    }

    // Gives the test a data folder of its own, where the drag test writes its file.
    ws_test::DataFolder mFolder;
    QNetworkAccessManager mManager;
    lxe::KSFixtureLib mLibrary{mManager};
    std::unique_ptr<FixtureLibraryDialog> mPanel;
};

// Each store slot maps to the settings key that keeps its switch.
TEST_F(FixtureLibraryDialogTest, SettingNamesPerSlot)
{
    EXPECT_EQ(FixtureLibraryDialog::GetSettingName(lxe::kLocalStore), "LocalFixturesEnabled");
    EXPECT_EQ(FixtureLibraryDialog::GetSettingName(lxe::kCloudStore), "CloudFixturesEnabled");
    EXPECT_EQ(FixtureLibraryDialog::GetSettingName(lxe::kProductionStore), "ProductionFixturesEnabled");
    // An empty pattern matches any output: only the process ending is checked for a slot past the
    // three.
    EXPECT_DEATH(FixtureLibraryDialog::GetSettingName(lxe::StoreIndex(3)), "");
}

// Each row gives a server index and three stored switches, and expects the boxes shown, their
// check states and which child stores exist.
TEST_F(FixtureLibraryDialogTest, ConstructionFollowsTheServerIndexAndTheStoredSwitches)
{
    struct Case {
        int serverIndex;
        bool production, cloud, local;
        std::vector<std::string> boxes;
    };
    const std::string publicName = CloudServer::getServerName(CloudServer::Public).toStdString();
    const std::string productionName = CloudServer::getServerName(CloudServer::Production).toStdString();
    const std::string devName = CloudServer::getServerName(CloudServer::Dev).toStdString();
    // With the production server chosen, its name stands in for the separate "Production" box, so
    // only two boxes are shown.
    Case const cases[] = {
        {CloudServer::Public, true, false, true, {"Production", publicName, "Local"}},
        {CloudServer::Dev, false, true, false, {"Production", devName, "Local"}},
        {CloudServer::Production, false, true, true, {productionName, "Local"}},
        // A stored index outside the three reads as the public server.
        {7, true, true, false, {"Production", publicName, "Local"}},
        {-1, true, false, true, {"Production", publicName, "Local"}},
    };
    Fill();
    for (Case const& c : cases) {
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", c.serverIndex);
        GlobalSettings::setValue<bool>("ProductionFixturesEnabled", c.production);
        GlobalSettings::setValue<bool>("CloudFixturesEnabled", c.cloud);
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", c.local);
        // The production slot keeps what it had when the panel does not own its switch.
        mLibrary.SwitchStore(lxe::kProductionStore, true);
        MakePanel();

        std::vector<std::string> boxes;
        std::vector<bool> checked;
        for (QCheckBox* box : mPanel->GetStatusBar()->findChildren<QCheckBox*>()) {
            boxes.push_back(box->text().toStdString());
            checked.push_back(box->isChecked());
        }
        EXPECT_EQ(boxes, c.boxes) << c.serverIndex;
        lxe::CompositeFixtureStore& composite = mLibrary.GetCompositeStore();
        // When the production server is chosen no production box is shown, and the production
        // store stays on whatever was stored. For example, the case of that server with production
        // false still has the production child store, switched on just above.
        const bool productionShown = c.serverIndex != CloudServer::Production;
        EXPECT_EQ(composite.GetChildStore(lxe::kProductionStore) != nullptr,
                  !productionShown || c.production);
        EXPECT_EQ(composite.GetChildStore(lxe::kCloudStore) != nullptr, c.cloud);
        EXPECT_EQ(composite.GetChildStore(lxe::kLocalStore) != nullptr, c.local);
        // Check states follow the boxes' order, and the production state is counted only when its
        // box is shown.
        std::vector<bool> expected;
        if (productionShown)
            expected.push_back(c.production);
        expected.push_back(c.cloud);
        expected.push_back(c.local);
        EXPECT_EQ(checked, expected) << c.serverIndex;
        // Nothing is selected yet: the fixture list has no rows.
        EXPECT_TRUE(FixtureRows().empty());
    }
}

TEST_F(FixtureLibraryDialogTest, TheFormIsLaidOutAsDesigned)
{
    MakePanel();
    EXPECT_EQ(mPanel->objectName(), "FixtureLibraryDialog");
    EXPECT_EQ(ManufacturerEdit()->placeholderText(), "Search Manufacturers");
    EXPECT_EQ(FixtureEdit()->placeholderText(), "Search Fixtures");
    EXPECT_TRUE(ManufacturerEdit()->isClearButtonEnabled());
    EXPECT_EQ(Fixtures()->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(Manufacturers()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(Fixtures()->alternatingRowColors());
    EXPECT_FALSE(mPanel->GetStatusBar()->isSizeGripEnabled());
    // The validator refuses a leading blank and leaves the text alone.
    for (QLineEdit* edit : {ManufacturerEdit(), FixtureEdit()}) {
        QTest::keyClick(edit, Qt::Key_Space);
        EXPECT_EQ(edit->text(), "");
        QTest::keyClicks(edit, "a b");
        EXPECT_EQ(edit->text(), "a b");
    }
    // Permanent and transient widgets alike end up as children of the status bar.
    auto* permanent = new QLabel("ann@example.com");
    auto* transient = new QLabel("busy");
    mPanel->AddWidget(permanent, true);
    mPanel->AddWidget(transient, false);
    EXPECT_EQ(permanent->parentWidget(), mPanel->GetStatusBar());
    EXPECT_EQ(transient->parentWidget(), mPanel->GetStatusBar());
}

TEST_F(FixtureLibraryDialogTest, RowsRolesOrderAndIconsPerUserKind)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    for (bool administrator : {false, true}) {
        MakePanel(administrator);
        // The tester checks the manufacturer model's invariants on every later change and reports
        // through QtTest.
        QAbstractItemModelTester manufacturerTester(Manufacturers()->model(),
                                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
        EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers", "Acme", "Bolt"}));
        const QModelIndex all = Manufacturers()->model()->index(0, 0);
        // The "All Manufacturers" row carries -1 and is drawn italic at 1.2 times the default
        // size. The manufacturers after it carry 0 and 1 in list order.
        EXPECT_EQ(all.data(Qt::UserRole), QVariant(-1));
        const QFont font = all.data(Qt::FontRole).value<QFont>();
        EXPECT_TRUE(font.italic());
        EXPECT_DOUBLE_EQ(font.pointSizeF(), QFont().pointSizeF() * 1.2);
        EXPECT_EQ(Manufacturers()->model()->index(1, 0).data(Qt::UserRole), QVariant(0));
        EXPECT_EQ(Manufacturers()->model()->index(2, 0).data(Qt::UserRole), QVariant(1));

        SelectManufacturer("Acme");
        // Store order: the workspace first, then the cloud cache.
        std::vector<std::string> acme = {"Wash (Mode 1) (Chn = 1)",
                                         "Wash (Mode 2) (Chn = 2)",
                                         "Wash (Mode 3) (Chn = 3)",
                                         "Spot (Chn = 1)"};
        // Only an administrator sees the locked class. It stands fourth, after the three workspace
        // modes and ahead of Spot.
        if (administrator)
            acme.insert(acme.begin() + 3, "Locked (Chn = 1)");
        std::vector<std::string> rows = FixtureRows();
        EXPECT_EQ(rows, acme) << administrator;

        const QModelIndex spot = FixtureRow("Spot (Chn = 1)");
        ASSERT_TRUE(spot.isValid());
        const std::uint64_t fixtureId = spot.data(kFixtureIdRole).toULongLong();
        // A mode's id is its fixture's id shifted left by 8 plus the zero-based mode index. Spot's
        // only mode is therefore the id times 256, and Wash's third mode, checked below, adds 2.
        EXPECT_EQ(spot.data(kModeIdRole).toULongLong(), fixtureId << 8);
        // The fixture id carries its store, so the cloud slot can be read back from it.
        EXPECT_EQ(lxe::CompositeFixtureStore::GetChildIndex(lxe::FixtureId(fixtureId)),
                  unsigned(lxe::kCloudStore));
        EXPECT_EQ(spot.data(kFixtureFlagsRole).toULongLong(), 0u);
        // The row's manufacturer value is 0, the same value the Acme row carries in the
        // manufacturer list.
        EXPECT_EQ(spot.data(kManufacturerValueRole), QVariant(0));
        EXPECT_EQ(Pixels(spot.data(Qt::DecorationRole).value<QIcon>()), Pixels(":/icon-public-server.png"));

        const QModelIndex wash3 = FixtureRow("Wash (Mode 3) (Chn = 3)");
        ASSERT_TRUE(wash3.isValid());
        EXPECT_EQ(wash3.data(kModeIdRole).toULongLong(), (wash3.data(kFixtureIdRole).toULongLong() << 8) + 2);
        EXPECT_EQ(Pixels(wash3.data(Qt::DecorationRole).value<QIcon>()), Pixels(":/icon-local-storage.png"));
        if (administrator) {
            const QModelIndex locked = FixtureRow("Locked (Chn = 1)");
            ASSERT_TRUE(locked.isValid());
            EXPECT_EQ(Pixels(locked.data(Qt::DecorationRole).value<QIcon>()),
                      Pixels(":/icon-locked-fixture.svg"));
        }

        SelectManufacturer("Bolt");
        EXPECT_EQ(FixtureRows(),
                  (std::vector<std::string>{"Beam (Mode 1) (Chn = 1)", "Beam (Mode 2) (Chn = 2)"}));
        EXPECT_EQ(Pixels(Fixtures()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>()),
                  Pixels(":/icon-production-server.svg"));
    }
}

TEST_F(FixtureLibraryDialogTest, TheIconsAreDrawnForLightAndDarkWindows)
{
    for (char const* name : {":/icon-locked-fixture.svg",
                             ":/icon-production-server.svg",
                             ":/icon-production-server-dark.svg",
                             ":/icon-public-server.png",
                             ":/icon-public-server-dark.png",
                             ":/icon-local-storage.png",
                             ":/icon-local-storage-dark.png"}) {
        // Each pass builds a panel before the icon is loaded, because the resources are registered
        // when a panel is made.
        MakePanel(); // registers the resources
        EXPECT_FALSE(QIcon(name).pixmap(16, 16).isNull()) << name;
    }
    // The light and dark public-server icons must differ, or the palette test below would pass
    // either way.
    EXPECT_NE(Pixels(":/icon-public-server.png"), Pixels(":/icon-public-server-dark.png"));

    Fill();
    // A parent whose window colour is dark makes the panel pick the dark icons. The panel is owned
    // by this parent and goes with it.
    QWidget darkParent;
    QPalette dark = darkParent.palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    darkParent.setPalette(dark);
    auto* panel = new FixtureLibraryDialog(false, &mLibrary, &darkParent);
    // The local box is the last one in the status bar.
    auto* local = panel->GetStatusBar()->findChildren<QCheckBox*>().last();
    EXPECT_EQ(Pixels(local->icon()), Pixels(":/icon-local-storage-dark.png"));
    // A panel with no parent has the default palette and takes the light icon.
    MakePanel();
    EXPECT_EQ(Pixels(Box("Local")->icon()), Pixels(":/icon-local-storage.png"));
}

// The fixture list per manufacturer choice and typed fixture search.
TEST_F(FixtureLibraryDialogTest, FilterStatesAsATable)
{
    const QString minimum = "Search Fixtures (3 characters minimum)";
    struct Case {
        char const* manufacturer; // nullptr: nothing selected
        char const* typed;
        std::vector<std::string> rows;
        QString placeholder;
    };
    const std::vector<std::string> every = {"Beam (Mode 1) (Chn = 1)",
                                            "Beam (Mode 2) (Chn = 2)",
                                            "Spot (Chn = 1)",
                                            "Wash (Mode 1) (Chn = 1)",
                                            "Wash (Mode 2) (Chn = 2)",
                                            "Wash (Mode 3) (Chn = 3)"};
    // The typed search acts as a wildcard: "*" matches any run of characters, "?" one character
    // and "[sb]" either letter. Under "All Manufacturers" nothing shows before the third
    // character.
    Case const cases[] = {
        {nullptr, "", {}, "Search Fixtures"},
        {nullptr, "wash", {}, "Search Fixtures"},
        {"All Manufacturers", "", {}, minimum},
        {"All Manufacturers", "wa", {}, minimum},
        {"All Manufacturers",
         "was",
         {"Wash (Mode 1) (Chn = 1)", "Wash (Mode 2) (Chn = 2)", "Wash (Mode 3) (Chn = 3)"},
         minimum},
        {"All Manufacturers",
         "MOD",
         {"Beam (Mode 1) (Chn = 1)",
          "Beam (Mode 2) (Chn = 2)",
          "Wash (Mode 1) (Chn = 1)",
          "Wash (Mode 2) (Chn = 2)",
          "Wash (Mode 3) (Chn = 3)"},
         minimum},
        {"All Manufacturers", "e*2)", {"Beam (Mode 2) (Chn = 2)", "Wash (Mode 2) (Chn = 2)"}, minimum},
        {"All Manufacturers", "b?am", {"Beam (Mode 1) (Chn = 1)", "Beam (Mode 2) (Chn = 2)"}, minimum},
        {"All Manufacturers", "[sb]p", {"Spot (Chn = 1)"}, minimum},
        // A pattern that reads as "(", any character and "!)" names nothing here.
        {"All Manufacturers", "(?!)", {}, minimum},
        {"Acme",
         "",
         {"Spot (Chn = 1)", "Wash (Mode 1) (Chn = 1)", "Wash (Mode 2) (Chn = 2)", "Wash (Mode 3) (Chn = 3)"},
         "Search Fixtures"},
        {"Acme",
         "s",
         {"Spot (Chn = 1)", "Wash (Mode 1) (Chn = 1)", "Wash (Mode 2) (Chn = 2)", "Wash (Mode 3) (Chn = 3)"},
         "Search Fixtures"},
        {"Acme", "sp", {"Spot (Chn = 1)"}, "Search Fixtures"},
        {"Bolt", "was", {}, "Search Fixtures"},
    };
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    for (Case const& c : cases) {
        MakePanel();
        if (c.manufacturer != nullptr)
            SelectManufacturer(c.manufacturer);
        // Each character is typed as its own key, so the filter runs after every one of them.
        QTest::keyClicks(FixtureEdit(), c.typed);
        std::vector<std::string> rows = FixtureRows();
        // Both lists are sorted because only which rows appear is compared here; store order is
        // checked elsewhere.
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        const std::string label = std::string(c.manufacturer ? c.manufacturer : "<none>") + " / " + c.typed;
        EXPECT_EQ(rows, expected) << label;
        EXPECT_EQ(FixtureEdit()->placeholderText(), c.placeholder) << label;
        // Backspacing below three characters empties the every-manufacturer list again.
        if (c.manufacturer != nullptr && std::string(c.manufacturer) == "All Manufacturers"
            && std::strlen(c.typed) >= 3) {
            // Backspaces remove characters one at a time until two are left.
            while (FixtureEdit()->text().size() > 2)
                QTest::keyClick(FixtureEdit(), Qt::Key_Backspace);
            EXPECT_TRUE(FixtureRows().empty()) << label;
        }
    }
    // Under "All Manufacturers" the rows wait for the third character, which
    // builds the whole index once; from then on typing only filters.
    MakePanel();
    SelectManufacturer("All Manufacturers");
    auto* proxy = qobject_cast<QAbstractProxyModel*>(Fixtures()->model());
    ASSERT_NE(proxy, nullptr);
    // Before the third character the proxy's source model has no rows at all.
    EXPECT_EQ(proxy->sourceModel()->rowCount(), 0);
    QTest::keyClicks(FixtureEdit(), "mod");
    QAbstractItemModel* source = proxy->sourceModel();
    // Typing "mod" fills the source with all six modes. The proxy shows five of them, since Spot's
    // row has no "Mode".
    EXPECT_EQ(source->rowCount(), int(every.size()));
    QTest::keyClicks(FixtureEdit(), "e");
    // "mode" erased back to "mo" is below three characters, so no row shows; typing "d" again
    // gives "mod" and five rows.
    QTest::keyClick(FixtureEdit(), Qt::Key_Backspace);
    QTest::keyClick(FixtureEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(FixtureRows().empty());
    QTest::keyClick(FixtureEdit(), Qt::Key_D);
    EXPECT_EQ(FixtureRows().size(), 5u);
    // The same source model object is still in place, so the index was not built again.
    EXPECT_EQ(proxy->sourceModel(), source);
}

TEST_F(FixtureLibraryDialogTest, BelowThreeCharactersEveryManufacturerShowsNoRowWhateverItsName)
{
    Fill();
    // A name with brackets and "!" must still show no row below three characters and its one row
    // at the third.
    mLibrary.AddLocalFixture(MakeFixture("Odd (x!)", "Acme", 1).Get());
    MakePanel();
    SelectManufacturer("All Manufacturers");
    QTest::keyClicks(FixtureEdit(), "od");
    EXPECT_TRUE(FixtureRows().empty());
    QTest::keyClicks(FixtureEdit(), "d");
    EXPECT_EQ(FixtureRows(), (std::vector<std::string>{"Odd (x!) (Chn = 1)"}));
}

TEST_F(FixtureLibraryDialogTest, TypingAManufacturerSearchSelectsTheFirstPassingRow)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel();
    // "bo" filters "All Manufacturers" out and leaves only Bolt, which is selected at once and
    // fills the fixture list with both Beam modes.
    QTest::keyClicks(ManufacturerEdit(), "bo");
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"Bolt"}));
    ASSERT_EQ(Manufacturers()->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(FixtureRows(),
              (std::vector<std::string>{"Beam (Mode 1) (Chn = 1)", "Beam (Mode 2) (Chn = 2)"}));
    // "box" leaves no manufacturer row.
    QTest::keyClicks(ManufacturerEdit(), "x");
    EXPECT_TRUE(ManufacturerRows().empty());
}

TEST_F(FixtureLibraryDialogTest, StoreTogglesPersistAndKeepTheManufacturer)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel();
    SelectManufacturer("Acme");
    ASSERT_EQ(FixtureRows().size(), 4u);

    // Turning the local box off stores false, removes the workspace store and keeps Acme current.
    // Of Acme's four rows only Spot, from the cloud cache, is left.
    Box("Local")->click();
    EXPECT_FALSE(GlobalSettings::getValue<bool>("LocalFixturesEnabled"));
    EXPECT_EQ(mLibrary.GetCompositeStore().GetChildStore(lxe::kLocalStore), nullptr);
    EXPECT_EQ(Manufacturers()->currentIndex().data().toString(), "Acme");
    EXPECT_EQ(FixtureRows(), (std::vector<std::string>{"Spot (Chn = 1)"}));

    // The selected manufacturer goes with its store: the list empties.
    Box(CloudServer::getServerName())->click();
    EXPECT_FALSE(GlobalSettings::getValue<bool>("CloudFixturesEnabled"));
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers", "Bolt"}));
    EXPECT_TRUE(FixtureRows().empty());
    // The placeholder now reads as it does under "All Manufacturers".
    EXPECT_EQ(FixtureEdit()->placeholderText(), "Search Fixtures (3 characters minimum)");

    Box("Production")->click();
    EXPECT_FALSE(GlobalSettings::getValue<bool>("ProductionFixturesEnabled"));
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers"}));

    // The next panel applies the stored switches before it shows anything.
    mLibrary.SwitchStore(lxe::kLocalStore, true);
    // The stored switch wins over the store that was switched on just before the panel was built.
    MakePanel();
    EXPECT_EQ(mLibrary.GetCompositeStore().GetChildStore(lxe::kLocalStore), nullptr);
    EXPECT_FALSE(Box("Local")->isChecked());
    Box("Local")->click();
    EXPECT_TRUE(GlobalSettings::getValue<bool>("LocalFixturesEnabled"));
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers", "Acme"}));
}

TEST_F(FixtureLibraryDialogTest, SearchSimilarShowsMatchingModesUntilAnEditIsCleared)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel();
    // Two channels of dimmers: the second mode of Beam.
    const lxe::FixtureDefn defn =
        MakeDefn({{"Pair", 0, {{AttrDesc{1, 1, 0, 0, "Dim"}, AttrDesc{1, 1, 1, 0, "Dim"}}}}});
    // A filter rule writes "Search results:" into both edits and keeps only the manufacturers that
    // have a matching mode.
    mPanel->SetFilterRule(defn);
    EXPECT_EQ(ManufacturerEdit()->text(), "Search results:");
    EXPECT_EQ(FixtureEdit()->text(), "Search results:");
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"Bolt"}));
    SelectManufacturer("Bolt");
    EXPECT_EQ(FixtureRows(), (std::vector<std::string>{"Beam (Mode 2) (Chn = 2)"}));

    // Clearing the manufacturer edit clears the fixture edit as well and brings back the full
    // lists. Bolt stays current, so both Beam modes show.
    ManufacturerEdit()->clear();
    EXPECT_EQ(FixtureEdit()->text(), "");
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers", "Acme", "Bolt"}));
    EXPECT_EQ(FixtureRows(),
              (std::vector<std::string>{"Beam (Mode 1) (Chn = 1)", "Beam (Mode 2) (Chn = 2)"}));

    // One channel: Spot (cloud) and the first mode of Beam (production).
    mPanel->SetFilterRule(MakeDefn({{"Single", 0, {{AttrDesc{1, 1, 0, 0, "Dim"}}}}}));
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"Acme", "Bolt"}));
    SelectManufacturer("Acme");
    EXPECT_EQ(FixtureRows(), (std::vector<std::string>{"Spot (Chn = 1)"}));
    // Clearing the fixture edit also clears the manufacturer edit, and Acme's four rows return.
    FixtureEdit()->clear();
    EXPECT_EQ(ManufacturerEdit()->text(), "");
    EXPECT_EQ(FixtureRows().size(), 4u);
}

TEST_F(FixtureLibraryDialogTest, AStoreSwitchDuringASearchEndsItFirst)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel();
    mPanel->SetFilterRule(MakeDefn({{"Single", 0, {{AttrDesc{1, 1, 0, 0, "Dim"}}}}}));
    SelectManufacturer("Bolt");
    ASSERT_EQ(FixtureRows(), (std::vector<std::string>{"Beam (Mode 1) (Chn = 1)"}));

    // Without the cloud cache Bolt moves to the first position: the old result
    // would name the wrong manufacturer there.
    Box(CloudServer::getServerName())->click();
    EXPECT_EQ(ManufacturerEdit()->text(), "");
    EXPECT_EQ(FixtureEdit()->text(), "");
    EXPECT_EQ(ManufacturerRows(), (std::vector<std::string>{"All Manufacturers", "Acme", "Bolt"}));
    EXPECT_EQ(Manufacturers()->currentIndex().data().toString(), "Bolt");
    EXPECT_EQ(FixtureRows(),
              (std::vector<std::string>{"Beam (Mode 1) (Chn = 1)", "Beam (Mode 2) (Chn = 2)"}));
}

TEST_F(FixtureLibraryDialogTest, ManufacturerValuesOutsideTheListGiveNoRows)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel();
    // Acme and Bolt carry the values 0 and 1, so 2 and anything larger name no manufacturer and
    // give no row.
    for (int value : {2, 3, 1000, INT_MAX}) {
        mPanel->LoadFixturesForManufacturer(value);
        EXPECT_TRUE(FixtureRows().empty()) << value;
    }
    // Value 1 is Bolt, whose two Beam modes come back.
    mPanel->LoadFixturesForManufacturer(1);
    EXPECT_EQ(FixtureRows().size(), 2u);
}

TEST_F(FixtureLibraryDialogTest, AClickHandsOnAnUnlockedClassThatStillExists)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel(true);
    // The panel is sized and shown so that the clicked rows have visible rectangles to click.
    mPanel->resize(619, 278);
    mPanel->show();
    SelectManufacturer("Acme");
    std::vector<std::string> seen;
    QObject::connect(
        mPanel.get(), &FixtureLibraryDialog::FixtureSelected, [&seen](lxe::FixtureClass* fixture) {
            ASSERT_NE(fixture, nullptr);
            seen.push_back(fixture->mName.Str().utf8StdString());
        });
    auto click = [this](QString const& text) {
        const QModelIndex index = FixtureRow(text);
        ASSERT_TRUE(index.isValid()) << text.toStdString();
        QTest::mouseClick(Fixtures()->viewport(), Qt::LeftButton, {}, Fixtures()->visualRect(index).center());
    };
    // Only Wash is handed on. The locked row, which an administrator sees, hands nothing on, and
    // neither does the double click on Spot.
    click("Wash (Mode 2) (Chn = 2)");
    click("Locked (Chn = 1)");
    QTest::mouseDClick(Fixtures()->viewport(),
                       Qt::LeftButton,
                       {},
                       Fixtures()->visualRect(FixtureRow("Spot (Chn = 1)")).center());
    EXPECT_EQ(seen, (std::vector<std::string>{"Wash"}));

    // A class gone from its store since the list was built: nothing to hand on.
    mLibrary.SwitchStore(lxe::kLocalStore, false);
    click("Wash (Mode 1) (Chn = 1)");
    EXPECT_EQ(seen, (std::vector<std::string>{"Wash"}));
}

// Two large fixtures in the cloud cache beside Spot, the second one damaged
// near its end when asked: each large one's stored text is past the size that
// is decoded within the click.
TEST_F(FixtureLibraryDialogTest, ALargeClassComesAfterTheClickUnlessANewerClickCameFirst)
{
    // What happens after the first click: nothing more, a click on a small class, a click on
    // another large class, the panel closed, or a modal dialog open.
    enum class Then { kNothing, kSmallClick, kLargeClick, kPanelClosed, kDialogOpen };
    struct Case {
        char const* name;
        char const* first;
        Then then;
        std::vector<std::string> shown;
    };
    const Case kCases[] = {
        {"alone", "Large 1", Then::kNothing, {"Large 1"}},
        {"a small one clicked while it decodes", "Large 1", Then::kSmallClick, {"Spot"}},
        {"another large one clicked while it decodes", "Large 1", Then::kLargeClick, {"Large 2"}},
        {"the panel closed while it decodes", "Large 1", Then::kPanelClosed, {}},
        {"a dialog open when it arrives", "Large 1", Then::kDialogOpen, {"Large 1"}},
        {"damaged", "Large 3", Then::kNothing, {}},
    };
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    lxe::LocalFixtureDB* cloud = mLibrary.GetCloudDB();
    // The large classes go under a second cloud manufacturer, value 2, apart from Acme.
    ASSERT_TRUE(cloud->AppendManufacturer(2, CAF::String("Giant")));
    for (int number = 1; number <= 3; ++number) {
        const COMPtr<lxe::FixtureClass> large =
            ks::test::LargeClass(ks::test::LargeShape::kManyModes, 1 << 20, number);
        // Their cache ids are 11 to 13, which the queries below select with "id > 10".
        AddCached(*cloud, *large, 10 + number, 2);
    }
    {
        localdb_test::Probe probe(lxe::KSFixtureLib::BuildLocalDBFileName(QStringLiteral("panel.example.com")));
        // Every large class's stored data must be at least the size the loader decodes away from
        // the window's thread, or the click would decode it at once.
        ASSERT_GE(probe.Number(QStringLiteral("select min(length(data)) from fixture where id > 10")),
                  LibraryClassLoader::kDecodeAsideBytes);
        // The last two characters of the third class's stored text are overwritten, so its
        // decoding fails near the end.
        ASSERT_TRUE(probe.Exec(QStringLiteral(
            "update fixture set data = cast(substr(cast(data as text), 1, length(data) - 2) || 'zz' as blob) "
            "where id = 13")));
    }

    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        MakePanel();
        mPanel->resize(619, 278);
        mPanel->show();
        std::vector<std::string> seen;
        QObject::connect(
            mPanel.get(), &FixtureLibraryDialog::FixtureSelected, [&seen](lxe::FixtureClass* fixture) {
                seen.push_back(fixture->mName.Str().utf8StdString());
            });
        // The dialog is made on every pass but shown only in the dialog case.
        QDialog dialog;
        auto click = [this](char const* manufacturer, std::string const& name) {
            SelectManufacturer(QString::fromLatin1(manufacturer));
            QAbstractItemModel* model = Fixtures()->model();
            // Row texts go on with the mode and channel part, so the name is matched as the start
            // of the text, followed by " (".
            const QModelIndexList hits = model->match(model->index(0, 0),
                                                      Qt::DisplayRole,
                                                      QString::fromStdString(name + " ("),
                                                      1,
                                                      Qt::MatchStartsWith);
            ASSERT_EQ(hits.size(), 1) << name;
            // The row is scrolled into view first, so that its rectangle lies inside the viewport.
            Fixtures()->scrollTo(hits.front());
            QTest::mouseClick(
                Fixtures()->viewport(), Qt::LeftButton, {}, Fixtures()->visualRect(hits.front()).center());
        };
        click("Giant", c.first);
        // The window's thread has not waited for the decoding.
        EXPECT_TRUE(mPanel->SelectionPending());
        EXPECT_TRUE(seen.empty());
        switch (c.then) {
        case Then::kNothing:
            break;
        // The small class is handed on within its click, and the large one decoding behind it
        // never shows.
        case Then::kSmallClick:
            click("Acme", "Spot");
            EXPECT_EQ(seen, std::vector<std::string>{"Spot"});
            break;
        case Then::kLargeClick:
            // A newer large click keeps a selection pending, and only Large 2 is shown at the end.
            click("Giant", "Large 2");
            EXPECT_TRUE(mPanel->SelectionPending());
            break;
        case Then::kPanelClosed:
            // With the panel gone nothing can be shown, and the wait below is skipped.
            mPanel.reset();
            break;
        case Then::kDialogOpen:
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            break;
        }
        if (c.then == Then::kDialogOpen) {
            // Decoded, and kept back while the dialog is open.
            auto* loader = dynamic_cast<LibraryClassLoader*>(mPanel->findChild<QObject*>("classLoader"));
            ASSERT_NE(loader, nullptr);
            // The decoding ends while the modal dialog is open, yet the class is kept back until
            // it closes.
            EXPECT_TRUE(QTest::qWaitFor([loader] { return !loader->Decoding(); }));
            EXPECT_TRUE(mPanel->SelectionPending());
            EXPECT_TRUE(seen.empty()) << "shown behind the dialog";
            dialog.close();
        }
        // Every decoding started has ended and handed its class back.
        if (mPanel) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !mPanel->SelectionPending(); }));
        }
        EXPECT_EQ(seen, c.shown);
        // The panel goes before the iteration ends: its connection holds a reference to this
        // pass's list.
        mPanel.reset();
    }
}

// Threads started while it lives ask for a stack no address space holds, so
// none starts.
class NoThreadStarts {
public:
    // The current default thread attributes are kept, and a default with a huge stack size is set
    // in their place. This reaches only threads that are started without attributes of their own.
    NoThreadStarts()
    {
        pthread_getattr_default_np(&mKept);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t(1) << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoThreadStarts()
    {
        // The kept default is put back and its copy released, so later tests start threads as
        // before.
        pthread_setattr_default_np(&mKept);
        pthread_attr_destroy(&mKept);
    }
    NoThreadStarts(NoThreadStarts const&) = delete;
    NoThreadStarts& operator=(NoThreadStarts const&) = delete;

    // Tries to start and join one empty thread. A failed start throws std::system_error, and that
    // failure is what proves the guard holds.
    static bool Holds()
    {
        try {
            std::thread([] {}).join();
            return false;
        } catch (std::system_error const&) {
            return true;
        }
    }

private:
    pthread_attr_t mKept;
};

TEST_F(FixtureLibraryDialogTest, ALargeClassIsDecodedWithinTheClickWhenNoThreadStarts)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    lxe::LocalFixtureDB* cloud = mLibrary.GetCloudDB();
    ASSERT_TRUE(cloud->AppendManufacturer(2, CAF::String("Giant")));
    AddCached(*cloud, *ks::test::LargeClass(ks::test::LargeShape::kManyModes, 1 << 20), 11, 2);
    MakePanel();
    mPanel->resize(619, 278);
    mPanel->show();
    SelectManufacturer("Giant");
    std::vector<std::string> seen;
    QObject::connect(
        mPanel.get(), &FixtureLibraryDialog::FixtureSelected, [&seen](lxe::FixtureClass* fixture) {
            seen.push_back(fixture->mName.Str().utf8StdString());
        });
    QAbstractItemModel* model = Fixtures()->model();
    const QModelIndexList hits =
        model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("Large 1 ("), 1, Qt::MatchStartsWith);
    ASSERT_EQ(hits.size(), 1);
    {
        const NoThreadStarts noThread;
        // Where threads start whatever the stack size, the test cannot make its case and is
        // skipped.
        if (!NoThreadStarts::Holds())
            GTEST_SKIP() << "threads start with any stack size here";
        // The click happens inside the guard's scope, so the loader cannot decode on a thread of
        // its own.
        QTest::mouseClick(Fixtures()->viewport(), Qt::LeftButton, {}, Fixtures()->visualRect(hits.front()).center());
    }
    // The class is handed on within the click, and nothing is left pending.
    EXPECT_EQ(seen, std::vector<std::string>{"Large 1"});
    EXPECT_FALSE(mPanel->SelectionPending());
}

TEST_F(FixtureLibraryDialogTest, TheDragPayloadIsTheKsfixFileAndDropsIntoTheWorkspace)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel(true);
    SelectManufacturer("Acme");
    const QModelIndex wash = FixtureRow("Wash (Mode 3) (Chn = 3)");
    const COMPtr<lxe::FixtureClass> washClass = Fixtures()->GetFixtureClass(wash);
    ASSERT_TRUE(washClass);
    EXPECT_EQ(washClass->mName.Str().utf8StdString(), "Wash");

    // The drag payload must equal, byte for byte, the file that the class writes as KSFIX.
    const QByteArray payload = FixtureListView::DragPayload(*washClass);
    const QString path = mFolder.Path("wash.ksfix");
    ASSERT_TRUE(washClass->WriteKSFIX(Fe::ToCafString(path)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(payload, file.readAll());
    // Its first sixteen bytes are checked against a fixed head.
    EXPECT_EQ(payload.left(16), QByteArray::fromHex("aaaa0955030000000000000000000000"));

    // The real drag from a press and a move, read while it runs and then called off.
    QByteArray dragged;
    Qt::DropActions offered;
    auto drag = [&](QModelIndex const& index) {
        dragged.clear();
        // The timer is queued before the press, so it runs once events are processed: inside the
        // drag's own event loop when a drag started, or at the final processEvents when none did.
        // Without a running drag it leaves the payload empty.
        QTimer::singleShot(0, [&] {
            if (auto* running = Fixtures()->findChild<QDrag*>()) {
                dragged = running->mimeData()->data("kestravo/fixture");
                offered = running->supportedActions();
                QDrag::cancel();
            }
        });
        const QPoint from = Fixtures()->visualRect(index).center();
        QTest::mousePress(Fixtures()->viewport(), Qt::LeftButton, {}, from);
        // Three moves, each one drag distance further on with the left button held, take the press
        // past the view's drag threshold.
        for (int step = 1; step <= 3; ++step) {
            QMouseEvent move(QEvent::MouseMove,
                             from + QPoint(step * QApplication::startDragDistance(), 0),
                             Qt::NoButton,
                             Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(Fixtures()->viewport(), &move);
        }
        QTest::mouseRelease(Fixtures()->viewport(), Qt::LeftButton, {}, from);
        QCoreApplication::processEvents();
    };
    mPanel->resize(619, 278);
    mPanel->show();
    const int rows = Fixtures()->model()->rowCount();
    drag(wash);
    EXPECT_EQ(dragged, payload);
    EXPECT_TRUE(offered & Qt::CopyAction);
    // The locked row, which an administrator sees, starts no drag.
    drag(FixtureRow("Locked (Chn = 1)"));
    EXPECT_TRUE(dragged.isEmpty());
    // A class gone from its store since the list was built: no drag.
    mLibrary.SwitchStore(lxe::kLocalStore, false);
    drag(wash);
    EXPECT_TRUE(dragged.isEmpty());
    // The workspace store is switched back on, so Wash can be found again below.
    mLibrary.SwitchStore(lxe::kLocalStore, true);
    // Whatever the drop did, the list keeps its rows.
    EXPECT_EQ(Fixtures()->model()->rowCount(), rows);

    // A workspace tree built over the same library gets the payload as a drop at its root.
    WorkspaceTree tree(nullptr, mLibrary);
    const std::size_t before = tree.mModel->GetFixtureNodes().size();
    QMimeData data;
    data.setData("kestravo/fixture", payload);
    // Row and column -1 with an invalid parent drop the fixture onto the tree itself rather than
    // onto a row.
    EXPECT_TRUE(tree.mModel->dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    // Wash is a workspace fixture: the drop selects it rather than adding it again.
    const std::vector<FixtureNode*> nodes = tree.mModel->GetFixtureNodes();
    ASSERT_EQ(nodes.size(), before);
    const QModelIndexList selected = tree.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    auto* washNode = dynamic_cast<FixtureNode*>(tree.mModel->itemFromIndex(selected.front()));
    ASSERT_NE(washNode, nullptr);
    EXPECT_EQ(fe_test::Utf8(washNode->GetEditFixture().mName), "Wash");
    EXPECT_EQ(washNode->GetEditFixture().GetModeCount(), 3u);
}

// The rows a plain sort-filter proxy shows for the same texts and pattern:
// the list's filter before it kept its own row numbers.
std::vector<std::string> ReferenceRows(QStringList const& texts, QString const& pattern)
{
    // Case-insensitive wildcard filtering by a standard proxy over a plain string list gives the
    // rows each keystroke is compared with.
    QStringListModel source(texts);
    QSortFilterProxyModel proxy;
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&source);
    proxy.setFilterWildcard(pattern);
    std::vector<std::string> rows;
    for (int row = 0; row < proxy.rowCount(); ++row)
        rows.push_back(proxy.index(row, 0).data().toString().toStdString());
    return rows;
}

// Every pattern typed one character at a time and then erased, as the user
// does: each step shows what the old filter showed, in store order, and
// nothing below three characters.
TEST_F(FixtureLibraryDialogTest, EveryKeystrokeShowsWhatTheWildcardFilterShowed)
{
    Fill();
    // The names test case folding, sharp s, dotted and dotless i, long s, Greek sigma forms, the
    // Kelvin sign, accents, and characters that mean something in wildcards or regular
    // expressions.
    for (char const* name : {"Straße", "STRASSE", "İnci", "ſpot", "Σίγμα", "σς", "Kelvin \u212a",
                             "Back\\slash", "Set [ab] x", "Dollar $5 (x!)", "Café", "cafe", "Brace {1}+."})
        mLibrary.AddLocalFixture(MakeFixture(name, "Acme", 1).Get());
    mLibrary.AddLocalFixture(MakeFixture("Spot Two", "Bolt", 2).Get());
    MakePanel(true);
    SelectManufacturer("All Manufacturers");
    // Every row text holds "Chn", so "chn" builds the whole index and the source model then has
    // every row.
    QTest::keyClicks(FixtureEdit(), "chn");
    auto* proxy = qobject_cast<QAbstractProxyModel*>(Fixtures()->model());
    ASSERT_NE(proxy, nullptr);
    QAbstractItemModelTester tester(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList texts;
    for (int row = 0; row < proxy->sourceModel()->rowCount(); ++row)
        texts.append(proxy->sourceModel()->index(row, 0).data().toString());
    // Cloud stays off here, so the rows are 2 Beam, 3 Wash, 13 single-mode names and 2 of "Spot
    // Two": 20 in all.
    ASSERT_EQ(texts.size(), 20);

    for (QString const pattern : {"spot", "SPOT T", "stras", "straß", "İnc", "inci", "spo", "ΣΊΓ", "σσ",
                                  "ςς", "kelvin k", "back\\s", "k\\*", "[ab]", "t [ab", "t [a]",
                                  "]x", "$5 (", "(x!)", "(?!)", "{1}+.", "CAFÉ", "caf", "e*(chn = 1",
                                  "?pot", "***", "c?f", "[!s]pot", "[^s]pot", "[a-c]a", "[]]"}) {
        for (int length = 1; length <= pattern.size(); ++length) {
            const QString typed = pattern.left(length);
            // The whole text is set at once for each prefix, so every prefix is checked in turn.
            FixtureEdit()->setText(typed);
            // Prefixes of one or two characters must show no row at all.
            const std::vector<std::string> expected =
                length < 3 ? std::vector<std::string>{} : ReferenceRows(texts, typed);
            EXPECT_EQ(FixtureRows(), expected) << typed.toStdString();
        }
        // Erasing is checked down to three characters, where rows still show.
        for (int length = pattern.size() - 1; length >= 3; --length) {
            const QString typed = pattern.left(length);
            FixtureEdit()->setText(typed);
            EXPECT_EQ(FixtureRows(), ReferenceRows(texts, typed)) << "erased to " << typed.toStdString();
        }
    }
}

// The selected and current mode stay on their row while the filter hides and
// shows others around it, and leave it only when it is hidden itself.
TEST_F(FixtureLibraryDialogTest, TheSelectionFollowsItsRowThroughFilterChanges)
{
    GlobalSettings::setValue<bool>("CloudFixturesEnabled", true);
    Fill();
    MakePanel(true);
    mPanel->resize(619, 278);
    mPanel->show();
    SelectManufacturer("All Manufacturers");
    // "(mode" leaves the five multi-mode rows: two Beam and three Wash.
    QTest::keyClicks(FixtureEdit(), "(mode");
    auto selected = [this] {
        std::vector<std::string> texts;
        for (QModelIndex const& index : Fixtures()->selectionModel()->selectedIndexes())
            texts.push_back(index.data().toString().toStdString());
        return texts;
    };
    const QModelIndex wash2 = FixtureRow("Wash (Mode 2) (Chn = 2)");
    ASSERT_TRUE(wash2.isValid());
    QTest::mouseClick(Fixtures()->viewport(), Qt::LeftButton, {}, Fixtures()->visualRect(wash2).center());
    ASSERT_EQ(selected(), (std::vector<std::string>{"Wash (Mode 2) (Chn = 2)"}));

    struct Step {
        char const* typed;
        std::vector<std::string> selection;
    };
    Step const steps[] = {
        {"(mode 2", {"Wash (Mode 2) (Chn = 2)"}},
        {"(mod", {"Wash (Mode 2) (Chn = 2)"}},
        {"chn", {"Wash (Mode 2) (Chn = 2)"}},
        {"wash", {"Wash (Mode 2) (Chn = 2)"}},
        {"beam", {}},
        {"chn", {}},
    };
    for (Step const& step : steps) {
        // Setting the text re-filters once. Wash's second mode stays selected and current while it
        // passes, and "beam" hides it, which clears both; "chn" afterwards does not bring it back.
        FixtureEdit()->setText(step.typed);
        EXPECT_EQ(selected(), step.selection) << step.typed;
        const QModelIndex current = Fixtures()->currentIndex();
        EXPECT_EQ(current.isValid() ? current.data().toString().toStdString() : std::string(),
                  step.selection.empty() ? std::string() : step.selection.front())
            << step.typed;
        // The view draws the selected row where the model has it.
        if (!step.selection.empty())
            EXPECT_EQ(Fixtures()->indexAt(Fixtures()->visualRect(current).center()), current) << step.typed;
    }
}

// A name wider than the list widens it for scrolling, wherever its row stands,
// as when every row was measured.
TEST_F(FixtureLibraryDialogTest, ALongNameAnywhereInTheListScrollsIntoView)
{
    Fill();
    mLibrary.AddLocalFixture(
        MakeFixture("A fixture whose name is far wider than the narrow list it stands in", "Acme", 1).Get());
    MakePanel();
    mPanel->resize(619, 278);
    mPanel->show();
    SelectManufacturer("All Manufacturers");
    // "chn" shows every row, the long one among them.
    QTest::keyClicks(FixtureEdit(), "chn");
    QCoreApplication::processEvents();
    ASSERT_GT(FixtureRows().size(), 1u);
    const QModelIndex longRow =
        FixtureRow("A fixture whose name is far wider than the narrow list it stands in (Chn = 1)");
    ASSERT_TRUE(longRow.isValid());
    // The long row is not the last, so the list's width must take in rows other than the final
    // one.
    ASSERT_NE(longRow.row(), Fixtures()->model()->rowCount() - 1);
    EXPECT_GT(Fixtures()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(Fixtures()->visualRect(longRow).width(),
              Fixtures()->fontMetrics().horizontalAdvance(longRow.data().toString()));
    // Without it the list fits again.
    QTest::keyClicks(FixtureEdit(), " = 2");
    QCoreApplication::processEvents();
    EXPECT_EQ(Fixtures()->horizontalScrollBar()->maximum(), 0);
}

} // namespace
