// The settings files' own INI reader and writer against Qt's: the same files
// read the same, what either writes the other reads back, and a value Qt would
// decode through QDataStream is neither decoded nor lost.

#include "utils/TextIniFormat.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QString Show(const QVariant& value)
{
    if (value.userType() == QMetaType::QStringList)
        return QStringLiteral("list[") + value.toStringList().join(QStringLiteral("|")) + QLatin1Char(']');
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

class TextIniFormatTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return mFolder.path() + QLatin1Char('/') + QLatin1String(name); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file as the settings of that format see it, through their lookups.
    QSettings::SettingsMap ReadAs(QSettings::Format format, const QByteArray& bytes)
    {
        // A path of its own each time: Qt keeps what it read of a path while
        // the file keeps its size and time.
        const QString path = mFolder.path() + QStringLiteral("/read-%1.ini").arg(++mReads);
        WriteFile(path, bytes);
        QSettings settings(path, format);
        QSettings::SettingsMap map;
        // A key of slashes alone is no key to Qt's lookups.
        for (const QString& key : settings.allKeys())
            if (!QString(key).remove(QLatin1Char('/')).isEmpty())
                map.insert(key, settings.value(key));
        return map;
    }
    QSettings::SettingsMap ReadOurs(const QByteArray& bytes)
    {
        return ReadAs(TextIniFormat::Format(), bytes);
    }
    QSettings::SettingsMap ReadQts(const QByteArray& bytes) { return ReadAs(QSettings::IniFormat, bytes); }

    // Keys and values alike, each difference named.
    static void ExpectSame(const QSettings::SettingsMap& ours, const QSettings::SettingsMap& qts)
    {
        EXPECT_EQ(ours.keys(), qts.keys());
        for (auto entry = qts.cbegin(); entry != qts.cend(); ++entry)
            EXPECT_EQ(Show(ours.value(entry.key())).toStdString(), Show(entry.value()).toStdString())
                << entry.key().toStdString();
    }

    QTemporaryDir mFolder;
    int mReads = 0;
};

// Pieces that each take part in a rule of the syntax: quotes, escapes of each
// kind, comments, continuations, lists, sections, key escapes, the "@" forms
// that carry no binary data, and bytes beyond ASCII.
const char* const kPieces[] = {
    "a",           "Key",      "x",          "7",    "f",         " ",          "  ",       "\t",
    "=",           "==",       ",",          ", ",   ";",         "; note",     "\"",       "\\",
    "\\\\",        "\\n",      "\\t",        "\\\"", "\\x41",     "\\x4",       "\\xfffff", "\\x",
    "\\101",       "\\0",      "\\8",        "\\q",  "\\\n",      "\\\r\n",     "\n",       "\r\n",
    "\r",          "\n\n",     "[",          "]",    "[General]", "[%General]", "[Sec]",    "[a\\b]",
    "[%41x]",      "%41",      "%U00e4",     "%",    "%zz",       "/",          "@",        "@@",
    "@ByteArray(", "@String(", "@Invalid()", ")",    "\xc3\xa4",  "\xff",       "\x01",
};

QByteArray RandomIni(QRandomGenerator& random)
{
    QByteArray text;
    const int pieces = random.bounded(1, 40);
    for (int i = 0; i < pieces; ++i)
        text += kPieces[random.bounded(int(std::size(kPieces)))];
    return text;
}

TEST_F(TextIniFormatTest, GeneratedFilesReadAsQtReadsThem)
{
    QRandomGenerator random(20240611);
    for (int round = 0; round < 2000; ++round) {
        const QByteArray text = RandomIni(random);
        SCOPED_TRACE(QString::fromLatin1(text.toPercentEncoding(" =,;[]@")).toStdString());
        ExpectSame(ReadOurs(text), ReadQts(text));
        if (HasFailure())
            return;
    }
}

// Values of each type the program stores, under keys with slashes, blanks and
// letters beyond ASCII.
QSettings::SettingsMap StoredValues()
{
    QSettings::SettingsMap map;
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("number"), -250);
    map.insert(QStringLiteral("big"), 18000000000000000000ull);
    map.insert(QStringLiteral("text"),
               QString::fromUtf8(" M\xC3\xA4schine \xE2\x98\x83, \"q\"; =x\\ \xF0\x9F\x98\x80 "));
    map.insert(QStringLiteral("controls"),
               QString::fromLatin1("\x01\x02"
                                   "1a\a\n",
                                   6));
    map.insert(QStringLiteral("nul"),
               QString::fromLatin1("a\0"
                                   "1",
                                   3));
    map.insert(QStringLiteral("at"), QStringLiteral("@Variant(not binary)"));
    map.insert(QStringLiteral("bytes"), QByteArray("k\x01\xff\x7f=[]\0z", 9));
    map.insert(QStringLiteral("empty list"), QStringList());
    map.insert(QStringLiteral("list"),
               QStringList{QStringLiteral("Port A"),
                           QStringLiteral("Port, B"),
                           QString(),
                           QStringLiteral("@x"),
                           QStringLiteral("  ")});
    map.insert(QStringLiteral("mainwindow/isKSFirstTimeOpen"), false);
    map.insert(QStringLiteral("General/q"), 2);
    map.insert(QString::fromUtf8("S\xC3\xA9"
                                 "c/k\xE2\x82\xAC y"),
               QStringLiteral("v"));
    return map;
}

TEST_F(TextIniFormatTest, WhatEitherWritesTheOtherReadsBack)
{
    const QSettings::SettingsMap values = StoredValues();
    {
        QSettings ours(Path("ours.conf"), TextIniFormat::Format());
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
            ours.setValue(entry.key(), entry.value());
    }
    {
        QSettings qts(Path("qts.ini"), QSettings::IniFormat);
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
            qts.setValue(entry.key(), entry.value());
    }
    const QByteArray oursWrote = ReadFile(Path("ours.conf"));
    const QByteArray qtWrote = ReadFile(Path("qts.ini"));
    // A new file is written as Qt writes it.
    EXPECT_EQ(oursWrote.toStdString(), qtWrote.toStdString());
    ExpectSame(ReadOurs(qtWrote), ReadQts(qtWrote));
    ExpectSame(ReadOurs(oursWrote), ReadQts(oursWrote));
}

// Qt writes such values in its binary form; here they are text that the
// store's readers convert back.
TEST_F(TextIniFormatTest, NumbersOfOtherWidthsAndUuidsAreWrittenAsText)
{
    const QUuid uuid = QUuid::createUuid();
    {
        QSettings ours(Path("widths.conf"), TextIniFormat::Format());
        ours.setValue(QStringLiteral("small"), QVariant::fromValue<unsigned char>(200));
        ours.setValue(QStringLiteral("short"), QVariant::fromValue<unsigned short>(65000));
        ours.setValue(QStringLiteral("uuid"), uuid);
    }
    EXPECT_EQ(ReadFile(Path("widths.conf")).toStdString(),
              "[General]\nshort=65000\nsmall=200\nuuid=" + uuid.toString().toStdString() + "\n");
    const QSettings back(Path("widths.conf"), TextIniFormat::Format());
    EXPECT_EQ(back.value(QStringLiteral("uuid")).toUuid(), uuid);
}

// The value of the report that ended the program at every start: a list whose
// count asks for 2 GiB. Other keys of its section read, writes keep it as it
// stood, and it never reaches QDataStream.
TEST_F(TextIniFormatTest, BinaryFormsAreKeptAsTheyStoodAndNeverDecoded)
{
    struct Case {
        const char* name;
        const char* raw;
    };
    const Case kCases[] = {
        {"a list of 2^31 - 1 items", "@Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff)"},
        {"a colour with no data", "@Variant(\\0\\0\\0\\x43)"},
        {"a pixmap of garbage", "@Variant(\\0\\0\\0\\x41\\xff\\xff\\xff\\xff\\x1\\x2)"},
        {"quoted, with escapes", "\"\\x40Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff)\""},
        {"in a list", "a, @Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff), b"},
        {"a date", "@DateTime(\\0\\0\\0\\x1)"},
        {"a rectangle", "@Rect(1 2 3 4)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("binary.conf");
        WriteFile(path, QByteArray("[General]\nbefore=1\nvalue=") + c.raw + "\nafter=two\n");
        {
            QSettings settings(path, TextIniFormat::Format());
            EXPECT_TRUE(TextIniFormat::IsUnreadable(settings.value(QStringLiteral("value"))));
            EXPECT_TRUE(settings.contains(QStringLiteral("value")));
            EXPECT_EQ(settings.value(QStringLiteral("before")), QVariant(QStringLiteral("1")));
            EXPECT_EQ(settings.value(QStringLiteral("after")), QVariant(QStringLiteral("two")));
            settings.setValue(QStringLiteral("added"), 3);
        }
        EXPECT_EQ(ReadFile(path).toStdString(),
                  std::string("[General]\nadded=3\nafter=two\nbefore=1\nvalue=") + c.raw + "\n");
    }
}

} // namespace
