#pragma once

// lxe::CefFixtureConverter turns one Fixture element of a CEF file into one
// fixture class. The constructor reads the element into the converter's own
// records (identity, aperture, wheels, DMX modes); CreateClass picks a
// conversion strategy, classifies every channel into attributes and hands out
// the class when its definition passes the integrity check. Content that
// cannot be converted leaves as a thrown std::string (CefFault.h) or, for an
// unsupported Class, as XCefFixtureConverter; the caller catches per fixture.
// Sections: reading (CefFixtureConverter.cpp), strategies
// (CefFixtureStrategies.cpp), classification (CefChannelClassification.cpp),
// wheels, strobe and auxiliary colours (CefWheelClassification.cpp).

#include "KSFixtureLib/CefAuxColour.h"
#include "KSFixtureLib/CefFixtureMode.h"
#include "KSFixtureLib/CefFixtureWheel.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include <QDomElement>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace lxe {

class CefChannelGroups;

class XCefFixtureConverter : public std::exception {
public:
    explicit XCefFixtureConverter(std::int32_t code) : mCode(code) {}
    std::int32_t GetCode() const { return mCode; }

private:
    std::int32_t mCode;
};

// Counted over CEF files by the statistics diagnostic.
struct CefStatistics {
    std::uint32_t mFixtures = 0;
    std::uint32_t mMultipleShutterOpen = 0;
    std::uint32_t mMultipleShutterStrobe = 0;
};

class CefFixtureConverter {
public:
    // Reads the element; whatever reading throws leaves the constructor.
    CefFixtureConverter(QDomElement& fixture, std::ostream& report);
    CefFixtureConverter(CefFixtureConverter const&) = delete;
    CefFixtureConverter& operator=(CefFixtureConverter const&) = delete;
    ~CefFixtureConverter();

    // A new class (count 0) or null: no DMX mode, or the integrity check failed
    // (its findings are in the report). Each call builds afresh.
    FixtureClass* CreateClass();
    // The chosen strategy's class; never null.
    FixtureClass* CreateClassInternal();

    // ---- diagnostics
    // Only the report text of a conversion.
    void Report(std::iostream& out);
    bool IsValidKestravoFixture(FixtureClass* fixtureClass) const;
    // Every mode uses exactly its declared channels.
    bool IsFullyDefined() const;
    bool DetectGroupCellMode(FixtureDmxMode const& mode) const;
    void GenerateCefStatistics(QString const& fileName, CefStatistics& statistics, std::ostream& out) const;

    QString const& GetBrand() const { return mBrand; }
    QString const& GetName() const { return mName; }
    QString const& GetCategory() const { return mCategory; }
    QString const& GetIdentifier() const { return mIdentifier; }
    std::int32_t GetCellCount() const { return mCellCount; }
    bool ThrowsLight() const { return mThrowsLight; }
    std::vector<AuxColour> const& GetAuxColours() const { return mAuxColours; }
    std::map<std::int32_t, WheelType> const& GetWheelTypes() const { return mWheelTypes; }
    std::size_t GetDmxModeCount() const { return mDmxModes.size(); }
    FixtureDmxMode const& GetDmxMode(std::size_t position) const { return *mDmxModes[position]; }

private:
    using ChannelSet = std::set<int>;

    // ---- reading
    void Parse(QDomElement& fixture);
    void ClassNode(QDomElement& element);
    void CategoryNode(QDomElement& element);
    void WeightNode(QDomElement& element);
    void Aperture(QDomElement& element);
    void Wheel(QDomElement& element);
    void DmxMode(QDomElement& element);
    void ReadAuxColours(QDomElement const& aperture);

    // ---- strategies and class assembly
    FixtureClass* HandleSingleCell();
    FixtureClass* HandleSingleCellSingleChannel();
    FixtureClass* HandleSmokeHazeFixture();
    FixtureClass* HandleMultiCell();
    void HandleMultiCellMode(std::size_t position);
    // A channel that serves every cell of a multi-cell mode, and its type.
    struct CommonChannel {
        bool present = false;
        unsigned channel = 0;
        std::uint32_t attributeType = 0;
    };
    std::vector<CommonChannel> FindCommonChannels(FixtureDmxMode const& mode) const;
    std::unique_ptr<FixtureAttributes> MasterAttributes(FixtureDmxMode const& mode,
                                                        std::vector<CommonChannel> const& common) const;
    // Which channels each cell of a per-cell mode takes.
    struct PerCellAttributes {
        bool intensity = false;
        bool white = false;
        bool rgb = false;
        bool panTilt = false;
        bool Any() const { return intensity || white || rgb; }
    };
    PerCellAttributes CountPerCell(std::size_t position, bool commonPanTilt) const;
    void AddGroupCells(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                       PerCellAttributes const& per) const;
    void AddPerCellCells(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                         PerCellAttributes const& per) const;
    void AddMasterCell(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                       std::unique_ptr<FixtureAttributes> master);
    unsigned CountCellsWith(std::size_t position, ChannelFunctionCommandType type) const;
    FixtureClass* AssembleClass() const;

    // ---- classification
    FixtureAttribute* ProcessAttribute(FixtureDmxMode const& mode, int channel, FixtureAttributes& attributes,
                                       AttributeType type) const;
    FixtureAttribute* ProcessAttribute(ChannelSet& channels, FixtureDmxMode const& mode,
                                       FixtureAttributes& attributes, AttributeType type) const;
    FixtureAttribute* ProcessAttribute(FixtureDmxMode const& mode, ChannelFunctionCommandType command,
                                       unsigned cell, FixtureAttributes& attributes,
                                       AttributeType type) const;
    ChannelSet GetUndefinedChannels(FixtureDmxMode const& mode, FixtureModeDefn const& modeDefn) const;
    bool ClassifyRemainingChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                   FixtureAttributes* attributes);
    void ClassifyBasicChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                               FixtureAttributes& attributes) const;
    void ClassifyRemainingByName(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                 FixtureAttributes& attributes) const;
    void ClassifyRemainingChannelsAsUser(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                         FixtureAttributes& attributes) const;
    void GenerateShutterOpenMacro(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn) const;

    // ---- wheels, strobe and auxiliary colours
    void ClassifyWheelChannels(CefChannelGroups const& groups, FixtureDmxMode const& mode,
                               FixtureModeDefn& modeDefn, FixtureAttributes& attributes) const;
    void ClassifyStrobeShutter(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                               FixtureAttributes& attributes) const;
    bool ClassifyAuxColourChannels(FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                                   FixtureAttributes& attributes) const;
    void TryClassifyAuxColour(ChannelFunctionCommandType command, FixtureDmxMode const& mode,
                              FixtureModeDefn& modeDefn, FixtureAttributes& attributes) const;
    void PatchAuxColourChannel(ChannelFunctionCommandType command, unsigned channel,
                               FixtureDmxMode const& mode, FixtureModeDefn& modeDefn,
                               FixtureAttributes& attributes) const;

    std::map<QString, std::function<void(QDomElement&)>> mHandlers;
    QString mBrand;
    QString mCategory;
    QString mName;
    QString mIdentifier;
    QString mClass;
    // Read from the Aperture; a fixture without one is refused when converted.
    std::int32_t mCellCount = 1;
    bool mThrowsLight = true;
    bool mHasAperture = false;
    std::map<std::int32_t, std::unique_ptr<FixtureWheel>> mWheels;
    std::map<std::int32_t, WheelType> mWheelTypes;
    std::vector<std::unique_ptr<FixtureDmxMode>> mDmxModes;
    std::vector<AuxColour> mAuxColours;
    std::ostream& mReport;
    FixtureDefn mFixtureDefn;
};

} // namespace lxe
