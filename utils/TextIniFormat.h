#pragma once

// The format of the program's settings files (Velmora.conf, VelmoraAccount.ini):
// the INI syntax Qt writes, with every value read as text. Qt's own INI reader
// decodes a "@Variant(...)" value through QDataStream as soon as any key of its
// section is read, and a damaged or hostile one throws or crashes inside Qt;
// here such a value is kept as an unreadable value, which readers take as
// absent, and it is written back as it stood.

#include <QSettings>

class QIODevice;
class QVariant;

class TextIniFormat {
public:
    // Registered with QSettings on the first call; any thread.
    static QSettings::Format Format();
    // A value that is none of text, a list of texts, bytes or nothing: its
    // "@Variant", "@DateTime", "@Rect", "@Size" or "@Point" form is not decoded.
    static bool IsUnreadable(const QVariant& value);

    // The whole file as a settings map, and back; the callbacks of the format.
    static bool Read(QIODevice& device, QSettings::SettingsMap& map);
    static bool Write(QIODevice& device, const QSettings::SettingsMap& map);
};
