// The named-colour table and the nearest-colour query.

#include "source/colourutil.h"
#include "source/ColourNames.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// Wraps the out-parameter call into a returned name; `found` is optional, and callers that pass
// null only check the name.
QString Nearest(ColourUtil const& util, QColor const& colour, bool* found = nullptr)
{
    bool known = false;
    QString name;
    util.nearestColour(colour, &known, name);
    if (found != nullptr)
        *found = known;
    return name;
}

QString Nearest(QColor const& colour)
{
    return Nearest(*ColourUtil::instance(), colour);
}

// Luma plus the two chroma components of one colour, as used for the squared distance in
// OracleName.
struct Yuv {
    double y, u, v;
};

// BT.601 straight from the integer components.
Yuv YuvOf(int r, int g, int b)
{
    // Normalises each 0 to 255 component to the 0 to 1 range before the BT.601 weights are
    // applied.
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    return {0.299 * R + 0.587 * G + 0.114 * B,
            -0.14713 * R - 0.28886 * G + 0.436 * B,
            0.615 * R - 0.51499 * G - 0.10001 * B};
}

// The expected name by the rule itself, over the table rows: an equal code
// wins, else the least squared YUV distance, ties to the name sorting first.
std::vector<ColourName const*> RowsByName()
{
    std::vector<ColourName const*> rows;
    for (ColourName const& row : kColourNames)
        rows.push_back(&row);
    // Orders rows by their QString names, so a strict-less scan over this vector keeps the first
    // name on equal distances.
    std::sort(rows.begin(), rows.end(), [](ColourName const* a, ColourName const* b) {
        return QString::fromLatin1(a->name.c_str()) < QString::fromLatin1(b->name.c_str());
    });
    return rows;
}

QString OracleName(QColor const& colour)
{
    // Built once on the first call and reused by every later call, since the sort does not depend
    // on the colour asked for.
    static const std::vector<ColourName const*> rows = RowsByName();
    const Yuv wanted = YuvOf(colour.red(), colour.green(), colour.blue());
    ColourName const* best = nullptr;
    double bestDistance = 0;
    for (ColourName const* row : rows) {
        // Drops the leading '#' and parses the six hex digits, e.g. "#0000C8" gives 0x0000C8,
        // which is 200.
        const unsigned rgb = std::stoul(row->code.substr(1), nullptr, 16);
        // An exact code match returns at once, but only for an opaque colour; `rgb()` is
        // 0xAARRGGBB, so the mask keeps just the RGB bits.
        if (colour.alpha() == 255 && rgb == (colour.rgb() & 0xFFFFFFu))
            return QString::fromLatin1(row->name.c_str());
        const Yuv table = YuvOf(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        const double d = (table.y - wanted.y) * (table.y - wanted.y)
            + (table.u - wanted.u) * (table.u - wanted.u) + (table.v - wanted.v) * (table.v - wanted.v);
        // A strict `<` means a later row at an equal distance never replaces an earlier one, so
        // ties go to the name that sorts first.
        if (best == nullptr || d < bestDistance) {
            best = row;
            bestDistance = d;
        }
    }
    return QString::fromLatin1(best->name.c_str());
}

} // namespace

TEST(ColourNames, TheTableHasItsRowsInOrder)
{
    // The table size is fixed here and rechecked through the map and under concurrent first use
    // below.
    ASSERT_EQ(kColourNames.size(), 1566u);
    std::set<std::string> names;
    const QRegularExpression code(QStringLiteral("^#[0-9A-F]{6}$"));
    const QRegularExpression name(QStringLiteral("^[A-Za-z '/]{3,25}$"));
    for (std::size_t i = 0; i < kColourNames.size(); ++i) {
        SCOPED_TRACE(kColourNames[i].code);
        EXPECT_TRUE(code.match(QString::fromStdString(kColourNames[i].code)).hasMatch());
        EXPECT_TRUE(name.match(QString::fromStdString(kColourNames[i].name)).hasMatch());
        if (i > 0) {
            // Codes are fixed-width uppercase hex, so string order equals numeric order, and a
            // strict less-than also rules out duplicate codes.
            EXPECT_LT(kColourNames[i - 1].code, kColourNames[i].code);
        }
        // `insert` reports false for a name already seen, which fails this check on any duplicate
        // name.
        EXPECT_TRUE(names.insert(kColourNames[i].name).second);
    }
}

TEST(ColourNames, TellingRows)
{
    struct Row {
        std::size_t index;
        const char* code;
        const char* name;
    };
    // The first five and last five rows pin both ends of the sorted table.
    const Row kRows[] = {
        {0, "#000000", "Black"},
        {1, "#000080", "Navy Blue"},
        {2, "#0000C8", "Dark Blue"},
        {3, "#0000FF", "Blue"},
        {4, "#000741", "Stratos"},
        {1561, "#FFFF66", "Laser Lemon"},
        {1562, "#FFFF99", "Pale Canary"},
        {1563, "#FFFFB4", "Portafino"},
        {1564, "#FFFFF0", "Ivory"},
        {1565, "#FFFFFF", "White"},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(kColourNames[row.index].code, row.code);
        EXPECT_EQ(kColourNames[row.index].name, row.name);
    }
    const std::pair<const char*, const char*> kNamed[] = {
        {"#00FF00", "Green"},
        {"#00FFFF", "Cyan / Aqua"},
        {"#00CCCC", "Robin's Egg Blue"},
        {"#002FA7", "International Klein Blue"},
        {"#808080", "Gray"},
        {"#9678B6", "Purple Mountain's Majesty"},
        {"#C0C0C0", "Silver"},
        {"#D2B48C", "Tan"},
        {"#FF0000", "Red"},
        {"#FF00FF", "Magenta / Fuchsia"},
        {"#FFFF00", "Yellow"},
        // Names are kept as listed, trailing blanks included.
        {"#3D0C02", "Bean  "},
        {"#7B7C94", "Waterloo "},
    };
    for (auto const& [code, name] : kNamed) {
        const auto row = std::find_if(kColourNames.begin(),
                                      kColourNames.end(),
                                      [code = code](ColourName const& r) { return r.code == code; });
        ASSERT_NE(row, kColourNames.end()) << code;
        EXPECT_EQ(row->name, name);
    }
}

TEST(ColourUtil, TheMapHoldsEveryName)
{
    EXPECT_EQ(ColourUtil::instance()->colours().size(), 1566u);
    // Two calls yield the same pointer, so the table is shared rather than rebuilt.
    EXPECT_EQ(ColourUtil::instance(), ColourUtil::instance());
}

TEST(ColourUtil, YuvOfWhiteAndBlack)
{
    double y = -1, u = -1, v = -1;
    RGBtoYUV(QColor(Qt::white), &y, &u, &v);
    EXPECT_NEAR(y, 1.0, 1e-12);
    // Matches the weights in YuvOf: for white, 0.436 − 0.14713 − 0.28886 leaves 0.00001, while the
    // v weights cancel to 0.
    EXPECT_NEAR(u, 0.00001, 1e-12);
    EXPECT_NEAR(v, 0.0, 1e-12);
    RGBtoYUV(QColor(Qt::black), &y, &u, &v);
    // All-zero components give exact zeros, so exact equality is used instead of a tolerance.
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
}

TEST(ColourUtil, NamesOfTableColours)
{
    struct Case {
        QColor colour;
        const char* name;
    };
    // Each colour is a table code, so the exact-match path is expected to name it and to set
    // `found`.
    const Case kCases[] = {
        {QColor(255, 0, 0), "Red"},
        {QColor(255, 255, 255), "White"},
        {QColor(0, 0, 0), "Black"},
        {QColor(QStringLiteral("#FF00FF")), "Magenta / Fuchsia"},
        {QColor(QStringLiteral("#00FFFF")), "Cyan / Aqua"},
        // Alpha takes no part in the distance.
        {QColor(255, 0, 0, 0), "Red"},
        // Other colour models: equal by components, or fuzzily for extended RGB.
        {QColor(255, 0, 0).toHsv(), "Red"},
        {QColor(255, 0, 0).toExtendedRgb(), "Red"},
        {QColor(0xD2, 0xB4, 0x8C).toCmyk(), "Tan"},
        {QColor(0x7B, 0x7C, 0x94), "Waterloo "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        EXPECT_EQ(Nearest(*ColourUtil::instance(), c.colour, &found), QString::fromLatin1(c.name));
        EXPECT_TRUE(found);
    }
}

TEST(ColourUtil, NearestColoursFollowTheYuvRule)
{
    // A fixed seed makes the same 300 colours come up on every run.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> component(0, 255);
    for (int i = 0; i < 300; ++i) {
        const QColor colour(component(random), component(random), component(random));
        SCOPED_TRACE(colour.name().toStdString());
        // Compares the production answer with the oracle's rule, which covers exact matches,
        // distances and name-order ties at once.
        EXPECT_EQ(Nearest(colour), OracleName(colour));
    }
}

TEST(ColourUtil, OfEqualDistancesTheFirstNameWins)
{
    ColourUtil::ColourMap colours;
    for (const char* name : {"Zed", "Abe", "Far"}) {
        ColourUtil::ColourData data;
        // "Zed" and "Abe" share #000010 and "Far" sits at #F0F0F0, giving a deliberate tie for a
        // query near #000010.
        data.colour = QColor(QString::fromLatin1(name) == "Far" ? "#F0F0F0" : "#000010");
        RGBtoYUV(data.colour, &data.y, &data.u, &data.v);
        colours[QString::fromLatin1(name)] = data;
    }
    const ColourUtil util(colours);
    // #000011 matches no code exactly and is equally far from "Zed" and "Abe", so the name sorting
    // first, "Abe", is expected.
    EXPECT_EQ(Nearest(util, QColor(QStringLiteral("#000011"))), QStringLiteral("Abe"));
    EXPECT_EQ(Nearest(util, QColor(QStringLiteral("#EEEEEE"))), QStringLiteral("Far"));
}

TEST(ColourUtil, AnEmptyTableKnowsNoName)
{
    // Braces are used because `util(ColourUtil::ColourMap())` would declare a function instead of
    // an object.
    const ColourUtil util{ColourUtil::ColourMap()};
    bool found = true;
    // With no rows there is no nearest colour; the name falls back to "Not Known" and the flag is
    // cleared.
    EXPECT_EQ(Nearest(util, QColor(Qt::red), &found), QStringLiteral("Not Known"));
    EXPECT_FALSE(found);
}

TEST(ColourUtilThread, ConcurrentFirstUseBuildsOneTable)
{
    // CTest runs each test in a process of its own: this is the first use.
    std::vector<ColourUtil*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ColourUtil::instance(); });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must have received the same instance.
    for (ColourUtil* util : seen)
        EXPECT_EQ(util, seen[0]);
    // The single instance built under concurrent first use still holds the whole table.
    EXPECT_EQ(seen[0]->colours().size(), 1566u);
}
