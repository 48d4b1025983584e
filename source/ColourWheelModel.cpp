#include "source/ColourWheelModel.h"

#include "source/FeQtText.h"
#include "source/ValueRangeRules.h"
#include "source/colourutil.h"

#include <QColor>

namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

QColor ColourOf(lxe::AttrValueRange const& range)
{
    return QColor::fromRgba(range.GetColour().Value());
}

// A swatch value: a QColor, or a 32-bit ARGB number.
bool ToColour(QVariant const& value, QColor* colour)
{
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
    : QAbstractTableModel(parent), mAttrValuesList(wheel)
{
}

int ColourWheelModel::rowCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : int(mAttrValuesList.mRanges.size());
}

int ColourWheelModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

bool ColourWheelModel::IsRow(QModelIndex const& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

QVariant ColourWheelModel::data(QModelIndex const& index, int role) const
{
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::EditRole))
        return QVariant();
    lxe::AttrValueRange const& range = mAttrValuesList.mRanges[std::size_t(index.row())];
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
    static const char* const kHeaders[kColumnCount] = {"Name", "Color Code", "", "Range Start", "Range End"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QVariant();
    return QString::fromLatin1(kHeaders[section]);
}

Qt::ItemFlags ColourWheelModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == kSwatch)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool ColourWheelModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (role != Qt::EditRole || !IsRow(index) || data(index, role) == value)
        return false;
    switch (index.column()) {
    case kName:
        mAttrValuesList.mRanges[std::size_t(index.row())].SetDescription(Fe::ToCafString(value.toString()));
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole});
        return true;
    case kColourCode:
    case kSwatch: return SetColour(index.row(), value, index.column());
    case kRangeStart:
    case kRangeEnd: return SetBound(index, value);
    default: return false;
    }
}

bool ColourWheelModel::SetColour(int row, QVariant const& value, int column)
{
    QColor colour;
    if (column == kColourCode) {
        const QString code = value.toString();
        if (!QColor::isValidColor(code))
            return false;
        colour.setNamedColor(code);
    } else if (!ToColour(value, &colour)) {
        return false;
    }
    SetColourAndName(mAttrValuesList.mRanges[std::size_t(row)], colour);
    // The name and the colour's other columns change with it.
    emit dataChanged(
        index(row, kName), index(row, kSwatch), {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole});
    return true;
}

void ColourWheelModel::SetColourAndName(lxe::AttrValueRange& range, QColor const& colour)
{
    range.SetColour(utl::Colour(colour.rgba()));
    bool found = false;
    QString name;
    ColourUtil::instance()->nearestColour(colour, &found, name);
    range.SetDescription(CAF::String(name.toUtf8().toStdString()));
}

bool ColourWheelModel::SetBound(QModelIndex const& index, QVariant const& value)
{
    bool ok = false;
    const int bound = value.toInt(&ok);
    if (!ok)
        return false;
    const int row = index.row();
    const ValueRangeRules::Change change = index.column() == kRangeStart
        ? ValueRangeRules::SetRangeStart(mAttrValuesList, row, bound, mAutoOffset)
        : ValueRangeRules::SetRangeEnd(mAttrValuesList, row, bound, mAutoOffset);
    if (!change.accepted)
        return false;
    const int lastRow = change.laterRowsMoved ? rowCount() - 1 : row;
    const int firstColumn = change.laterRowsMoved ? int(kRangeStart) : index.column();
    const int lastColumn = change.laterRowsMoved ? int(kRangeEnd) : index.column();
    emit dataChanged(this->index(row, firstColumn),
                     this->index(lastRow, lastColumn),
                     {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole});
    return true;
}

bool ColourWheelModel::insertRow(int, QModelIndex const& parent)
{
    int low = 0;
    int high = 0;
    if (parent.isValid() || !ValueRangeRules::NextRange(mAttrValuesList, &low, &high))
        return false;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    utl::Colour white(kOpaqueWhite);
    mAttrValuesList.mRanges.push_back(
        lxe::AttrValueRange(std::uint16_t(low), std::uint16_t(high), CAF::String("White"), white));
    endInsertRows();
    return true;
}

bool ColourWheelModel::removeRow(int row, QModelIndex const& parent)
{
    if (parent.isValid() || row < 0 || row >= rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    const bool moved = ValueRangeRules::RemoveRange(mAttrValuesList, row, mAutoOffset, true);
    endRemoveRows();
    if (moved)
        emit dataChanged(index(0, kRangeStart),
                         index(rowCount() - 1, kRangeEnd),
                         {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole});
    return true;
}
