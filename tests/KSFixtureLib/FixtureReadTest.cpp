// Reading a Fixture element: every fault of the element and its children,
// each with the error text the reader records for that fixture.

#include "CefFixtureTestUtil.h"
#include "CefTestUtil.h"

#include "KSFixtureLib/CefFixtureConverter.h"

#include <sstream>

namespace {

using namespace cef_test;

// The error text recorded when a checked condition in the reader fails. Most cases below expect
// it.
constexpr char kAssert[] = "Error: ASSERT failed";

// A class the reader converts, used to build fixtures around the one part under test.
QString const kClass = QStringLiteral("<Class>Conventional</Class>");

// One mode, 'Standard', with one dimmer channel whose command spans levels 0 to 255: enough for a
// fixture to convert.
QString DimmerMode()
{
    return Mode(QStringLiteral("Standard"),
                {Channel(QStringLiteral("Dimmer"), Command(QStringLiteral("SetWhiteLightLevel"), 0, 255))});
}

// The dimmer fixture with its body replaced.
QString With(QString const& body)
{
    return Fixture(body);
}

// A convertible fixture whose only fault can lie in the given wheel markup, placed after the
// aperture and before the mode.
QString WithWheel(QString const& wheel)
{
    return Fixture(kClass + Aperture() + wheel + DimmerMode());
}

// A fixture whose only fault can lie in the given channel, the one channel of its one mode.
QString WithChannel(QString const& channel)
{
    return Fixture(kClass + Aperture() + Mode(QStringLiteral("Standard"), {channel}));
}

// One fixture text and the exact error text its conversion must record.
struct Case {
    char const* name;
    QString fixture;
    std::string error;
};

TEST(FixtureReadTest, EachFaultGivesItsErrorText)
{
    // Held across all cases, so that while the 'filter known' case runs the red filter's
    // identifier is found.
    RedFilterMap const map;
    // Shared by the cases whose fault lies outside the aperture and the mode.
    QString const apertureAndMode = Aperture() + DimmerMode();
    // A wheel slot naming the red filter by its identifier, with the Brand the reader requires.
    QString const filter =
        QStringLiteral(R"(<Filter Identifier="%1" Brand="Lee" Name="Red"/>)").arg(kRedFilter);
    // Identifier, Version, Brand and Name are each required, and Identifier must be a GUID. Class
    // is optional and matched with case: 'Moving Head' converts, while 'moving head' and 'Laser'
    // give 'Unsupported Fixture'. Aperture must have ThrowsLight and a CellCount that is not
    // negative, while a missing DmxMode gives 'ERROR'. A DmxMode may lack its ChannelLayout but
    // must not exceed 512 channels. Comments pass directly in Fixture but fail in Aperture, Slots,
    // ChannelLayout and Channel.
    std::vector<Case> const cases = {
        {"converts", DimmerFixture(), "OK"},
        {"no Identifier",
         Fixture(apertureAndMode, QStringLiteral(R"(Version="1" Brand="A" Name="B")")),
         kAssert},
        {"no Version",
         Fixture(apertureAndMode, QStringLiteral(R"(Identifier="%1" Brand="A" Name="B")").arg(kGuid)),
         kAssert},
        {"no Brand",
         Fixture(apertureAndMode, QStringLiteral(R"(Identifier="%1" Version="1" Name="B")").arg(kGuid)),
         kAssert},
        {"no Name",
         Fixture(apertureAndMode, QStringLiteral(R"(Identifier="%1" Version="1" Brand="A")").arg(kGuid)),
         kAssert},
        {"Identifier no GUID",
         Fixture(apertureAndMode, QStringLiteral(R"(Identifier="x" Version="1" Brand="A" Name="B")")),
         kAssert},
        {"no Class", With(apertureAndMode), "OK"},
        {"Class Moving Head", With(QStringLiteral("<Class>Moving Head</Class>") + apertureAndMode), "OK"},
        {"Class lower case",
         With(QStringLiteral("<Class>moving head</Class>") + apertureAndMode),
         "Unsupported Fixture"},
        {"Class other",
         With(QStringLiteral("<Class>Laser</Class>") + apertureAndMode),
         "Unsupported Fixture"},
        {"Class empty", With(QStringLiteral("<Class/>") + apertureAndMode), kAssert},
        {"Class two children",
         With(QStringLiteral("<Class>Yoke<!-- c --></Class>") + apertureAndMode),
         kAssert},
        {"Category empty", With(QStringLiteral("<Category/>") + apertureAndMode), kAssert},
        {"Weight ignored", With(QStringLiteral("<Weight><Anything/></Weight>") + apertureAndMode), "OK"},
        {"comment in Fixture", With(QStringLiteral("<!-- note -->") + apertureAndMode), "OK"},
        {"unknown child ignored", With(QStringLiteral("<Photo/>") + apertureAndMode), "OK"},
        {"no Aperture", With(DimmerMode()), kAssert},
        {"no ThrowsLight",
         With(QStringLiteral("<Aperture><CellCount>1</CellCount></Aperture>") + DimmerMode()),
         kAssert},
        {"no CellCount",
         With(QStringLiteral("<Aperture><ThrowsLight>True</ThrowsLight></Aperture>") + DimmerMode()),
         kAssert},
        {"empty CellCount",
         With(QStringLiteral("<Aperture><ThrowsLight>True</ThrowsLight><CellCount/></Aperture>")
              + DimmerMode()),
         kAssert},
        {"negative CellCount", With(Aperture(-2) + DimmerMode()), kAssert},
        {"comment in Aperture",
         With(Aperture(1, QStringLiteral("True"), QStringLiteral("<!-- c -->")) + DimmerMode()),
         kAssert},
        {"no DmxMode", With(Aperture()), "ERROR"},
        {"Wheel without Index", WithWheel(QStringLiteral("<Wheel><Slots><Open/></Slots></Wheel>")), kAssert},
        {"Wheel without Slots", WithWheel(QStringLiteral(R"(<Wheel Index="1"/>)")), kAssert},
        {"two wheels Index 1",
         WithWheel(QStringLiteral(R"(<Wheel Index="1"><Slots/></Wheel><Wheel Index="1"><Slots/></Wheel>)")),
         kAssert},
        {"comment in Slots",
         WithWheel(QStringLiteral(R"(<Wheel Index="1"><Slots><!-- c --></Slots></Wheel>)")),
         kAssert},
        {"unknown slot",
         WithWheel(QStringLiteral(R"(<Wheel Index="1"><Slots><Glass/></Slots></Wheel>)")),
         kAssert},
        {"filter known",
         WithWheel(QStringLiteral(R"(<Wheel Index="1"><Slots>%1</Slots></Wheel>)").arg(filter)),
         "OK"},
        {"filter unknown",
         WithWheel(QStringLiteral(
                       R"(<Wheel Index="1"><Slots><Filter Identifier="%1" Brand="Lee"/></Slots></Wheel>)")
                       .arg(kGuid)),
         "Error: Colour not found"},
        {"filter without Brand",
         WithWheel(QStringLiteral(R"(<Wheel Index="1"><Slots><Filter Identifier="%1"/></Slots></Wheel>)")
                       .arg(kRedFilter)),
         kAssert},
        {"DmxMode without Name", With(Aperture() + QStringLiteral(R"(<DmxMode DmxChannels="0"/>)")), kAssert},
        {"DmxMode without DmxChannels", With(Aperture() + QStringLiteral(R"(<DmxMode Name="A"/>)")), kAssert},
        {"DmxMode without ChannelLayout",
         With(Aperture() + QStringLiteral(R"(<DmxMode Name="A" DmxChannels="0"/>)")),
         "OK"},
        {"DmxMode beyond 512 channels",
         With(Aperture() + QStringLiteral(R"(<DmxMode Name="A" DmxChannels="513"/>)")),
         kAssert},
        {"comment in ChannelLayout",
         With(Aperture()
              + QStringLiteral(R"(<DmxMode Name="A" DmxChannels="0"><ChannelLayout><!-- c -->)"
                               R"(</ChannelLayout></DmxMode>)")),
         kAssert},
        {"Channel without Type",
         WithChannel(
             QStringLiteral(R"(<Channel Name="Dimmer"><SetWhiteLightLevel StartLevel="0" EndLevel="255"/>)"
                            R"(</Channel>)")),
         kAssert},
        {"Channel Type in lower case",
         WithChannel(Channel(QStringLiteral("Dimmer"), QString(), QStringLiteral(R"(Type="8bit")"))),
         kAssert},
        {"comment in Channel",
         WithChannel(Channel(QStringLiteral("Dimmer"), QStringLiteral("<!-- c -->"))),
         kAssert},
        {"unknown command without StartLevel",
         WithChannel(Channel(QStringLiteral("Dimmer"), QStringLiteral(R"(<Sparkle EndLevel="3"/>)"))),
         kAssert},
        {"grouped cell above 64",
         Fixture(
             Aperture(4)
             + Mode(
                 QStringLiteral("Pixels"),
                 {Channel(QStringLiteral("R"), Command(QStringLiteral("SetRedLightLevel"), 0, 255, 65)),
                  Channel(QStringLiteral("G"), Command(QStringLiteral("SetGreenLightLevel"), 0, 255, 1))})),
         "Error: Cell out of range error"},
        {"StartLevel 70000",
         WithChannel(
             Channel(QStringLiteral("Dimmer"), Command(QStringLiteral("SetWhiteLightLevel"), 70000, 0))),
         kAssert},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // ErrorOf converts one fixture text and returns the error text recorded for it.
        EXPECT_EQ(ErrorOf(c.fixture), c.error);
    }
}

// The converter's own reading of one fixture.
std::unique_ptr<lxe::CefFixtureConverter> Read(QDomDocument& document, QString const& fixture,
                                               std::ostream& report)
{
    // The element belongs to the caller's document, which each test keeps in scope beside the
    // converter.
    QDomElement element = Parse(document, fixture);
    // The converter is built straight from the element and writes its report into report.
    return std::make_unique<lxe::CefFixtureConverter>(element, report);
}

TEST(FixtureReadTest, RecordsIdentityApertureAndCategory)
{
    QDomDocument document;
    std::ostringstream report;
    // There are two Category elements, and the later one, Wash, is kept. ThrowsLight 'true' in
    // lower case reads as false.
    auto const converter =
        Read(document,
             Fixture(QStringLiteral("<Category>Atmospheric Effects</Category>")
                     + Aperture(4, QStringLiteral("true")) + QStringLiteral("<Category>Wash</Category>")),
             report);
    EXPECT_EQ(converter->GetBrand(), QStringLiteral("Acme"));
    EXPECT_EQ(converter->GetName(), QStringLiteral("Spot"));
    EXPECT_EQ(converter->GetIdentifier(), kGuid);
    EXPECT_EQ(converter->GetCategory(), QStringLiteral("Wash"));
    EXPECT_EQ(converter->GetCellCount(), 4);
    EXPECT_FALSE(converter->ThrowsLight());
}

TEST(FixtureReadTest, CellCountThatIsNoNumberReadsAsZero)
{
    QDomDocument document;
    std::ostringstream report;
    auto const converter =
        Read(document,
             Fixture(QStringLiteral("<Aperture><ThrowsLight/><CellCount>many</CellCount></Aperture>")),
             report);
    // 'many' is no number and reads as 0, and the empty ThrowsLight reads as false. Neither stops
    // the read.
    EXPECT_EQ(converter->GetCellCount(), 0);
    EXPECT_FALSE(converter->ThrowsLight());
}

TEST(FixtureReadTest, AuxiliaryColoursNeedBothElementsAndTakeTheLast)
{
    QDomDocument document;
    std::ostringstream report;
    // AuxColor1 has both its value and its name, and its second value wins. AuxColor2 has no name
    // and is dropped. AuxColor5's name comes before its value, whose only content is an element,
    // so its value is empty.
    QString const aux = QStringLiteral("<AuxColor1>first</AuxColor1><AuxColor1Name>Amber</AuxColor1Name>"
                                       "<AuxColor1>second</AuxColor1><AuxColor2>lone</AuxColor2>"
                                       "<AuxColor5Name>UV</AuxColor5Name><AuxColor5><b/></AuxColor5>");
    auto const converter = Read(document, Fixture(Aperture(1, QStringLiteral("True"), aux)), report);
    std::vector<lxe::AuxColour> const& colours = converter->GetAuxColours();
    ASSERT_EQ(colours.size(), 2u);
    // Indexes are 0-based: AuxColor1 is 0 and AuxColor5 is 4.
    EXPECT_EQ(colours[0].mIndex, 0);
    EXPECT_EQ(colours[0].mName, QStringLiteral("Amber"));
    EXPECT_EQ(colours[0].mValue, QStringLiteral("second"));
    EXPECT_EQ(colours[1].mIndex, 4);
    EXPECT_EQ(colours[1].mName, QStringLiteral("UV"));
    EXPECT_EQ(colours[1].mValue, QString());
}

TEST(FixtureReadTest, WheelTypesFollowTheirSlots)
{
    RedFilterMap const map;
    QString const filter = QStringLiteral(R"(<Filter Identifier="%1" Brand="Lee"/>)").arg(kRedFilter);
    QString const gobo = QStringLiteral(R"(<Gobo Identifier="%1" Brand="Rosco"/>)").arg(kGuid);
    // Wheels 1 to 6 hold: open and a filter; a gobo; a filter and a gobo; a filter named Prism; an
    // open slot named prism in lower case; and no slots.
    QString const wheels = QStringLiteral(R"(<Wheel Index="1"><Slots><Open/>%1</Slots></Wheel>)"
                                          R"(<Wheel Index="2"><Slots>%2</Slots></Wheel>)"
                                          R"(<Wheel Index="3"><Slots>%1%2</Slots></Wheel>)"
                                          R"(<Wheel Index="4" Name="Prism"><Slots>%1</Slots></Wheel>)"
                                          R"(<Wheel Index="5" Name="prism"><Slots><Open/></Slots></Wheel>)"
                                          R"(<Wheel Index="6"><Slots/></Wheel>)")
                               .arg(filter, gobo);
    QDomDocument document;
    std::ostringstream report;
    auto const converter = Read(document, Fixture(Aperture() + wheels), report);
    // Keys are 0-based wheel indexes. Only the exact name Prism makes a prism wheel. Lower-case
    // prism, an empty wheel and the gobo-only wheel all give gobo, and a filter with a gobo gives
    // mixed.
    std::map<std::int32_t, lxe::WheelType> const expected = {{0, lxe::kColourWheel},
                                                             {1, lxe::kGoboWheel},
                                                             {2, lxe::kMixedWheel},
                                                             {3, lxe::kPrismWheel},
                                                             {4, lxe::kGoboWheel},
                                                             {5, lxe::kGoboWheel}};
    EXPECT_EQ(converter->GetWheelTypes(), expected);
}

TEST(FixtureReadTest, ModesKeepDocumentOrder)
{
    QDomDocument document;
    std::ostringstream report;
    // The Weight between the two modes is passed over, and the modes stay in document order, B
    // then A, not sorted by name.
    auto const converter = Read(document,
                                Fixture(Aperture()
                                        + QStringLiteral(R"(<DmxMode Name="B" DmxChannels="0"/><Weight/>)"
                                                         R"(<DmxMode Name="A" DmxChannels="0"/>)")),
                                report);
    ASSERT_EQ(converter->GetDmxModeCount(), 2u);
    EXPECT_EQ(converter->GetDmxMode(0).GetName(), QStringLiteral("B"));
    EXPECT_EQ(converter->GetDmxMode(1).GetName(), QStringLiteral("A"));
}

} // namespace
