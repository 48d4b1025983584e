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

const char kUtf8Mark[] = "\xef\xbb\xbf";

class TextIniFormatTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return mFolder.path() + QLatin1Char('/') + QLatin1String(name); }

    // The file, after a program write of another key, as both readers see it;
    // the bytes written.
    QByteArray WriteAnother(const QByteArray& bytes, const QString& key, const QVariant& value)
    {
        const QString path = mFolder.path() + QStringLiteral("/write-%1.conf").arg(++mReads);
        WriteFile(path, bytes);
        {
            QSettings settings(path, TextIniFormat::Format());
            settings.setValue(key, value);
        }
        return ReadFile(path);
    }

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
    // Qt's reader takes the mark of UTF-8 for UTF-8 but keeps it in a key
    // right after it; after a line end of its own it reads the text as ours
    // reads it after the mark.
    QSettings::SettingsMap ReadQtsMarked(const QByteArray& text)
    {
        return ReadQts(kUtf8Mark + QByteArray("\n") + text);
    }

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
        // A quarter start with the mark of UTF-8.
        const bool marked = random.bounded(4) == 0;
        const QByteArray text = RandomIni(random);
        SCOPED_TRACE(QString::fromLatin1(text.toPercentEncoding(" =,;[]@")).toStdString());
        if (marked)
            ExpectSame(ReadOurs(kUtf8Mark + text), ReadQtsMarked(text));
        else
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

// A UTF-8 file with its mark reads as Qt reads it, whose reader takes the
// mark for UTF-8; a program write of another key keeps every value, which Qt
// then reads the same.
TEST_F(TextIniFormatTest, AFileWithTheMarkOfUtf8IsReadAsUtf8AndWrittenSoQtReadsItTheSame)
{
    const QString email = QString::fromUtf8("j\xC3\xBCrgen@example.com");
    const QStringList recovery{QString::fromUtf8("/home/j\xC3\xBCrgen/Workspace.recovered-1.db"),
                               QString::fromUtf8("/home/j\xC3\xBCrgen/Workspace.recovered-2.db")};
    struct Case {
        const char* name;
        QByteArray text; // after the mark
        const char* key;
        QVariant value;
    };
    const Case kCases[] = {
        {"under [General]", "[General]\nEmail=j\xC3\xBCrgen@example.com\n", "Email", email},
        {"a key right after the mark", "Email=j\xC3\xBCrgen@example.com\n", "Email", email},
        {"quoted", "[General]\nEmail=\"j\xC3\xBCrgen@example.com\"\n", "Email", email},
        {"a list of paths",
         "[General]\nWorkspaceRecoveryFiles=/home/j\xC3\xBCrgen/Workspace.recovered-1.db, "
         "/home/j\xC3\xBCrgen/Workspace.recovered-2.db\n",
         "WorkspaceRecoveryFiles",
         recovery},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = kUtf8Mark + c.text;
        EXPECT_EQ(Show(ReadOurs(file).value(c.key)).toStdString(), Show(c.value).toStdString());
        ExpectSame(ReadOurs(file), ReadQtsMarked(c.text));
        const QByteArray written = WriteAnother(file, QStringLiteral("Other"), QStringLiteral("x"));
        SCOPED_TRACE(written.toStdString());
        for (const QSettings::SettingsMap& read : {ReadQts(written), ReadOurs(written)}) {
            EXPECT_EQ(Show(read.value(c.key)).toStdString(), Show(c.value).toStdString());
            EXPECT_EQ(read.value(QStringLiteral("Other")), QVariant(QStringLiteral("x")));
        }
    }
    // A value in binary form with a letter beyond ASCII: the write, without
    // the mark, keeps the bytes Qt decodes.
    const QByteArray binary = kUtf8Mark + QByteArray("[General]\nA=@Variant(\\0\xC3\xA4)\n");
    const QByteArray written = WriteAnother(binary, QStringLiteral("Other"), QStringLiteral("x"));
    EXPECT_EQ(written.toStdString(), "[General]\nA=@Variant(\\0\\xe4)\nOther=x\n");
}

// A value in binary form that leaves an escape or a quote open at the end of
// the file: kept as it stood, it would take the keys written after it into
// its own line. It is written back in a form that reads the same, and every
// other key stays, for Qt's reader too.
TEST_F(TextIniFormatTest, AnOpenEscapeOrQuoteAtTheEndTakesNoKeyWrittenAfterIt)
{
    struct Case {
        const char* name;
        QByteArray file;
        const char* written; // the whole file after the write of Other=x and Z/k=1
    };
    const Case kCases[] = {
        {"a backslash at the end",
         "[General]\nA=@Variant(\\0\\0\\0\\x7f\\0)\\",
         "[General]\nA=@Variant(\\0\\0\\0\\x7f\\0)\nOther=x\n\n[Z]\nk=1\n"},
        {"a backslash and a line end at the end",
         "[General]\nA=@Variant(\\0\\0\\0\\x7f\\0)\\\n",
         "[General]\nA=@Variant(\\0\\0\\0\\x7f\\0)\\\n\nOther=x\n\n[Z]\nk=1\n"},
        {"an open quote", "[General]\nA=@Variant(\")", "[General]\nA=@Variant()\nOther=x\n\n[Z]\nk=1\n"},
        {"an open quote in a list",
         "[General]\nA=a, @Variant(\")",
         "[General]\nA=a, @Variant()\nOther=x\n\n[Z]\nk=1\n"},
        {"an open quote with an escape in it",
         "[General]\nA=\"@Variant(\\0,\\x41)",
         "[General]\nA=\"@Variant(\\0,A)\"\nOther=x\n\n[Z]\nk=1\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QSettings::SettingsMap before = ReadOurs(c.file);
        ASSERT_TRUE(TextIniFormat::IsUnreadable(before.value(QStringLiteral("A"))));
        const QString path = mFolder.path() + QStringLiteral("/open-%1.conf").arg(++mReads);
        WriteFile(path, c.file);
        {
            QSettings settings(path, TextIniFormat::Format());
            settings.setValue(QStringLiteral("Other"), QStringLiteral("x"));
            settings.setValue(QStringLiteral("Z/k"), 1);
        }
        const QByteArray written = ReadFile(path);
        EXPECT_EQ(written.toStdString(), c.written);
        // Read as the same unreadable value, its text as before: written again, it is the same.
        EXPECT_EQ(WriteAnother(written, QStringLiteral("Other"), QStringLiteral("x")).toStdString(),
                  c.written);
        for (const QSettings::SettingsMap& read : {ReadOurs(written), ReadQts(written)}) {
            EXPECT_EQ(read.keys(), (QStringList{"A", "Other", "Z/k"}));
            EXPECT_EQ(read.value(QStringLiteral("Other")), QVariant(QStringLiteral("x")));
            EXPECT_EQ(read.value(QStringLiteral("Z/k")).toInt(), 1);
        }
        EXPECT_TRUE(TextIniFormat::IsUnreadable(ReadOurs(written).value(QStringLiteral("A"))));
    }
}

} // namespace
