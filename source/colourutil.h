#pragma once

// ColourUtil: the named colours indexed by name, answering which name suits a
// colour best (nearest in Y, U and V). One process-wide instance, built on
// first use from kColourNames and read-only afterwards.

#include <QColor>
#include <QString>

#include <map>
#include <vector>

// The colour's BT.601 Y, U and V components, from its red, green and blue in 0..1.
void RGBtoYUV(QColor const& colour, double* y, double* u, double* v);

class ColourUtil {
public:
    struct ColourData {
        QColor colour;
        double y = 0;
        double u = 0;
        double v = 0;
    };
    using ColourMap = std::map<QString, ColourData>;

    // Built on the first call, also when two threads make it at once.
    static ColourUtil* instance();

    // The name of an equal colour (alpha included) when the table has one, else
    // of the nearest by squared YUV distance; of equal distances the name that
    // sorts first. An empty table gives "Not Known" and found false.
    void nearestColour(QColor const& colour, bool* found, QString& name) const;

    ColourMap const& colours() const { return mColours; }

    // A table of one's own; instance() holds the named colours.
    explicit ColourUtil(ColourMap colours);

private:
    // The map's entries in key order, flat: every query walks all of them.
    struct IndexEntry {
        double y;
        double u;
        double v;
        ColourMap::const_iterator entry;
    };

    ColourUtil();
    void BuildIndex();

    ColourMap mColours;
    std::vector<IndexEntry> mIndex;
    bool mPlainRgbOnly = true;
};
