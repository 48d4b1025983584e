#pragma once

// The editor tables answer header requests for the horizontal header's text
// only.

#include <QString>
#include <QVariant>

#include <cstddef>

template <std::size_t N>
QVariant HorizontalHeader(char const* const (&texts)[N], int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || std::size_t(section) >= N)
        return QVariant();
    return QString::fromLatin1(texts[section]);
}
