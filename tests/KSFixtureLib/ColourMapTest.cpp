/*
 * Tests how CefColourMap's static map from GUID to colour text is saved to and loaded from a
 * binary cache, looked up as a QColor, and filled by scanning a folder of .cef XML filter files.
 * Every test works directly on the shared static smColourMap, which the fixture clears before and
 * after each test so no state leaks between them. Entry builds the expected bytes of one cache
 * entry by hand, so the byte layout is checked independently of the code under test. Write drops
 * fixture files into a per-test temporary directory.
 */
#include "KSFixtureLib/CefColourMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lxe::CefColourMap;

QUuid const kFirst(QStringLiteral("{01020304-0506-0708-090a-0b0c0d0e0f10}"));
QUuid const kSecond(QStringLiteral("{a1020304-0506-0708-090a-0b0c0d0e0f10}"));

// Builds one cache entry as the test expects it: the 16 raw GUID bytes of kFirst with the first
// byte replaced, then a 4-byte big-endian byte length, then the text as UTF-16 big-endian. For
// "#ff0000" the length is 7*2 = 14, so the entry is 16+4+14 = 34 bytes.
QByteArray Entry(char first, QByteArray const& text)
{
    QByteArray bytes = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    bytes[0] = first;
    quint32 const length = quint32(text.size() * 2);
    bytes.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    for (char c : text)
        bytes.append('\0').append(c);
    return bytes;
}

class ColourMapTest : public ::testing::Test {
protected:
    void SetUp() override { CefColourMap::smColourMap.clear(); }
    void TearDown() override { CefColourMap::smColourMap.clear(); }

    // The QFile is closed when it goes out of scope at return, so the bytes are on disk before the
    // caller reads the path.
    QString Write(QString const& name, QByteArray const& bytes)
    {
        QString const path = mDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Removed with its contents when the fixture is destroyed, so file names can repeat across
    // tests.
    QTemporaryDir mDir;
};

TEST_F(ColourMapTest, CacheIsWrittenInHandCheckedBytesAndReadBack)
{
    CefColourMap::smColourMap[kSecond] = QStringLiteral("#00ff7f");
    CefColourMap::smColourMap[kFirst] = QStringLiteral("#ff0000");
    QString const path = mDir.filePath(QStringLiteral("KSColourMap.bin"));
    ASSERT_TRUE(CefColourMap::WriteColourMap(path));

    // A 4-byte count of 2, then the entries in the map's key order, kFirst before kSecond,
    // regardless of insertion order above.
    QByteArray const want =
        QByteArray::fromHex("00000002") + Entry('\x01', "#ff0000") + Entry('\xa1', "#00ff7f");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toHex(), want.toHex());
    EXPECT_EQ(want.size(), 4 + 2 * (16 + 4 + 14));

    // Copied so the read-back map can be compared after the original is cleared.
    auto const written = CefColourMap::smColourMap;
    CefColourMap::smColourMap.clear();
    EXPECT_TRUE(CefColourMap::ReadColourMap(path));
    EXPECT_EQ(CefColourMap::smColourMap, written);
    QColor colour;
    EXPECT_TRUE(CefColourMap::LookupColour(kSecond, colour));
    EXPECT_EQ(colour, QColor(0, 255, 127));
}

TEST_F(ColourMapTest, DamagedCachesKeepWhatWasWholeAndSaySo)
{
    struct Case {
        char const* name;
        QByteArray bytes;
        bool ok;
        std::size_t entries;
    };
    // Each case first seeds a random extra entry, so the expected sizes show that ReadColourMap
    // discards the old map before reading, keeps the entries read before any damage, and returns
    // false. left(25) keeps the GUID, the length and only 5 of the 14 text bytes.
    Case const cases[] = {
        {"empty count", QByteArray::fromHex("00000000"), true, 0},
        {"negative count", QByteArray::fromHex("ffffffff") + Entry('\x01', "#ff0000"), false, 0},
        {"count beyond entries", QByteArray::fromHex("00000002") + Entry('\x01', "#ff0000"), false, 1},
        {"entry cut short", QByteArray::fromHex("00000001") + Entry('\x01', "#ff0000").left(25), false, 0},
        {"no count", QByteArray::fromHex("0000"), false, 0},
        {"twice the same guid",
         QByteArray::fromHex("00000002") + Entry('\x01', "#ff0000") + Entry('\x01', "#0000ff"),
         true,
         1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CefColourMap::smColourMap[QUuid::createUuid()] = QStringLiteral("#123456");
        EXPECT_EQ(CefColourMap::ReadColourMap(Write(QStringLiteral("cache.bin"), c.bytes)), c.ok);
        EXPECT_EQ(CefColourMap::smColourMap.size(), c.entries);
    }
    // After the last case the duplicate GUID holds the later text, #0000ff, so the later entry
    // wins.
    QColor colour;
    EXPECT_TRUE(CefColourMap::LookupColour(kFirst, colour));
    EXPECT_EQ(colour, QColor(0, 0, 255));
}

TEST_F(ColourMapTest, MissingCacheLeavesTheMapEmpty)
{
    CefColourMap::smColourMap[kFirst] = QStringLiteral("#ff0000");
    EXPECT_FALSE(CefColourMap::ReadColourMap(mDir.filePath(QStringLiteral("none.bin"))));
    EXPECT_TRUE(CefColourMap::smColourMap.empty());
}

TEST_F(ColourMapTest, TextThatIsNoColourIsNotFound)
{
    // Unparseable text counts as not found and leaves the output colour untouched, while a null
    // QUuid is an ordinary key.
    CefColourMap::smColourMap[kFirst] = QStringLiteral("#gg0000");
    CefColourMap::smColourMap[QUuid()] = QStringLiteral("#0000ff");
    QColor colour(1, 2, 3);
    EXPECT_FALSE(CefColourMap::LookupColour(kFirst, colour));
    EXPECT_FALSE(CefColourMap::LookupColour(kSecond, colour));
    EXPECT_EQ(colour, QColor(1, 2, 3));
    EXPECT_TRUE(CefColourMap::LookupColour(QUuid(), colour));
}

TEST_F(ColourMapTest, FilterFolderBuildsTheMap)
{
    struct File {
        char const* name;
        char const* xml;
    };
    // Only red.cef and UPPER.CEF should yield entries: the extension match ignores case, the first
    // Color is used with a leading #, and a file lacking a Filter element, a Brand, a Color,
    // well-formed XML or a .cef name adds nothing, as does a Color given only through an entity.
    File const files[] = {
        {"red.cef",
         R"(<Filters><!-- c --><Filter Identifier="{01020304-0506-0708-090a-0b0c0d0e0f10}" Brand="Lee" Code="106"><Color>ff0000</Color><Color>00ff00</Color></Filter></Filters>)"},
        {"UPPER.CEF",
         R"(<Filters><Filter Identifier="{a1020304-0506-0708-090a-0b0c0d0e0f10}" Brand="Lee"><Name/><Color>0000ff</Color></Filter></Filters>)"},
        {"empty.cef", R"(<Filters><!-- nothing --></Filters>)"},
        {"other.cef",
         R"(<Filters><Gel Identifier="{b1020304-0506-0708-090a-0b0c0d0e0f10}" Brand="Lee"><Color>111111</Color></Gel></Filters>)"},
        {"nobrand.cef",
         R"(<Filters><Filter Identifier="{c1020304-0506-0708-090a-0b0c0d0e0f10}"><Color>222222</Color></Filter></Filters>)"},
        {"nocolour.cef",
         R"(<Filters><Filter Identifier="{d1020304-0506-0708-090a-0b0c0d0e0f10}" Brand="B"/></Filters>)"},
        {"broken.cef", R"(<Filters><Filter>)"},
        {"entities.cef",
         R"(<!DOCTYPE f [<!ENTITY e "333333">]><Filters><Filter Identifier="{e1020304-0506-0708-090a-0b0c0d0e0f10}" Brand="B"><Color>&e;</Color></Filter></Filters>)"},
        {"skipped.xml",
         R"(<Filters><Filter Identifier="{f1020304-0506-0708-090a-0b0c0d0e0f10}" Brand="B"><Color>444444</Color></Filter></Filters>)"},
    };
    for (File const& f : files)
        Write(QString::fromLatin1(f.name), QByteArray(f.xml));
    // A directory with a .cef name must be skipped rather than read as a file.
    ASSERT_TRUE(QDir(mDir.path()).mkdir(QStringLiteral("folder.cef")));

    CefColourMap::ProcessDir(QDir(mDir.path()));
    std::map<QUuid, QString> const want = {{kFirst, QStringLiteral("#ff0000")},
                                           {kSecond, QStringLiteral("#0000ff")}};
    EXPECT_EQ(CefColourMap::smColourMap, want);

    QFile missing(mDir.filePath(QStringLiteral("missing.cef")));
    // An unopenable file fails, while a well-formed file with no filters still succeeds.
    EXPECT_FALSE(CefColourMap::ProcessFile(missing));
    QFile empty(mDir.filePath(QStringLiteral("empty.cef")));
    EXPECT_TRUE(CefColourMap::ProcessFile(empty));
}

} // namespace
