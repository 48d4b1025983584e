#pragma once

// GlobalSettings: the application's typed preferences, kept in the platform
// settings store of the application's organisation and name (an INI file on
// Linux). Every value read or written is cached for the run; keys are checked
// against the key table and a misuse is logged as a warning, never refused.
// Readers on any thread are safe; writes are meant for the GUI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

class GlobalSettings {
public:
    using Callback = std::function<void()>;
    class Private;

    static GlobalSettings& getInstance();

    // The preferences file.
    static QString fileName();

    // Whether the platform store holds the key; ignores the cache and the key table.
    static bool hasValue(const std::string& key);

    // The cached value, else the stored one, else the table default, converted to T
    // (T's empty value when it does not convert). A stored value of an integer
    // key that is not a whole number in the key's range, or of a boolean key
    // that is no truth word, reads as the table default, with a warning.
    template <typename T>
    static T getValue(const std::string& key);

    // The stored value, or the given default without a table check or cache entry.
    template <typename T>
    static T getValue(const std::string& key, T defaultValue);
    // An integer key's value, which must also be no less than what the value
    // of another key needs, a floor known only at run time. Below it the
    // table default (or the floor, when that is larger) is used; a value the
    // user stored is warned about, once a run.
    static int getIntAtLeast(const std::string& key, int floor, const std::string& floorKey);

    // Caches, stores (unless the key is never saved), flushes and announces the value;
    // a value equal to the cached one of a stored key changes nothing.
    template <typename T>
    static void setValue(const std::string& key, const T& value);

    // Forgets the stored and the cached value, so reads give the table default
    // again, and announces the change.
    static void removeValue(const std::string& key);

    // Calls the callback at once, then after every change of the key. Owned
    // subscriptions end with unsubscribeChange; ownerless ones last for the run.
    static void subscribeChange(const std::string& key, const Callback& callback, const void* owner);
    static void unsubscribeChange(const std::string& key, const void* owner);

    ~GlobalSettings();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

private:
    GlobalSettings();

    template <typename T>
    static constexpr bool kIsValueType =
        std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> || std::is_same_v<T, unsigned int> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QUuid> || std::is_same_v<T, QStringList>;

    template <typename T>
    static T fromVariant(const QVariant& value);

    // The type tag is the type's run-time name, as the key table spells it.
    static QVariant readValue(const std::string& key, const char* typeTag);
    static void writeValue(const std::string& key, const char* typeTag, const QVariant& value);

    std::unique_ptr<Private> mPrivate;
};

template <typename T>
T GlobalSettings::fromVariant(const QVariant& value)
{
    const int type = qMetaTypeId<T>();
    if (value.userType() == type)
        return value.value<T>();
    QVariant converted = value;
    if (converted.convert(type))
        return converted.value<T>();
    return T();
}

template <typename T>
T GlobalSettings::getValue(const std::string& key)
{
    static_assert(kIsValueType<T>, "not a settings value type");
    return fromVariant<T>(readValue(key, typeid(T).name()));
}

template <typename T>
T GlobalSettings::getValue(const std::string& key, T defaultValue)
{
    static_assert(kIsValueType<T>, "not a settings value type");
    if (!hasValue(key))
        return defaultValue;
    return getValue<T>(key);
}

template <typename T>
void GlobalSettings::setValue(const std::string& key, const T& value)
{
    static_assert(kIsValueType<T>, "not a settings value type");
    writeValue(key, typeid(T).name(), QVariant::fromValue(value));
}
