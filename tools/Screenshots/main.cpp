// Takes the README's screenshots from the running program: the main window, the
// fixture panel and the fixture library panel, as PNG files in the folder named.
//   velmora_screenshots <output folder>
// The program runs as velmora does, signed in, with settings and data folders
// of its own and fixture servers that do not answer; tools/screenshots.sh runs
// it under Xvfb.

#include "source/AppMainWindow.h"
#include "source/AppRun.h"
#include "source/FeFixture.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "util/COMPtr.h"
#include "utils/Settings.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QListView>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

// No server listens on the discard port of this machine: every request fails at once.
const char* const kNoServer = "127.0.0.1:9";

Fe::Attribute Channels(std::uint32_t type, int count, int coarse, int fine = Fe::kNoChannel)
{
    Fe::Attribute attribute(type);
    attribute.Set(type, count, coarse, fine);
    return attribute;
}

Fe::AttributeValuesList ColourWheel()
{
    Fe::AttributeValuesList wheel;
    wheel.mName = CAF::String("Colours");
    const struct {
        unsigned short low;
        unsigned short high;
        const char* name;
        const char* colour;
    } entries[] = {{0, 31, "Open", "#ffffff"},
                   {32, 63, "Red", "#e0201c"},
                   {64, 95, "Amber", "#ffa31a"},
                   {96, 127, "Green", "#1fae4b"},
                   {128, 159, "Deep Blue", "#1b3fc4"},
                   {160, 255, "Rotation", "#ffffff"}};
    for (const auto& slot : entries) {
        utl::Colour colour(slot.colour);
        wheel.mRanges.emplace_back(slot.low, slot.high, CAF::String(slot.name), colour);
    }
    return wheel;
}

// A moving head of two modes that passes the integrity check.
COMPtr<lxe::FixtureClass> MovingHead(const char* manufacturer, const char* name)
{
    Fe::Fixture fixture("designer@example.com");
    fixture.mName = CAF::String(name);
    fixture.mManufacturer = CAF::String(manufacturer);
    fixture.Add(ColourWheel());

    auto* standard = new Fe::Mode(CAF::String("Standard"));
    auto* cell = new Fe::Cell(CAF::String("Main"), 0);
    cell->mAttributes.push_back(Channels(3, 2, 0, 1)); // Pan
    cell->mAttributes.push_back(Channels(4, 2, 2, 3)); // Tilt
    cell->mAttributes.push_back(Channels(1, 1, 4)); // Intensity
    Fe::Attribute colour = Channels(2, 1, 5); // Color Wheel
    colour.mWheelRef = CAF::String("Colours");
    cell->mAttributes.push_back(colour);
    cell->mAttributes.push_back(Channels(41, 1, 6)); // Strobe
    cell->mAttributes.push_back(Channels(53, 1, 7)); // Zoom
    standard->AddCell(cell);
    fixture.mModes.Add(standard);

    auto* basic = new Fe::Mode(CAF::String("Basic"));
    auto* basicCell = new Fe::Cell(CAF::String("Main"), 0);
    basicCell->mAttributes.push_back(Channels(3, 1, 0));
    basicCell->mAttributes.push_back(Channels(4, 1, 1));
    basicCell->mAttributes.push_back(Channels(1, 1, 2));
    basic->AddCell(basicCell);
    fixture.mModes.Add(basic);
    return COMPtr<lxe::FixtureClass>(fixture.ToFixtureClass());
}

bool Save(QWidget& widget, const QString& path)
{
    const bool saved = widget.grab().save(path, "PNG");
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << '\n';
    return saved;
}

// Runs the step once the condition holds, looking every 50 ms.
void When(const std::function<bool()>& condition, const std::function<void()>& step)
{
    if (condition()) {
        step();
        return;
    }
    QTimer::singleShot(50, [condition, step] { When(condition, step); });
}

class Photographer {
public:
    Photographer(AppMainWindow& window, QString folder) : mWindow(window), mFolder(std::move(folder)) {}

    bool Failed() const { return mFailed; }

    void Start()
    {
        When([this] { return mWindow.GetFixtureLibraryPanel() != nullptr && mWindow.isVisible(); },
             [this] { Stage(); });
    }

private:
    void Stage()
    {
        mWindow.resize(1180, 780);
        WorkspaceTree* tree = mWindow.GetWorkspaceTree();
        FixtureNode* shown = nullptr;
        for (const auto& [maker, name] : {std::pair("Acme", "Beam 230"),
                                          std::pair("Acme", "Spot 575"),
                                          std::pair("Lumatek", "Wash Zoom 19")}) {
            shown = tree->mModel->AddWsEntryAndSelect(MovingHead(maker, name).Get(), nullptr, false);
        }
        // The library panel lists the workspace's fixtures once they are saved.
        QObject::connect(&mWindow, &AppMainWindow::WorkspaceSaved, &mWindow, [this] { mSaved = true; });
        if (mWindow.OnSaveWorkspace())
            When([this] { return mSaved; }, [this, shown] { ShowLibrary(shown); });
        else
            ShowLibrary(shown);
    }

    void ShowLibrary(FixtureNode* shown)
    {
        WorkspaceTree* tree = mWindow.GetWorkspaceTree();
        auto* manufacturers = mWindow.GetFixtureLibraryPanel()->findChild<QListView*>("manufacturerListView");
        // The panel lists the modes of the selected manufacturer: the first after "All Manufacturers".
        if (manufacturers != nullptr && manufacturers->model()->rowCount() > 1)
            manufacturers->selectionModel()->setCurrentIndex(manufacturers->model()->index(1, 0),
                                                             QItemSelectionModel::ClearAndSelect);
        if (shown != nullptr) {
            tree->expand(shown->index());
            tree->selectionModel()->select(shown->index(),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // The unreachable servers' messages are no part of the picture.
        QTimer::singleShot(500, [this] {
            mWindow.GetFixtureLibraryPanel()->GetStatusBar()->clearMessage();
            QTimer::singleShot(200, [this] { Shoot(); });
        });
    }

    void Shoot()
    {
        QDir().mkpath(mFolder);
        bool saved = Save(mWindow, mFolder + QStringLiteral("/main-window.png"));
        if (FixtureEditorWidget* panel = mWindow.GetEditorPanel())
            saved = Save(*panel, mFolder + QStringLiteral("/fixture-panel.png")) && saved;
        saved =
            Save(*mWindow.GetFixtureLibraryPanel(), mFolder + QStringLiteral("/library-panel.png")) && saved;
        mFailed = !saved;
        mWindow.close();
    }

    AppMainWindow& mWindow;
    QString mFolder;
    bool mSaved = false;
    bool mFailed = true;
};

} // namespace

int main(int argc, char** argv)
{
    // Nothing of the user's own settings, workspace or logs is read or changed.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    velmora::StartTracing();
    QApplication application(argc, argv);
    velmora::NameApplication();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: velmora_screenshots <output folder>\n";
        return 2;
    }

    for (const char* key : {"ProductionServerHost", "PublicServerHost", "DevServerHost"})
        GlobalSettings::setValue<QString>(key, QString::fromLatin1(kNoServer));
    velmora::RunOptions options;
    options.shell.accountFile = home.path() + QStringLiteral("/account.ini");
    {
        QSettings account(options.shell.accountFile, QSettings::IniFormat);
        account.setValue(QStringLiteral("email"), QStringLiteral("designer@example.com"));
    }
    options.shell.downloadTimeoutMs = 2000;
    options.shell.updateUrl = QUrl(QStringLiteral("https://%1/notifications.json").arg(kNoServer));
    options.shell.updateTimeoutMs = 2000;

    std::unique_ptr<Photographer> photographer;
    const QString folder = QDir(arguments[1]).absolutePath();
    options.onWindow = [&photographer, folder](AppMainWindow& window) {
        photographer = std::make_unique<Photographer>(window, folder);
        photographer->Start();
    };
    const int result = velmora::run(application, options);
    return result != 0 || photographer == nullptr || photographer->Failed() ? 1 : 0;
}
