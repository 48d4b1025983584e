/*
 * Reads one Fixture element into the converter's records and builds a fixture class from them. The
 * constructor registers one handler per known child tag, then Parse walks the children in document
 * order and dispatches each one, so Aperture, Wheel and DmxMode fill the cell count, wheel maps
 * and mode list before any conversion runs. CreateClass comes after construction: it clears the
 * previous definition, lets CreateClassInternal pick a strategy from the aperture, category and
 * mode shape, and hands out the class only when its integrity check passes. The rest are
 * diagnostics over the same records.
 */
#include "KSFixtureLib/CefFixtureConverter.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefXmlValues.h"

#include "KSEngineBase/Fixture/Utf8Text.h"
#include "sys/ClassId.h"

#include <QStringList>

#include <ostream>
#include <sstream>

namespace lxe {

namespace {

// The editor holds at most this many channels per mode.
constexpr std::int32_t kMaxModeChannels = 512;
constexpr char kImportUserName[] = "Viduvuva";

// Built once, on the first call; ClassNode compares the Class text against it exactly and
// case-sensitively.
QStringList const& SupportedClasses()
{
    static QStringList const classes = {QStringLiteral("Yoke"),
                                        QStringLiteral("Moving Head"),
                                        QStringLiteral("Conventional"),
                                        QStringLiteral("Scanner")};
    return classes;
}

// The value of an element whose only child is its text.
QString SingleChildValue(QDomElement const& element)
{
    // An empty element, or one with more than one child node, throws.
    CefCheck(element.childNodes().count() == 1);
    return element.firstChild().nodeValue();
}

QString FirstChildText(QDomElement const& element)
{
    // A child that is not text converts to a null text node whose data is empty, so a nested or
    // missing value gives an empty string rather than a throw.
    return element.firstChild().toText().data();
}

} // namespace

CefFixtureConverter::CefFixtureConverter(QDomElement& fixture, std::ostream& report) : mReport(report)
{
    // The handlers capture this; copying is deleted, so the captured pointer stays the converter's
    // own.
    mHandlers[QStringLiteral("Class")] = [this](QDomElement& e) { ClassNode(e); };
    mHandlers[QStringLiteral("Category")] = [this](QDomElement& e) { CategoryNode(e); };
    mHandlers[QStringLiteral("Weight")] = [this](QDomElement& e) { WeightNode(e); };
    mHandlers[QStringLiteral("Aperture")] = [this](QDomElement& e) { Aperture(e); };
    mHandlers[QStringLiteral("Wheel")] = [this](QDomElement& e) { Wheel(e); };
    mHandlers[QStringLiteral("DmxMode")] = [this](QDomElement& e) { DmxMode(e); };
    Parse(fixture);
}

CefFixtureConverter::~CefFixtureConverter() = default;

// ---- reading

void CefFixtureConverter::Parse(QDomElement& fixture)
{
    // Version must be present, but its value is not kept.
    CefCheck(fixture.tagName() == QLatin1String("Fixture"));
    mIdentifier = CefRequiredAttribute(fixture, QStringLiteral("Identifier"));
    CefRequiredAttribute(fixture, QStringLiteral("Version"));
    mBrand = CefRequiredAttribute(fixture, QStringLiteral("Brand"));
    mName = CefRequiredAttribute(fixture, QStringLiteral("Name"));
    // A repeated Class or Category overwrites the earlier one, a repeated Wheel index throws, and
    // a tag without a handler is ignored.
    for (QDomNode node = fixture.firstChild(); !node.isNull(); node = node.nextSibling()) {
        QDomElement element = node.toElement();
        // Text and comment nodes between elements are skipped.
        if (element.isNull())
            continue;
        auto const handler = mHandlers.find(element.tagName());
        if (handler != mHandlers.end())
            handler->second(element);
    }
}

void CefFixtureConverter::ClassNode(QDomElement& element)
{
    mClass = SingleChildValue(element);
    // An unsupported class throws XCefFixtureConverter with code 0 instead of a string fault, so
    // the caller can tell the two apart.
    if (!SupportedClasses().contains(mClass))
        throw XCefFixtureConverter(0);
}

void CefFixtureConverter::CategoryNode(QDomElement& element)
{
    mCategory = SingleChildValue(element);
}

void CefFixtureConverter::WeightNode(QDomElement& /*element*/)
{
}

void CefFixtureConverter::Aperture(QDomElement& element)
{
    QDomElement const throwsLight = element.firstChildElement(QStringLiteral("ThrowsLight"));
    CefCheck(!throwsLight.isNull());
    // Only the exact text True counts; true, or no text at all, gives false.
    mThrowsLight = throwsLight.firstChild().nodeValue() == QLatin1String("True");
    QDomElement const cellCount = element.firstChildElement(QStringLiteral("CellCount"));
    CefCheck(!cellCount.isNull() && cellCount.firstChild().isText());
    mCellCount = CefInteger(cellCount.firstChild().nodeValue());
    // A negative count would reach the cell tests as billions of cells.
    CefCheck(mCellCount >= 0);
    // Throws if the Aperture holds any child that is not an element.
    ReadAuxColours(element);
    mHasAperture = true;
}

void CefFixtureConverter::ReadAuxColours(QDomElement const& aperture)
{
    for (QDomNode node = aperture.firstChild(); !node.isNull(); node = node.nextSibling())
        CefCheck(node.isElement());
    // Each value tag needs its matching Name tag, and lastChildElement makes the last duplicate
    // win; AuxColor3 with AuxColor3Name gives index 2.
    for (int n = 1; n <= 5; ++n) {
        QString const valueTag = QStringLiteral("AuxColor%1").arg(n);
        QString const nameTag = valueTag + QStringLiteral("Name");
        QDomElement const value = aperture.lastChildElement(valueTag);
        QDomElement const name = aperture.lastChildElement(nameTag);
        if (!value.isNull() && !name.isNull())
            mAuxColours.push_back(AuxColour{n - 1, FirstChildText(name), FirstChildText(value)});
    }
}

void CefFixtureConverter::Wheel(QDomElement& element)
{
    auto wheel = std::make_unique<FixtureWheel>(element);
    std::int32_t const index = wheel->GetIndex();
    // A duplicate index throws before either map changes, so mWheelTypes and mWheels keep the same
    // keys.
    CefCheck(mWheels.count(index) == 0);
    mWheelTypes[index] = wheel->Classify();
    mWheels[index] = std::move(wheel);
}

void CefFixtureConverter::DmxMode(QDomElement& element)
{
    auto mode = std::make_unique<FixtureDmxMode>(element);
    // The declared DmxChannels count and the laid-out channel count are each bounded separately;
    // whether they agree is only checked by IsFullyDefined.
    CefCheck(mode->GetDmxChannelCount() >= 0 && mode->GetDmxChannelCount() <= kMaxModeChannels
             && mode->GetChannelCount() <= std::size_t{kMaxModeChannels});
    mDmxModes.push_back(std::move(mode));
}

// ---- building the class

FixtureClass* CefFixtureConverter::CreateClass()
{
    // With no modes it returns null without writing to the report.
    if (mDmxModes.empty())
        return nullptr;
    std::unique_ptr<FixtureClass> fixtureClass(CreateClassInternal());
    // The unique_ptr frees the class when the check fails or throws.
    bool const passed = fixtureClass->mDefn.IntegrityCheck(mReport);
    mReport << "\r\n";
    mReport.flush();
    return passed ? fixtureClass.release() : nullptr;
}

FixtureClass* CefFixtureConverter::CreateClassInternal()
{
    // Removing from the end until none remain clears modes left by an earlier call.
    while (mFixtureDefn.GetModeCount() != 0)
        mFixtureDefn.RemoveMode(static_cast<int>(mFixtureDefn.GetModeCount()) - 1);
    // Without an Aperture nothing says how the fixture is built.
    CefCheck(mHasAperture);
    // Order matters: a fixture that throws no light in this category takes the smoke path whatever
    // its cell count; after that, any count other than 1, including 0, is multi-cell.
    if (!mThrowsLight && mCategory == QLatin1String("Atmospheric Effects"))
        return HandleSmokeHazeFixture();
    if (mCellCount != 1)
        return HandleMultiCell();
    // Only exactly one mode with exactly one channel takes the single-channel path.
    if (mDmxModes.size() == 1 && mDmxModes.front()->GetChannelCount() == 1)
        return HandleSingleCellSingleChannel();
    return HandleSingleCell();
}

FixtureClass* CefFixtureConverter::AssembleClass() const
{
    // A strategy must have added at least one mode before assembly.
    CefCheck(mFixtureDefn.GetModeCount() != 0);
    std::string const identifier = mIdentifier.toStdString();
    // The identifier becomes the class GUID; text that is none is refused.
    CefCheck(sys::ClassId::IsValidGuidStr(identifier.c_str()));
    return new FixtureClass(sys::ClassId(identifier.c_str()),
                            {},
                            kFixtureFlagLocked,
                            kImportUserName,
                            CefText(mName),
                            CefText(mBrand),
                            mFixtureDefn);
}

// ---- diagnostics

void CefFixtureConverter::Report(std::iostream& /*out*/)
{
    // The class is built and discarded; its integrity findings still go to mReport.
    std::unique_ptr<FixtureClass> fixtureClass(CreateClass());
}

bool CefFixtureConverter::IsValidKestravoFixture(FixtureClass* fixtureClass) const
{
    // Integrity findings go to a scratch stream, not to mReport; the class must be non-null.
    std::ostringstream scratch;
    FixtureDefn const& defn = fixtureClass->mDefn;
    if (!defn.IntegrityCheck(scratch))
        return false;
    for (unsigned int i = 0; i < defn.GetModeCount(); ++i) {
        FixtureModeDefn const* mode = defn.GetMode(i);
        // One mode with intensity or RGB is enough.
        if (mode->HasIntensity() || mode->HasRGB())
            return true;
    }
    return false;
}

bool CefFixtureConverter::IsFullyDefined() const
{
    // Needs CreateClass to have filled the definition with one mode per DMX mode.
    if (mDmxModes.empty() || mFixtureDefn.GetModeCount() != mDmxModes.size())
        return false;
    for (std::size_t i = 0; i < mDmxModes.size(); ++i) {
        std::set<std::int32_t> expected;
        // DmxChannels 3 expects exactly {0, 1, 2}; a gap or an extra defined channel fails.
        for (std::int32_t channel = 0; channel < mDmxModes[i]->GetDmxChannelCount(); ++channel)
            expected.insert(channel);
        if (mFixtureDefn.GetMode(static_cast<unsigned int>(i))->GetDefinedChannels() != expected)
            return false;
    }
    return true;
}

bool CefFixtureConverter::DetectGroupCellMode(FixtureDmxMode const& mode) const
{
    return mode.AreAnyCellGroupChannels(mCellCount);
}

void CefFixtureConverter::GenerateCefStatistics(QString const& fileName, CefStatistics& statistics,
                                                std::ostream& out) const
{
    ++statistics.mFixtures;
    if (!mDmxModes.empty()) {
        // Only the last DMX mode is examined, so each count rises by at most one per fixture.
        FixtureDmxMode const& mode = *mDmxModes.back();
        bool const shutterOpen = mode.HasMultipleShutterOpenChannels();
        bool const shutterStrobe = mode.HasMultipleShutterStrobeChannels();
        statistics.mMultipleShutterOpen += shutterOpen ? 1 : 0;
        statistics.mMultipleShutterStrobe += shutterStrobe ? 1 : 0;
        if (shutterOpen || shutterStrobe)
            out << fileName.toStdString() << "\r\n";
    }
    out.flush();
}

} // namespace lxe
