#ifndef VZ_HEADER_H
#define VZ_HEADER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QHeaderView;

namespace Tools {

// The section sizes of a header in logical order, as a small blob for the
// settings; empty for a header without sections.
QByteArray saveHeaderSizes(QHeaderView *header);
// Applies saved sizes when the blob holds as many sections as the header has.
bool restoreHeaderSizes(QHeaderView *header, const QByteArray &blob);

// An item model's header text: the column's name from `names` (nothing past
// the list), the rows numbered from 1, nothing for roles other than display.
// Inline, so that models of libraries without widgets can use it.
inline QVariant headerText(int section, Qt::Orientation orientation, int role, const QStringList &names)
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return section >= 0 && section < names.size() ? QVariant(names.at(section)) : QVariant();
}

} // namespace Tools

#endif
