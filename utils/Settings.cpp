/*
 * Reads and writes typed preferences through a QSettings built anew for each access on the text
 * INI format, and caches each value it reads or writes for the run. A read looks in the cache,
 * then in storage, where integer and boolean values are parsed and range-checked, then at the
 * table default. It caches what it found unless another thread cached first. A write holds
 * writeMutex while it updates cache and file, then calls subscribers after releasing it.
 * Subscribers sit in two per-key lists under the recursive mutex: ownerless ones for the run, and
 * owned ones whose active flag unsubscribeChange clears before erasing them.
 */
#include "utils/Settings.h"

#include "utils/SettingsPrivate.h"
#include "utils/TextIniFormat.h"

#include <QCoreApplication>
#include <QSettings>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace {

QString StorageKey(const std::string& key)
{
    // The key's UTF-8 bytes are the storage key as they stand, so a "/" in a key names a section
    // of the INI file.
    return QString::fromUtf8(key.data(), static_cast<int>(key.size()));
}

// The preferences file, whose values are read as text: see TextIniFormat.
std::unique_ptr<QSettings> Storage()
{
    // Format() registers the text format and makes it the default on its first call, which comes
    // before this QSettings opens the file.
    return std::make_unique<QSettings>(TextIniFormat::Format(),
                                       QSettings::UserScope,
                                       QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}

// Decimal digits with an optional sign, nothing else: "1.5", "2x" and "" are no number.
bool ReadWholeNumber(const QVariant& value, qlonglong& number)
{
    // Each integer type is taken as it is and a string is parsed; floating-point, boolean and any
    // other type give false.
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: number = value.toLongLong(); return true;
    // An unsigned value above the signed maximum still fills number, wrapped, but returns false so
    // the caller rejects it.
    case QMetaType::ULongLong: {
        const qulonglong unsignedNumber = value.toULongLong();
        number = static_cast<qlonglong>(unsignedNumber);
        return unsignedNumber <= static_cast<qulonglong>(std::numeric_limits<qlonglong>::max());
    }
    case QMetaType::QString: {
        bool ok = false;
        // Base 10 only, after trimming: " 42 " gives 42, while "0x10" fails.
        number = value.toString().trimmed().toLongLong(&ok, 10);
        return ok;
    }
    default: return false;
    }
}

// The usual words for true and false, in any letter case, and 1 and 0.
bool ReadTruth(const QVariant& value, bool& truth)
{
    if (value.userType() == QMetaType::Bool) {
        truth = value.toBool();
        return true;
    }
    qlonglong number = 0;
    // A stored number counts only as 0 or 1: 2 sets truth but returns false, so the caller falls
    // back to the default.
    if (value.userType() != QMetaType::QString && ReadWholeNumber(value, number)) {
        truth = number != 0;
        return number == 0 || number == 1;
    }
    if (value.userType() != QMetaType::QString)
        return false;
    // Strings compare after trimming and lowering: " Yes " gives true, and "2" matches neither
    // list and is refused.
    const QString word = value.toString().trimmed().toLower();
    static const QStringList kTrue = {"true", "yes", "on", "1"};
    static const QStringList kFalse = {"false", "no", "off", "0"};
    truth = kTrue.contains(word);
    return truth || kFalse.contains(word);
}

} // namespace

GlobalSettings& GlobalSettings::getInstance()
{
    static GlobalSettings globalSettings;
    return globalSettings;
}

GlobalSettings::GlobalSettings() : mPrivate(std::make_unique<Private>())
{
}

GlobalSettings::~GlobalSettings() = default;

QString GlobalSettings::fileName()
{
    return Storage()->fileName();
}

bool GlobalSettings::hasValue(const std::string& key)
{
    // Reads the file, not the cache: a key in keyNotToSave is never written, so this stays false
    // for it whatever was set.
    return Storage()->contains(StorageKey(key));
}

QVariant GlobalSettings::readValue(const std::string& key, const char* typeTag)
{
    Private& d = *getInstance().mPrivate;
    QVariant value;
    // A cache hit skips the table check, so a wrong type tag or unknown key is warned about only
    // on the read that fills the cache.
    if (d.findCached(key, &value))
        return value;
    // The check only warns: an unknown key gets an empty row whose invalid default makes getValue
    // return T's empty value.
    const Private::SettingItem item = Private::checkSetting(key, typeTag);
    const std::unique_ptr<QSettings> settings = Storage();
    const QString storageKey = StorageKey(key);
    if (!settings->contains(storageKey))
        return d.cacheIfAbsent(key, item.defaultValue);
    return d.cacheIfAbsent(key, Private::checkStoredValue(key, item, settings->value(storageKey)));
}

int GlobalSettings::getIntAtLeast(const std::string& key, int floor, const std::string& floorKey)
{
    // Example: value 5, floor 10, table default 8 gives max(8, 10) = 10. The once-a-run mark joins
    // key and floor, as in "X<10", so a different floor warns again.
    const int value = getValue<int>(key);
    if (value >= floor)
        return value;
    // A key outside the table has an invalid default, which reads as 0, so the floor is used.
    const int fallback = std::max(Private::getSettingItem(key).second.defaultValue.toInt(), floor);
    // A value nobody set is raised silently; one the user wrote is told of, once a run.
    if (hasValue(key) && getInstance().mPrivate->firstTime(key + '<' + std::to_string(floor)))
        SPDLOG_WARN(
            "setting {} is below {}, what the setting {} needs: {} is used", key, floor, floorKey, fallback);
    return fallback;
}

void GlobalSettings::writeValue(const std::string& key, const char* typeTag, const QVariant& value)
{
    // The row is looked up only for its warnings; a write of an unknown key or a mismatched type
    // still goes ahead.
    Private::checkSetting(key, typeTag);
    Private& d = *getInstance().mPrivate;
    {
        // writeMutex spans cache update and storage write, so two writers cannot leave the cache
        // holding one value and the file the other.
        std::lock_guard<std::mutex> writing(d.writeMutex);
        // Passing whether the file holds the key means an equal value cached only by a read is
        // still written: reading a default true, then setting true, stores true. A never-saved key
        // is never stored, so each set of it notifies.
        if (!d.updateCache(key, value, hasValue(key)))
            return;
        const auto& notSaved = Private::keyNotToSave();
        if (std::find(notSaved.begin(), notSaved.end(), key) == notSaved.end()) {
            Storage()->setValue(StorageKey(key), value);
            Storage()->sync();
        }
    }
    // Subscribers run after writeMutex is released, so a callback may call setValue without
    // deadlocking on that non-recursive mutex.
    d.notify(key);
}

void GlobalSettings::removeValue(const std::string& key)
{
    Private& d = *getInstance().mPrivate;
    {
        std::lock_guard<std::mutex> writing(d.writeMutex);
        // With the entry gone, the next read misses the cache, finds nothing stored and caches the
        // table default.
        d.dropCached(key);
        Storage()->remove(StorageKey(key));
        Storage()->sync();
    }
    d.notify(key);
}

void GlobalSettings::subscribeChange(const std::string& key, const Callback& callback, const void* owner)
{
    if (!callback)
        return;
    // This first call runs before registration, with no lock held.
    callback();
    Private& d = *getInstance().mPrivate;
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    // A null owner goes to the ownerless list, which unsubscribeChange never touches.
    if (owner != nullptr)
        d.keyToOwnerCallbacksMap[key].push_back(
            std::make_shared<Private::OwnerCallback>(Private::OwnerCallback{owner, callback, true}));
    else
        d.keyToCallbacksMap[key].push_back(callback);
}

void GlobalSettings::unsubscribeChange(const std::string& key, const void* owner)
{
    Private& d = *getInstance().mPrivate;
    std::lock_guard<std::recursive_mutex> lock(d.mutex);
    const auto found = d.keyToOwnerCallbacksMap.find(key);
    if (found == d.keyToOwnerCallbacksMap.end())
        return;
    Private::OwnerCallbacks& list = found->second;
    // The flag is cleared before erasing because notify walks copies of the shared pointers: an
    // entry erased here but still in such a copy is then skipped.
    for (const auto& entry : list)
        if (entry->owner == owner)
            entry->active = false;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& entry) { return !entry->active; }),
               list.end());
}

// ---- GlobalSettings::Private

GlobalSettings::Private::SettingItem GlobalSettings::Private::checkSetting(const std::string& key,
                                                                           const char* typeTag)
{
    // Keys only: the values may be secrets.
    SettingRow row = getSettingItem(key);
    // An empty key in the row marks a key outside the table; the type check compares the table's
    // tag with the run-time name as text.
    if (row.first.empty())
        SPDLOG_WARN("key not defined: {}", key);
    else if (row.second.typeName != typeTag)
        SPDLOG_WARN("value type not match: {} vs {}", row.second.typeName, typeTag);
    return std::move(row.second);
}

QVariant GlobalSettings::Private::checkStoredValue(const std::string& key, const SettingItem& item,
                                                  const QVariant& stored)
{
    if (TextIniFormat::IsUnreadable(stored)) {
        SPDLOG_WARN("setting {} is stored in a binary form that is not read: its default is used", key);
        return item.defaultValue;
    }
    // Example with FixtureCloudServerIndex, range 0 to 2, default 1: a stored "2" gives 2, while
    // "5" or "1.5" gives 1 with a warning.
    if (item.typeName == typeid(int).name()) {
        qlonglong number = 0;
        if (ReadWholeNumber(stored, number) && number >= item.low && number <= item.high)
            return QVariant(static_cast<int>(number));
        SPDLOG_WARN("setting {} is not a whole number from {} to {}: {} is used",
                    key,
                    item.low,
                    item.high,
                    item.defaultValue.toInt());
        return item.defaultValue;
    }
    if (item.typeName == typeid(bool).name()) {
        bool truth = false;
        if (ReadTruth(stored, truth))
            return QVariant(truth);
        SPDLOG_WARN("setting {} is not true or false: {} is used",
                    key,
                    item.defaultValue.toBool() ? "true" : "false");
        return item.defaultValue;
    }
    // Other types go back as stored; fromVariant converts them on the way out.
    return stored;
}

bool GlobalSettings::Private::findCached(const std::string& key, QVariant* value)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    const auto found = keyToValueMap.find(key);
    if (found == keyToValueMap.end())
        return false;
    *value = found->second;
    return true;
}

QVariant GlobalSettings::Private::cacheIfAbsent(const std::string& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    return keyToValueMap.emplace(key, value).first->second;
}

bool GlobalSettings::Private::updateCache(const std::string& key, const QVariant& value, bool stored)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    // operator[] creates an invalid entry for a new key, which does not equal a valid value, so
    // the write goes on.
    QVariant& cached = keyToValueMap[key];
    if (stored && cached == value)
        return false;
    cached = value;
    return true;
}

void GlobalSettings::Private::dropCached(const std::string& key)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    keyToValueMap.erase(key);
}

bool GlobalSettings::Private::firstTime(const std::string& matter)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    return toldOnce.insert(matter).second;
}

void GlobalSettings::Private::notify(const std::string& key)
{
    // Copies: a callback may subscribe or unsubscribe while the lists are walked.
    std::vector<Callback> ownerless;
    {
        // The ownerless list is copied under the lock and its callbacks run with no lock held.
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const auto found = keyToCallbacksMap.find(key);
        if (found != keyToCallbacksMap.end())
            ownerless = found->second;
    }
    for (const Callback& callback : ownerless)
        if (callback)
            callback();

    // Being recursive, this mutex lets an owned callback call subscribeChange or unsubscribeChange
    // on the same thread while the pass holds it.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto found = keyToOwnerCallbacksMap.find(key);
    if (found == keyToOwnerCallbacksMap.end())
        return;
    const OwnerCallbacks owned = found->second;
    for (const auto& entry : owned)
        if (entry->active && entry->callback)
            entry->callback();
}
