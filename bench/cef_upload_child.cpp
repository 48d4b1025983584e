// Upload Cef of one file in a process of its own, for measuring the whole
// import's peak memory with /usr/bin/time -v:
//   cef_upload_child generate <file> <megabytes>
// writes a CEF file of about that size, of fixtures as an outside library has
// them (one to four modes of spots, washes and bars, wheels, fine channels,
// cells); and
//   cef_upload_child upload <file> [fixtures [headroom]]
// converts and uploads it through the cloud commands, as the window's Upload
// Cef does, to a loopback HTTPS server on its own thread that answers every
// request and keeps none, then prints "uploaded <fixtures> errors <messages>"
// and the peak resident kilobytes. Given a number of fixtures, the program
// ends once the server has taken that many: an upload sends some 15 a second,
// and its memory is highest when it starts. Given a headroom in MiB, the
// address space is limited, once the program stands as the window does when a
// user asks for an upload, to what it holds then and that headroom. Where the
// connection's cache cannot open it prints "not connected: <reason>" instead.

#include "KSFixtureLib/CloudTestUtil.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/ProcessLimits.h"
#include "source/AppRun.h"
#include "source/CloudCommandHost.h"
#include "source/CloudCommands.h"
#include "source/GlobalPrivilege.h"
#include "source/WorkspaceTree.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// ---- the file

QString Level(char const* command, int start, int end, QString const& extra = {})
{
    return QStringLiteral("<%1 StartLevel=\"%2\" EndLevel=\"%3\"%4/>")
        .arg(QLatin1String(command))
        .arg(start)
        .arg(end)
        .arg(extra.isEmpty() ? QString() : QLatin1Char(' ') + extra);
}

QString Channel(QString const& name, QString const& commands, QString const& attributes = {})
{
    return QStringLiteral("<Channel Name=\"%1\" Type=\"8Bit\"%2>%3</Channel>")
        .arg(name, attributes.isEmpty() ? QString() : QLatin1Char(' ') + attributes, commands);
}

QString WheelSlots(int wheel, int count)
{
    QString levels;
    int const width = 256 / count;
    for (int slot = 1; slot <= count; ++slot)
        levels += Level("SetWheelPosition",
                        (slot - 1) * width,
                        slot * width - 1,
                        QStringLiteral("WheelIndex=\"%1\" ToStartLevelPosition=\"%2\" ToEndLevelPosition=\"%2\"")
                            .arg(wheel)
                            .arg(slot));
    return levels;
}

// The channels of a fixture's largest mode; smaller modes take the first ones.
QStringList SpotChannels(int variant)
{
    QStringList channels = {
        Channel(QStringLiteral("Pan"), Level("Pan", 0, 255)),
        Channel(QStringLiteral("Pan Fine"), Level("PanFine", 0, 255)),
        Channel(QStringLiteral("Tilt"), Level("Tilt", 0, 255)),
        Channel(QStringLiteral("Tilt Fine"), Level("TiltFine", 0, 255)),
        Channel(QStringLiteral("Dimmer"), Level("SetLightIntensityLevel", 0, 255)),
        Channel(QStringLiteral("Shutter"),
                Level("SetShutterClosed", 0, 31) + Level("SetShutterOpen", 32, 63)
                    + Level("SetShutterStrobe",
                            64,
                            255,
                            QStringLiteral(R"(ToStartLevelRate="1.5" ToEndLevelRate="25")"))),
        Channel(QStringLiteral("Colour"), WheelSlots(1, 8 + variant % 6)),
        Channel(QStringLiteral("Gobo"), WheelSlots(2, 6 + variant % 4)),
        Channel(QStringLiteral("Focus"), Level("SetFocusLevel", 0, 255)),
        Channel(QStringLiteral("Zoom"), Level("SetZoomLevel", 0, 255)),
        Channel(QStringLiteral("Red"), Level("SetRedLightLevel", 0, 255)),
        Channel(QStringLiteral("Green"), Level("SetGreenLightLevel", 0, 255)),
        Channel(QStringLiteral("Blue"), Level("SetBlueLightLevel", 0, 255)),
        Channel(QStringLiteral("Effects"), Level("Sparkle", 0, 127) + Level("ResetAll", 200, 255)),
    };
    return channels.mid(0, 8 + variant % 7);
}

// A bar of cells, each with its own red, green and blue.
QStringList BarChannels(int cells)
{
    QStringList channels;
    for (int cell = 1; cell <= cells; ++cell)
        for (char const* colour : {"Red", "Green", "Blue"})
            channels << Channel(QStringLiteral("%1 %2").arg(QLatin1String(colour)).arg(cell),
                                Level(QStringLiteral("Set%1LightLevel").arg(QLatin1String(colour)).toLatin1(),
                                      0,
                                      255,
                                      QStringLiteral("Cell=\"%1\"").arg(cell)));
    return channels;
}

QString Mode(QString const& name, QStringList const& channels)
{
    return QStringLiteral("<DmxMode Name=\"%1\" DmxChannels=\"%2\"><ChannelLayout>%3</ChannelLayout></DmxMode>")
        .arg(name)
        .arg(channels.size())
        .arg(channels.join(QString()));
}

QString Wheel(int index, int count)
{
    QString contents;
    for (int slot = 0; slot < count; ++slot)
        contents += slot == 0 ? QStringLiteral("<Open/>") : QStringLiteral("<Gobo Identifier=\"{%1-0000-4000-8000-000000000000}\" "
                                                              "Brand=\"Maker\" Name=\"Gobo %2\"/>")
                                                   .arg(index * 100 + slot, 8, 10, QLatin1Char('0'))
                                                   .arg(slot);
    return QStringLiteral("<Wheel Index=\"%1\"><Slots>%2</Slots></Wheel>").arg(index).arg(contents);
}

QString RealisticFixture(int number)
{
    int const variant = number % 29;
    bool const bar = number % 5 == 4;
    int const cells = bar ? 4 + 4 * (variant % 3) : 1;
    QStringList const channels = bar ? BarChannels(cells) : SpotChannels(variant);
    QString modes;
    int const modeCount = 1 + variant % 4;
    for (int mode = modeCount; mode >= 1; --mode) {
        int const used = std::max(1, int(channels.size()) * mode / modeCount);
        modes += Mode(QStringLiteral("%1 Channel").arg(used), channels.mid(0, used));
    }
    QString const wheels = bar ? QString() : Wheel(1, 8 + variant % 6) + Wheel(2, 6 + variant % 4);
    return QStringLiteral("<Fixture Identifier=\"{%1-4E5F-6071-8293-A4B5C6D7E8F9}\" Version=\"%2\" "
                          "Brand=\"Maker %3\" Name=\"%4 %5\"><Class>%6</Class><Category>%7</Category>"
                          "<Aperture><ThrowsLight>True</ThrowsLight><CellCount>%8</CellCount></Aperture>"
                          "%9%10</Fixture>\n")
        .arg(number, 8, 16, QLatin1Char('0'))
        .arg(1 + variant % 3)
        .arg(number % 61)
        .arg(bar ? QStringLiteral("Bar") : QStringLiteral("Spot"))
        .arg(number)
        .arg(bar ? QStringLiteral("Conventional") : QStringLiteral("Moving Head"))
        .arg(bar ? QStringLiteral("LED Bars") : QStringLiteral("Moving Heads"))
        .arg(cells)
        .arg(wheels, modes);
}

int Generate(char const* path, long megabytes)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Library>\n");
    int fixtures = 0;
    while (file.size() < megabytes * 1000 * 1000)
        file.write(RealisticFixture(fixtures++).toUtf8());
    file.write("</Library>\n");
    std::printf("generated %d fixtures, %lld bytes\n", fixtures, file.size());
    return 0;
}

// ---- the upload

lxe::CloudConnectionOptions Options()
{
    lxe::CloudConnectionOptions options;
    options.sync = cloud_test::FastOptions();
    options.upload = cloud_test::FastOptions().request;
    options.upload.timeoutMs = 60000;
    return options;
}

// Answers as a fixture server that takes everything, without keeping it.
ks::test::HttpResponse Answer(ks::test::HttpRequest const& request, std::atomic<int>& added)
{
    ks::test::HttpResponse response;
    QJsonObject reply{{"success", true}};
    if (request.path.endsWith("manufacturer/add") || request.path.endsWith("fixtureclass/add"))
        reply.insert(QStringLiteral("ID"), QStringLiteral("1"));
    else if (request.path.endsWith("fixture/add"))
        ++added;
    response.body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

class ChildHost : public CloudCommandHost {
public:
    explicit ChildHost(QString const& path) : mPath(path)
    {
        tree = std::make_unique<WorkspaceTree>(nullptr, library);
    }

    lxe::KSFixtureLib& Library() override { return library; }
    WorkspaceTree& Workspace() override { return *tree; }
    FixtureNode* FindFixtureNode() override { return nullptr; }
    QString SignedInEmail() const override { return QStringLiteral("admin@example.com"); }
    int ServerIndex() const override { return 2; }
    QString ServerHost(int) const override { return QString(); }
    lxe::CloudDB* CurrentCloud() override { return library.GetCloud(); }
    lxe::MessageLog& Log() override { return log; }
    void ClearOutput() override {}
    QProgressBar& ProgressBar() override { return bar; }
    QPushButton& StopButton() override { return stop; }
    bool& CancelFlag() override { return cancel; }
    CloudActivity& Activity() override { return activity; }
    void SetLibraryFilterRule(lxe::FixtureDefn const&) override {}
    // Every manufacturer is taken as it stands, once per name.
    bool ConfirmManufacturerName(QString&) override { return true; }
    bool WaitForEvent(QString const&, QString const&, CloudWait&) override { return false; }
    QNetworkAccessManager& NetworkManager() override { return manager; }
    lxe::CloudConnectionOptions ConnectionOptions() const override { return Options(); }
    QString OpenFile(QString const&, QString const&) override { return mPath; }
    QString OpenDir(QString const&) override { return QString(); }
    bool SaveWorkspace() override { return true; }

    struct CountingLog : lxe::MessageLog {
        void AddString(std::string const& text, bool isError, bool) override
        {
            if (isError) {
                ++errors;
                std::fprintf(stderr, "%.200s\n", text.c_str());
            }
        }
        int errors = 0;
    } log;
    QTemporaryDir folder;
    bool data = (qputenv("XDG_DATA_HOME", folder.path().toUtf8()), true);
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager, Options()};
    std::unique_ptr<WorkspaceTree> tree;
    QProgressBar bar;
    QPushButton stop;
    bool cancel = false;
    CloudActivity activity;

private:
    QString mPath;
};

// The first network manager starts Qt's D-Bus thread and waits for it for
// good when it cannot start: under a limit from exec on, a run could end
// there, before anything of the upload.
void LimitAddressSpace(double headroomMiB)
{
    if (headroomMiB > 0
        && !ks::test::LimitAddressSpace(static_cast<unsigned long long>(headroomMiB * (1 << 20))))
        std::perror("address-space limit");
}

int Upload(char const* path, int limit, double headroomMiB)
{
    privilege::gGlobalPrivilege = privilege::kAdministrator;
    std::atomic<int> added{0};
    ks::test::HttpsTestServer server(
        [&added](ks::test::HttpRequest const& request) { return Answer(request, added); });
    // The server's log of requests is the tests'; here it goes at once.
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, [&server] { server.ClearLog(); });
    forget.start(20);
    int errors = 0;
    {
        ChildHost host(QString::fromLocal8Bit(path));
        LimitAddressSpace(headroomMiB);
        // No sync: the upload alone is measured. Under a tight limit the
        // cache may not open, as the window's connect reports it: no upload starts.
        try {
            host.library.Connect(QStringLiteral("127.0.0.1:%1").arg(server.Port()), CAF::String(), CAF::String());
        } catch (std::string const& failure) {
            std::printf("not connected: %s\n", failure.c_str());
            return 0;
        }
        // The upload's own messages count, as the window shows them.
        host.library.GetCloud()->SetMessageLog(&host.log);
        bool finished = false;
        QObject::connect(host.library.GetCloud(), &lxe::CloudDB::Finished, [&finished] { finished = true; });
        CloudCommands commands(host);
        commands.OnCmUploadCef();
        if (host.library.GetCloud()->IsBusy())
            cloud_test::WaitFor([&] { return finished || (limit > 0 && added >= limit); }, 24 * 3600 * 1000);
        errors = host.log.errors;
    }
    std::printf("uploaded %d errors %d peak %ld KB\n", added.load(), errors, ks::test::StatusKiB("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "generate") == 0)
        return Generate(argv[2], std::atol(argv[3]));
    if (argc < 3 || argc > 5 || std::strcmp(argv[1], "upload") != 0)
        return 2;
    // The heap as the program keeps it.
    velmora::TuneHeap();
    // The minimal platform reads no fonts: fontconfig scanning them under an
    // address-space limit fails and, as root, stores an empty system cache.
    // Whatever platform the tests give: the child shows no window.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication application(argc, argv);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    int const result =
        Upload(argv[2], argc >= 4 ? std::atoi(argv[3]) : 0, argc == 5 ? std::atof(argv[4]) : 0);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
