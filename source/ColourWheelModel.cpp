/*
 * Presents a wheel's value ranges as a five-column table and writes edits back into the ranges it
 * shows. data reads each range's description, colour and DMX bounds. setData writes a new name
 * straight into the range and sends colours through SetColour, which also renames the slot. Start
 * and end edits go to the base model's SetBound. Each accepted edit reports the cells it changed
 * through AnnounceChanged.
 */
#include "source/ColourWheelModel.h"

#include "source/FeQtText.h"
#include "source/ModelHeaders.h"
#include "source/colourutil.h"

#include <QColor>

namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The stored 32-bit value is read as AARRGGBB, so the range's alpha carries into the swatch.
QColor ColourOf(lxe::AttrValueRange const& range)
{
    return QColor::fromRgba(range.GetColour().Value());
}

// A colour code or name, as QColor reads them.
bool CodeToColour(QVariant const& value, QColor* colour)
{
    // A text QColor cannot read, such as an empty string, is refused before the colour is touched,
    // so the range keeps its old colour.
    const QString code = value.toString();
    if (!QColor::isValidColor(code))
        return false;
    colour->setNamedColor(code);
    return true;
}

// A swatch value: a QColor, or a 32-bit ARGB number.
bool SwatchToColour(QVariant const& value, QColor* colour)
{
    // An invalid QColor is refused; any other value must convert to an unsigned number, for
    // example 0xFFFF0000 for opaque red.
    if (value.userType() == QMetaType::QColor) {
        *colour = value.value<QColor>();
        return colour->isValid();
    }
    bool ok = false;
    const uint argb = value.toUInt(&ok);
    if (ok)
        *colour = QColor::fromRgba(argb);
    return ok;
}

} // namespace

ColourWheelModel::ColourWheelModel(Fe::AttributeValuesList& wheel, QObject* parent)
    : ValueRangeModel(
        wheel, {kRangeStart, kRangeEnd, true, {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole}}, parent)
{
}

int ColourWheelModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ColourWheelModel::data(QModelIndex const& index, int role) const
{
    // Only rows of the list and the three roles the model was built with give data; everything
    // else gets an empty QVariant.
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::EditRole))
        return QVariant();
    lxe::AttrValueRange const& range = RangeAt(index);
    switch (index.column()) {
    case kName: return Fe::ToQString(range.GetDescription());
    case kColourCode: return ColourOf(range).name();
    case kSwatch: return ColourOf(range);
    case kRangeStart: return int(range.GetDmxLo());
    case kRangeEnd: return int(range.GetDmxHi());
    default: return QVariant();
    }
}

QVariant ColourWheelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static char const* const kHeaders[] = {"Name", "Color Code", "", "Range Start", "Range End"};
    return HorizontalHeader(kHeaders, section, orientation, role);
}

Qt::ItemFlags ColourWheelModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The swatch cell is shown but cannot be selected or edited through the view's item flags.
    if (index.column() == kSwatch)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool ColourWheelModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    // An edit equal to what data already gives is refused, so no change is announced for it.
    if (role != Qt::EditRole || !IsRow(index) || data(index, role) == value)
        return false;
    switch (index.column()) {
    case kName:
        RangeAt(index).SetDescription(Fe::ToCafString(value.toString()));
        AnnounceChanged(index.row(), kName, index.row(), kName);
        return true;
    case kColourCode:
    case kSwatch: return SetColour(index, value);
    default: return SetBound(index, value);
    }
}

bool ColourWheelModel::SetColour(QModelIndex const& index, QVariant const& value)
{
    QColor colour;
    // The code column reads text and the swatch column reads a colour or a number; whatever fails
    // to convert leaves the range as it was.
    if (!(index.column() == kColourCode ? CodeToColour(value, &colour) : SwatchToColour(value, &colour)))
        return false;
    lxe::AttrValueRange& range = RangeAt(index);
    range.SetColour(utl::Colour(colour.rgba()));
    bool found = false;
    QString name;
    // The description is replaced by whatever name nearestColour puts in `name`, so picking a
    // colour discards a name typed earlier.
    ColourUtil::instance()->nearestColour(colour, &found, name);
    range.SetDescription(CAF::String(name.toUtf8().toStdString()));
    // The name, the code and the swatch all change.
    AnnounceChanged(index.row(), kName, index.row(), kSwatch);
    return true;
}

lxe::AttrValueRange ColourWheelModel::NewRange(std::uint16_t low, std::uint16_t high) const
{
    // 0xFFFFFFFF is alpha 255 with full red, green and blue.
    utl::Colour white(kOpaqueWhite);
    return lxe::AttrValueRange(low, high, CAF::String("White"), white);
}
