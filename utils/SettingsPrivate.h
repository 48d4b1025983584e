#pragma once

// The hidden state of GlobalSettings and its key table. Locks: cacheMutex guards
// the value cache, writeMutex keeps cache and storage in step across writers, and
// the recursive mutex guards both callback lists and is held while owner
// callbacks run, so an owner that unsubscribed is never called afterwards.

#include "utils/Settings.h"

#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class GlobalSettings::Private {
public:
    struct SettingItem {
        std::string typeName;
        QVariant defaultValue;
        // The whole numbers an integer key accepts from storage.
        qlonglong low = 0;
        qlonglong high = 0;
    };
    using SettingRow = std::pair<std::string, SettingItem>;
    using SettingRows = std::vector<SettingRow>;

    // An owner's subscription; cleared by unsubscribeChange so a notification
    // pass that copied the list before skips it.
    struct OwnerCallback {
        const void* owner;
        Callback callback;
        bool active;
    };
    using OwnerCallbacks = std::vector<std::shared_ptr<OwnerCallback>>;

    // ---- key table (SettingsKeyTable.cpp)

    // The row of a key; an empty key, type name and default for a key not in the table.
    static SettingRow getSettingItem(const std::string& key);
    // The preferences of the product family, and the rows the system adds for its own settings.
    static const SettingRows& tableRows();
    static const SettingRows& systemRows();
    // Keys that are cached but never written to storage.
    static const std::vector<std::string>& keyNotToSave();

    // ---- store (Settings.cpp)

    // Warns about a key outside the table or a type that differs from the table's.
    static SettingItem checkSetting(const std::string& key, const char* typeTag);
    // A stored value of an integer or boolean key as the table's type; one
    // that is not a whole number in the key's range, or not a truth word,
    // gives the default, with a warning.
    static QVariant checkStoredValue(const std::string& key, const SettingItem& item, const QVariant& stored);

    bool findCached(const std::string& key, QVariant* value);
    // Caches the value unless a value got there first; returns the cached one.
    QVariant cacheIfAbsent(const std::string& key, const QVariant& value);
    // False, changing nothing, when the key is stored and its cached value equals the new one.
    bool updateCache(const std::string& key, const QVariant& value, bool stored);
    void dropCached(const std::string& key);
    void notify(const std::string& key);
    // True the first time in the run it is asked for that matter.
    bool firstTime(const std::string& matter);

    std::map<std::string, QVariant> keyToValueMap;
    std::recursive_mutex mutex;
    std::map<std::string, OwnerCallbacks> keyToOwnerCallbacksMap;
    std::map<std::string, std::vector<Callback>> keyToCallbacksMap;
    std::mutex cacheMutex;
    std::mutex writeMutex;
    std::set<std::string> toldOnce;
};
