// Runs a script of settings operations in a fresh process, printing each result
// and each warning in order. Commands:
//   get:<type>:<key>               "<key> = <value>"
//   getd:<type>:<key>:<default>    the same, through the defaulted read
//   set:<type>:<key>:<value>
//   has:<key>                      "has <key> = true|false"
//   route                          warnings also go to the trace group "app" (AppLog.txt)
//   sub:<key>:<owner>              each call prints "called <owner> <key>"; owner "-" is none
//   unsub:<key>:<owner>
// Types: bool int uchar ushort uint ull text bytes uuid list (comma-separated).

#include "tests/TraceSys/ChildCommand.h"
#include "sys/Trace/Startup.h"
#include "tests/utils/RecordingSink.h"
#include "utils/SettingWarnings.h"
#include "utils/Settings.h"

#include <QCoreApplication>

#include <iostream>
#include <map>
#include <string>

namespace {

// Only the types specialised below exist, so any other T fails to link. Numeric parsing uses stoi
// and its relatives, which throw on text that is not a number. No handler catches that here, so it
// ends the process.
template <typename T>
T Parse(const std::string& text);
template <>
bool Parse(const std::string& text)
{
    // Only the exact text "true" is true. Anything else, including "True", is false.
    return text == "true";
}
template <>
int Parse(const std::string& text)
{
    return std::stoi(text);
}
template <>
unsigned char Parse(const std::string& text)
{
    // The cast wraps out-of-range values: "300" becomes 300 mod 256 = 44.
    return static_cast<unsigned char>(std::stoul(text));
}
template <>
unsigned short Parse(const std::string& text)
{
    return static_cast<unsigned short>(std::stoul(text));
}
template <>
unsigned int Parse(const std::string& text)
{
    return static_cast<unsigned int>(std::stoul(text));
}
template <>
unsigned long long Parse(const std::string& text)
{
    return std::stoull(text);
}
template <>
QString Parse(const std::string& text)
{
    return QString::fromStdString(text);
}
template <>
QByteArray Parse(const std::string& text)
{
    return QByteArray::fromStdString(text);
}
template <>
QUuid Parse(const std::string& text)
{
    return QUuid(QString::fromStdString(text));
}
template <>
QStringList Parse(const std::string& text)
{
    // Items are split on commas, so an empty argument gives one empty item.
    return QString::fromStdString(text).split(',');
}

// The plain bool overload beats the template, so booleans print as true or false rather than 1 or
// 0.
std::string Print(bool value)
{
    return value ? "true" : "false";
}
template <typename N>
std::string Print(N value)
{
    // unsigned char and unsigned short go through to_string as numbers, so 65 prints "65", not a
    // character.
    return std::to_string(value);
}
std::string Print(const QString& value)
{
    return '"' + value.toStdString() + '"';
}
std::string Print(const QByteArray& value)
{
    // Bytes are printed as hex so any value, including non-printing bytes, fits on one line.
    return "hex:" + value.toHex().toStdString();
}
std::string Print(const QUuid& value)
{
    return value.toString().toStdString();
}
std::string Print(const QStringList& value)
{
    return '[' + value.join(',').toStdString() + ']';
}

template <typename T>
void RunTyped(const std::string& operation, const std::string& key, const std::string& argument)
{
    // set prints nothing. Only reads produce output lines.
    if (operation == "set") {
        GlobalSettings::setValue<T>(key, Parse<T>(argument));
        return;
    }
    // Read first: a warning comes out before the value.
    const T value = operation == "getd" ? GlobalSettings::getValue<T>(key, Parse<T>(argument))
                                        : GlobalSettings::getValue<T>(key);
    std::cout << key << " = " << Print(value) << std::endl;
}

using TypedRun = void (*)(const std::string&, const std::string&, const std::string&);

// at() throws std::out_of_range for an unknown type word, which ends the process.
const std::map<std::string, TypedRun> kTypes = {
    {"bool", RunTyped<bool>},
    {"int", RunTyped<int>},
    {"uchar", RunTyped<unsigned char>},
    {"ushort", RunTyped<unsigned short>},
    {"uint", RunTyped<unsigned int>},
    {"ull", RunTyped<unsigned long long>},
    {"text", RunTyped<QString>},
    {"bytes", RunTyped<QByteArray>},
    {"uuid", RunTyped<QUuid>},
    {"list", RunTyped<QStringList>},
};

// Owners are told apart by name; each name gets one stable address.
const void* Owner(const std::string& name)
{
    static std::map<std::string, char> owners;
    // std::map node addresses stay fixed as entries are added, so the same name always yields the
    // same pointer and unsubscribe can match it. "-" gives a null owner.
    return name == "-" ? nullptr : &owners[name];
}

void Run(const std::string& command)
{
    // The first field picks the operation, and the field count passed for each command matches its
    // shape.
    const std::string operation = tracetest::SplitCommand(command, 2)[0];
    if (operation == "has") {
        const std::string key = tracetest::SplitCommand(command, 2)[1];
        std::cout << "has " << key << " = " << Print(GlobalSettings::hasValue(key)) << std::endl;
    } else if (operation == "sub" || operation == "unsub") {
        const auto fields = tracetest::SplitCommand(command, 3);
        const std::string key = fields[1];
        const std::string owner = fields[2];
        // The callback captures key and owner by value because it can run after Run returns.
        if (operation == "sub")
            GlobalSettings::subscribeChange(
                key,
                [key, owner] { std::cout << "called " << owner << ' ' << key << std::endl; },
                Owner(owner));
        else
            GlobalSettings::unsubscribeChange(key, Owner(owner));
    } else if (operation == "route") {
        // The naming and log switch are set before Start, and warnings are routed only after
        // tracing has started.
        sys::trace::SetApplicationName("Velmora");
        sys::trace::SetCompanyName("TolmiraGroup");
        sys::trace::EnableAppLog(true);
        sys::trace::Start();
        SettingWarnings::Route();
    } else {
        const auto fields = tracetest::SplitCommand(command, 4);
        kTypes.at(fields[1])(operation, fields[2], fields[3]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The names are set before any command runs, so every settings access in this process sees the
    // same ones.
    QCoreApplication::setOrganizationName("TolmiraGroup");
    QCoreApplication::setApplicationName("Velmora");
    // Each log line is echoed to stdout with endl, just like the result lines. So warnings appear
    // in order with the results they came from.
    settingstest::RecordingSink::InstallAsDefault(
        [](const std::string& line) { std::cout << line << std::endl; });
    // Each argument is one command, run in order.
    for (int i = 1; i < argc; ++i)
        Run(argv[i]);
    return 0;
}
