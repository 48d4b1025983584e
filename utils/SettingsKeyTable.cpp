// The fixed table of settings keys with their type tags and defaults.

#include "utils/SettingsPrivate.h"

#include "KSEngineBase/Fixture/FixtureCipherKey.h"

#include <QMap>
#include <QMetaType>

#include <limits>

namespace {

using Row = GlobalSettings::Private::SettingRow;

Row Bool(const char* key, bool value)
{
    return {key, {"b", QVariant(value)}};
}

// Without a range of its own, a key takes every whole number an int holds.
Row Int(const char* key, int value, int low = std::numeric_limits<int>::min(),
        int high = std::numeric_limits<int>::max())
{
    return {key, {"i", QVariant(value), low, high}};
}

Row Text(const char* key, const char* value = nullptr)
{
    return {key, {"7QString", QVariant(value != nullptr ? QString::fromUtf8(value) : QString())}};
}

// The sizes of the fixture cache's definitions and of the replies that carry
// them, as the fixture library counts them.
constexpr int kDefaultDefinitionBytes = 8 * 1024 * 1024;
constexpr int kLargestDefinitionBytes = 1 << 30;
constexpr int kRecordEnvelopeBytes = 64 * 1024;

Row Bytes(const char* key, const QByteArray& value)
{
    return {key, {"10QByteArray", QVariant(value)}};
}

} // namespace

const GlobalSettings::Private::SettingRows& GlobalSettings::Private::tableRows()
{
    static const SettingRows rows = {
        // The editor's own keys.
        Text("fixtureFilePath"),
        Text("MachineId"),
        Int("FixtureCloudServerIndex", 1, 0, 2),
        Bool("ProductionFixturesEnabled", true),
        Bool("CloudFixturesEnabled", false),
        Bool("LocalFixturesEnabled", true),
        // Recovery files of workspaces the session end could not save; those already shown in a box.
        {"WorkspaceRecoveryFiles", {"11QStringList", QVariant(QStringList())}},
        {"WorkspaceRecoveryFilesShown", {"11QStringList", QVariant(QStringList())}},
        // The lighting-control application of the same family.
        Bool("cleanShutdown", true),
        Bool("mainwindow/isKSFirstTimeOpen", true),
        Bool("DisplayLinkWarning", true),
        Bool("includeCorvide", true),
        Bool("includeMediaLibrary", true),
        Bool("includePlatter", true),
        Bool("AutomateAllVenues", true),
        Bool("UsePlayheadSmoothing", true),
        Bool("ActiveCh1Upfader", true),
        Bool("ActiveCh2Upfader", true),
        Bool("ActiveCh3Upfader", true),
        Bool("ActiveCh4Upfader", true),
        Bool("randomiseAutoLoops", true),
        Bool("allowGlobalHotKeys", false),
        Bool("reportAnonymousData", false),
        Bool("ToggleBlackoutHotKey", false),
        Bool("ScrollWheelZoom", false),
        Bool("UseMediaLibraryXMLFile", false),
        Bool("AdvancedAutomationMode", false),
        Bool("rememberCredentials", false),
        Bool("NSAppSleepDisabled", false),
        Bool("DisableStrobes", false),
        Bool("EnableArtNet", false),
        Bool("toolTipsEnabled", false),
        Bool("displayMasterTrackVisualizer", false),
        Bool("useFourDecks", false),
        Bool("useAlternateDecks", false),
        Bool("ReverseCrossfader", false),
        Bool("UpfaderIntensityOnly", false),
        Bool("UseAutoLoopStrobe", false),
        Bool("overrideScriptedTracks", false),
        Bool("ExternalMixing", false),
        Int("CorvideNetworkConnectionMode", -1),
        Int("KestravoCorvideMode", -1),
        Int("JLC1DMXMirrorMode", -1),
        Int("GlowTileCycleEffectsBars", 0),
        Int("GlowTileChaseSpeed", 4),
        Int("GlowTileStrobeSpeed", 0),
        Int("GlowTileStrobeMode", 0),
        Int("PerformanceSceneIndex", 0),
        Int("KestravoConnMode", 1),
        Int("MidiSyncInMode", 1),
        Int("KestravoMixDeckMode", 0),
        Int("CrossFaderMode", 0),
        Int("UseDeckMode", 2),
        Int("MidiSyncOutFps", 1),
        Int("MidiSyncOutMode", 0),
        Int("MidiSyncOutOffset", 100),
        Int("sync-offset-impvalue", 0),
        Text("SoundLibraryPath"),
        Text("KestravoPath"),
        Text("KestravoVersion"),
        Text("PlatterLibraryPath"),
        Text("MixDeckLibraryPath"),
        Text("userName"),
        Text("password"),
        Text("MidiSyncInPort", "-"),
        Text("MidiSyncOutPort", "-"),
        Text("KestravoMixDeckRemoteIP", "192.168.1.100"),
        {"CorvideHostUuid", {"5QUuid", QVariant(QUuid())}},
        {"IgnoredMIDIDeviceList", {"11QStringList", QVariant(QStringList())}},
        {"HWInterfaceProtocol", {"Map<QString, int>", QVariant::fromValue(QMap<QString, int>())}},
    };
    return rows;
}

const GlobalSettings::Private::SettingRows& GlobalSettings::Private::systemRows()
{
    static const SettingRows rows = {
        // Network limits of the fixture server client. Out of these ranges a
        // setting would give up every request or refuse every reply.
        Int("SyncRequestTimeoutMs", 30000, 100, 3600 * 1000),
        Int("UploadRequestTimeoutMs", 60000, 100, 3600 * 1000),
        // A reply carries a whole fixture record: the range runs from what a
        // definition of CacheDefinitionMaxBytes's default needs to what one of
        // its largest value needs, its 64 KiB envelope each time; a larger
        // CacheDefinitionMaxBytes raises the floor as the program starts.
        Int("ServerReplyMaxBytes",
            32 * 1024 * 1024,
            kDefaultDefinitionBytes + kRecordEnvelopeBytes,
            kLargestDefinitionBytes + kRecordEnvelopeBytes),
        // A cached fixture definition larger than this is taken as damaged;
        // below the range a realistic definition would be refused.
        Int("CacheDefinitionMaxBytes", kDefaultDefinitionBytes, 64 * 1024, kLargestDefinitionBytes),
        // The key of the enciphered fixture text; the deployment may replace it.
        Bytes("FixtureCipherKey",
              QByteArray(reinterpret_cast<const char*>(lxe::kDefaultFixtureCipherKey.data()),
                         static_cast<int>(lxe::kDefaultFixtureCipherKey.size()))),
        // Service accounts: Production and Public share one, Dev has its own. The
        // passwords belong to the deployment and are not part of the program.
        Text("CloudServiceUser", "fixture_user"),
        Text("CloudServicePassword"),
        Text("DevServiceUser", "QA"),
        Text("DevServicePassword"),
        // The three fixture servers, production, public and development.
        Text("ProductionServerHost", KS_PRODUCTION_SERVER),
        Text("PublicServerHost", KS_PUBLIC_SERVER),
        Text("DevServerHost", KS_DEV_SERVER),
        // Who may use the administrators' commands: one of these addresses,
        // and only where this computer's own switch is on. The sign-in is
        // local, so the switch grants no rights on any server.
        {"AdministratorEmails",
         {"11QStringList",
          QVariant(QStringList{"admin@tolmiragroup.com",
                               "fixtures@tolmiragroup.com",
                               "qa@tolmiragroup.com",
                               "support@tolmiragroup.com"})}},
        Bool("LocalAdministratorToolsNoServerRights", false),
    };
    return rows;
}

const std::vector<std::string>& GlobalSettings::Private::keyNotToSave()
{
    static const std::vector<std::string> keys = {"displayMasterTrackVisualizer"};
    return keys;
}

GlobalSettings::Private::SettingRow GlobalSettings::Private::getSettingItem(const std::string& key)
{
    static const std::map<std::string, SettingItem> keyToSettingItemMap = [] {
        qRegisterMetaType<QMap<QString, int>>();
        std::map<std::string, SettingItem> map;
        for (const SettingRows* rows : {&tableRows(), &systemRows()})
            for (const SettingRow& row : *rows)
                map.insert(row);
        return map;
    }();
    const auto found = keyToSettingItemMap.find(key);
    if (found == keyToSettingItemMap.end())
        return {};
    return *found;
}
