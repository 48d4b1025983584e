/*
 * Converts colours to BT.601 YUV and backs ColourUtil: the constructors fill the name map, then
 * BuildIndex flattens it into mIndex, whose iterators point into that map. nearestColour walks
 * mIndex once, stopping at an entry whose colour equals the query, and otherwise keeping the
 * smallest squared YUV distance.
 */
#include "source/colourutil.h"

#include "source/ColourNames.h"

#include <utility>

void RGBtoYUV(QColor const& colour, double* y, double* u, double* v)
{
    *y = 0;
    *u = 0;
    *v = 0;
    const double r = colour.redF();
    const double g = colour.greenF();
    const double b = colour.blueF();
    *y = 0.299 * r + 0.587 * g + 0.114 * b;
    *u = -0.14713 * r - 0.28886 * g + 0.436 * b;
    *v = 0.615 * r - 0.51499 * g - 0.10001 * b;
}

namespace {

ColourUtil::ColourData MakeColourData(QColor const& colour)
{
    ColourUtil::ColourData data;
    data.colour = colour;
    RGBtoYUV(colour, &data.y, &data.u, &data.v);
    return data;
}

ColourUtil::ColourMap NamedColours()
{
    ColourUtil::ColourMap colours;
    for (ColourName const& row : kColourNames) {
        QColor colour;
        colour.setNamedColor(QString::fromLatin1(row.code.c_str()));
        colours[QString::fromLatin1(row.name.c_str())] = MakeColourData(colour);
    }
    return colours;
}

} // namespace

ColourUtil::ColourUtil() : mColours(NamedColours())
{
    BuildIndex();
}

ColourUtil::ColourUtil(ColourMap colours) : mColours(std::move(colours))
{
    BuildIndex();
}

ColourUtil* ColourUtil::instance()
{
    // A function-local static, so C++ builds it once, on the first call, even when threads race.
    static ColourUtil util;
    return &util;
}

void ColourUtil::BuildIndex()
{
    mIndex.reserve(mColours.size());
    for (auto it = mColours.begin(); it != mColours.end(); ++it) {
        ColourData const& data = it->second;
        mIndex.push_back({data.y, data.u, data.v, it});
        // Stays true only while every entry is plain RGB; one HSV-spec entry makes nearestColour
        // compare colours at every distance.
        mPlainRgbOnly = mPlainRgbOnly && data.colour.spec() == QColor::Rgb;
    }
}

void ColourUtil::nearestColour(QColor const& colour, bool* found, QString& name) const
{
    if (mIndex.empty()) {
        name = QStringLiteral("Not Known");
        *found = false;
        return;
    }
    ColourData const wanted = MakeColourData(colour);
    // Colours equal in a plain model have equal components, hence distance 0;
    // extended RGB compares fuzzily, so then every entry is compared.
    const bool equalOnlyAtZero = mPlainRgbOnly && colour.spec() != QColor::ExtendedRgb;
    IndexEntry const* best = nullptr;
    double bestDistance = 0;
    for (IndexEntry const& entry : mIndex) {
        const double dy = entry.y - wanted.y;
        const double du = entry.u - wanted.u;
        const double dv = entry.v - wanted.v;
        const double distance = dy * dy + du * du + dv * dv;
        // In a plain model the QColor comparison only runs at distance 0, where an equal colour
        // must lie.
        if ((distance == 0 || !equalOnlyAtZero) && entry.entry->second.colour == colour) {
            best = &entry;
            break;
        }
        // Strict less-than keeps the earlier entry on ties: at distances 0.02 and 0.02, the first
        // name in key order wins.
        if (best == nullptr || distance < bestDistance) {
            best = &entry;
            bestDistance = distance;
        }
    }
    // best is set on the first pass, since the empty index returned above.
    name = best->entry->first;
    *found = true;
}
