#pragma once

// Hand-written CEF fixtures for the converter and reader tests: a fixture's
// pieces as XML text, and a file written into a temporary folder.

#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFixtureReader.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <sys/resource.h>

namespace cef_test {

inline QString const kGuid = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
inline QString const kRedFilter = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
inline QString const kIdentity = QStringLiteral(
    R"(Identifier="{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" Version="3" Brand="Acme" Name="Spot")");

inline QString Aperture(int cells = 1, QString const& light = QStringLiteral("True"),
                        QString const& extra = {})
{
    return QStringLiteral("<Aperture><ThrowsLight>%1</ThrowsLight><CellCount>%2</CellCount>%3</Aperture>")
        .arg(light)
        .arg(cells)
        .arg(extra);
}

// A command element; cell 0 leaves the Cell attribute out.
inline QString Command(QString const& name, int start, int end, int cell = 0, QString const& extra = {})
{
    QString const cellText = cell ? QStringLiteral(" Cell=\"%1\"").arg(cell) : QString();
    return QStringLiteral("<%1 StartLevel=\"%2\" EndLevel=\"%3\"%4 %5/>")
        .arg(name)
        .arg(start)
        .arg(end)
        .arg(cellText, extra);
}

inline QString Channel(QString const& name, QString const& commands, QString const& attributes = {})
{
    QString const type =
        attributes.contains(QStringLiteral("Type=")) ? QString() : QStringLiteral(" Type=\"8Bit\"");
    return QStringLiteral("<Channel Name=\"%1\"%2 %3>%4</Channel>").arg(name, type, attributes, commands);
}

inline QString Mode(QString const& name, QStringList const& channels, int declared = -1)
{
    int const count = declared < 0 ? channels.size() : declared;
    return QStringLiteral(
               "<DmxMode Name=\"%1\" DmxChannels=\"%2\"><ChannelLayout>%3</ChannelLayout></DmxMode>")
        .arg(name)
        .arg(count)
        .arg(channels.join(QString()));
}

inline QString Fixture(QString const& body, QString const& identity = kIdentity)
{
    return QStringLiteral("<Fixture %1>%2</Fixture>").arg(identity, body);
}

// A one-channel white fixture that converts.
// Elements of 26 attributes each.
inline QByteArray ManyAttributes(int elements)
{
    QByteArray element = "<e";
    for (char name = 'a'; name <= 'z'; ++name)
        element += QByteArray(" ") + name + "=''";
    return (element + "/>").repeated(elements);
}

inline QString DimmerFixture(QString const& identity = kIdentity)
{
    return Fixture(QStringLiteral("<Class>Conventional</Class>") + Aperture()
                       + Mode(QStringLiteral("Standard"),
                              {Channel(QStringLiteral("Dimmer"),
                                       Command(QStringLiteral("SetWhiteLightLevel"), 0, 255))}),
                   identity);
}

inline QString Document(QStringList const& fixtures)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Library>") + fixtures.join(QString())
        + QStringLiteral("</Library>");
}

// A file in a folder that lives as long as the object.
class CefFile {
public:
    explicit CefFile(QString const& text) : CefFile(text.toUtf8()) {}
    explicit CefFile(QByteArray const& bytes) : mPath(mDir.filePath(QStringLiteral("fixtures.xml")))
    {
        QFile file(mPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString const& Path() const { return mPath; }

private:
    QTemporaryDir mDir;
    QString mPath;
};

inline std::vector<lxe::FixtureResult> ReadResults(QString const& document)
{
    CefFile const file(document);
    std::vector<lxe::FixtureResult> results;
    EXPECT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results));
    return results;
}

// The error text of a file holding the one fixture.
inline std::string ErrorOf(QString const& fixture)
{
    std::vector<lxe::FixtureResult> const results = ReadResults(Document({fixture}));
    return results.size() == 1 ? results.front().GetError() : std::string("no result");
}

// The process's peak resident memory so far.
inline long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The filter-colour map holds one red filter while a test runs.
class RedFilterMap {
public:
    RedFilterMap() { lxe::CefColourMap::smColourMap = {{QUuid(kRedFilter), QStringLiteral("#ff0000")}}; }
    ~RedFilterMap() { lxe::CefColourMap::smColourMap.clear(); }
};

} // namespace cef_test
