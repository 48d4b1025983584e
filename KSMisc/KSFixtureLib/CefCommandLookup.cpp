/*
 * Holds a pair of maps, name to number and number to name, that Map keeps as exact inverses of
 * each other. A lookup by name yields a ChannelFunctionCommandType, falling back to kNoCommand. A
 * lookup by number yields the element name, falling back to an empty string. BuildStandard fills a
 * table with one call per CEF command element name, pairing each with the enumerator of the same
 * name.
 */
#include "KSFixtureLib/CefCommandLookup.h"

namespace lxe {

void FixtureCommandLookup::Map(char const* name, int number)
{
    // The names are plain Latin-1 literals, so fromLatin1 converts them without loss.
    QString const key = QString::fromLatin1(name);
    // Before the new pair goes in, the stale partner on each side is removed so the two maps stay
    // inverse. For example, Map("A",1) then Map("B",1) erases "A" from mLookup, leaving only B↔1
    // with Count 1.
    auto const oldName = mReverseLookup.find(number);
    if (oldName != mReverseLookup.end())
        mLookup.erase(oldName->second);
    // For example, Map("A",1) then Map("A",2) erases 1 from the reverse map, so Lookup(1) returns
    // an empty string afterwards.
    auto const oldNumber = mLookup.find(key);
    if (oldNumber != mLookup.end())
        mReverseLookup.erase(oldNumber->second);
    mLookup[key] = number;
    mReverseLookup[number] = key;
}

ChannelFunctionCommandType FixtureCommandLookup::Lookup(QString const& name) const
{
    auto const found = mLookup.find(name);
    // The stored int is cast back to the enum; only numbers put in through Map can come out here.
    return found == mLookup.end() ? kNoCommand : ChannelFunctionCommandType(found->second);
}

QString FixtureCommandLookup::Lookup(int number) const
{
    auto const found = mReverseLookup.find(number);
    // An unknown number yields a null, empty QString rather than an exception.
    return found == mReverseLookup.end() ? QString() : found->second;
}

FixtureCommandLookup FixtureCommandLookup::BuildStandard()
{
    // Filled by value and returned. Should two enumerators share a number, the later Map call
    // would displace the earlier name and Count would be smaller than the number of calls.
    FixtureCommandLookup table;
    // Element names must match the file's tags exactly, because Lookup compares case-sensitively.
    table.Map("SetLightIntensityLevel", kSetLightIntensityLevel);
    table.Map("SetLightSuperIntensityLevel", kSetLightSuperIntensityLevel);
    table.Map("SetLightMode", kSetLightMode);
    table.Map("SetWhiteLightLevel", kSetWhiteLightLevel);
    table.Map("SetRedLightLevel", kSetRedLightLevel);
    table.Map("SetGreenLightLevel", kSetGreenLightLevel);
    table.Map("SetBlueLightLevel", kSetBlueLightLevel);
    table.Map("SetAuxColor1LightLevel", kSetAuxColor1LightLevel);
    table.Map("SetAuxColor2LightLevel", kSetAuxColor2LightLevel);
    table.Map("SetAuxColor3LightLevel", kSetAuxColor3LightLevel);
    table.Map("SetAuxColor4LightLevel", kSetAuxColor4LightLevel);
    table.Map("SetAuxColor5LightLevel", kSetAuxColor5LightLevel);
    table.Map("SetLightColorTemperatureLevel", kSetLightColorTemperatureLevel);
    table.Map("SetLightRedLevel", kSetLightRedLevel);
    table.Map("SetLightGreenLevel", kSetLightGreenLevel);
    table.Map("SetLightBlueLevel", kSetLightBlueLevel);
    table.Map("SetLightHueLevel", kSetLightHueLevel);
    table.Map("SetLightSaturationLevel", kSetLightSaturationLevel);
    table.Map("SetLightValueLevel", kSetLightValueLevel);
    table.Map("SetLightTargetColorTemperatureLevel", kSetLightTargetColorTemperatureLevel);
    table.Map("SetLightTargetColorTintLevel", kSetLightTargetColorTintLevel);
    table.Map("CustomLightCommand", kCustomLightCommand);
    table.Map("SetBlinderLevel", kSetBlinderLevel);
    table.Map("SetCyanFlagLevel", kSetCyanFlagLevel);
    table.Map("SetMagentaFlagLevel", kSetMagentaFlagLevel);
    table.Map("SetYellowFlagLevel", kSetYellowFlagLevel);
    table.Map("SetCTOFlagLevel", kSetCTOFlagLevel);
    table.Map("SetCTBFlagLevel", kSetCTBFlagLevel);
    table.Map("SetColorFlagSpeed", kSetColorFlagSpeed);
    table.Map("SetColorFlagTime", kSetColorFlagTime);
    table.Map("SetColorFlagShutterMode", kSetColorFlagShutterMode);
    table.Map("SetFrostLevel", kSetFrostLevel);
    table.Map("SetFrostStrobe", kSetFrostStrobe);
    table.Map("CustomFrostCommand", kCustomFrostCommand);
    // In CefCommandClass the iris, zoom and focus classes each span from their Set…Level
    // enumerator to their Custom… enumerator.
    table.Map("SetIrisLevel", kSetIrisLevel);
    table.Map("SetIrisStrobe", kSetIrisStrobe);
    table.Map("CustomIrisCommand", kCustomIrisCommand);
    table.Map("SetZoomLevel", kSetZoomLevel);
    table.Map("SetZoomStrobe", kSetZoomStrobe);
    table.Map("CustomZoomCommand", kCustomZoomCommand);
    table.Map("SetFocusLevel", kSetFocusLevel);
    table.Map("SetFocusMode", kSetFocusMode);
    table.Map("CustomFocusCommand", kCustomFocusCommand);
    // The shutter class spans kSetShutterOpen through kSetShutterStrobe. These four names are also
    // the types GenerateShutterValuesList picks.
    table.Map("SetShutterOpen", kSetShutterOpen);
    table.Map("SetShutterClosed", kSetShutterClosed);
    table.Map("DoShutterFlash", kDoShutterFlash);
    table.Map("SetShutterStrobe", kSetShutterStrobe);
    table.Map("SetFramingShutterDepth", kSetFramingShutterDepth);
    table.Map("SetFramingShutterAngle", kSetFramingShutterAngle);
    table.Map("SetFramingShutterADepth", kSetFramingShutterADepth);
    table.Map("SetFramingShutterBDepth", kSetFramingShutterBDepth);
    table.Map("SetFramingShutterPackageAngle", kSetFramingShutterPackageAngle);
    // The wheel class starts at kSetWheelMode and ends at kSetWheelShutterMode.
    table.Map("SetWheelMode", kSetWheelMode);
    table.Map("SetWheelSpinDirection", kSetWheelSpinDirection);
    table.Map("SetWheelPosition", kSetWheelPosition);
    table.Map("SetWheelSpeed", kSetWheelSpeed);
    table.Map("SetWheelShutterMode", kSetWheelShutterMode);
    table.Map("SetWheelDepthPosition", kSetWheelDepthPosition);
    table.Map("SetWheelDepthOrientation", kSetWheelDepthOrientation);
    // The frame class, and IsFrameCommand in FixtureChannel, both span kSetWheelFrameMode through
    // kSetWheelFrameSpeed.
    table.Map("SetWheelFrameMode", kSetWheelFrameMode);
    table.Map("SetWheelFrameSpinDirection", kSetWheelFrameSpinDirection);
    table.Map("SetWheelFramePosition", kSetWheelFramePosition);
    table.Map("SetWheelFrameSpeed", kSetWheelFrameSpeed);
    table.Map("SetPanMode", kSetPanMode);
    table.Map("SetTiltMode", kSetTiltMode);
    table.Map("Pan", kPan);
    table.Map("Tilt", kTilt);
    table.Map("Pitch", kPitch);
    table.Map("SetPanDirection", kSetPanDirection);
    table.Map("SetTiltDirection", kSetTiltDirection);
    table.Map("SetPanSpeed", kSetPanSpeed);
    table.Map("SetTiltSpeed", kSetTiltSpeed);
    // kSetMotionSpeed alone forms the motion-speed class; the other motion names fall outside that
    // span.
    table.Map("SetMotionSpeed", kSetMotionSpeed);
    table.Map("SetMotionTime", kSetMotionTime);
    table.Map("SetMotionShutterMode", kSetMotionShutterMode);
    table.Map("CustomMotionCommand", kCustomMotionCommand);
    // The lamp class spans kSetLampOn through kCustomLampCommand.
    table.Map("SetLampOn", kSetLampOn);
    table.Map("SetLampOff", kSetLampOff);
    table.Map("SetLampMode", kSetLampMode);
    table.Map("CustomLampCommand", kCustomLampCommand);
    table.Map("SetLaserOn", kSetLaserOn);
    table.Map("SetLaserOff", kSetLaserOff);
    table.Map("SetLaserStrobe", kSetLaserStrobe);
    table.Map("SetFanMode", kSetFanMode);
    table.Map("CustomFanCommand", kCustomFanCommand);
    table.Map("Reserved", kReserved);
    table.Map("Custom", kCustom);
    table.Map("Preset", kPreset);
    // kMacro alone forms the macro class.
    table.Map("Macro", kMacro);
    return table;
}

} // namespace lxe
