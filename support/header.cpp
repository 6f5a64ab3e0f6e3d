/*
 * Saves a header's section sizes as a big-endian blob, a 32-bit count followed by one 32-bit size
 * per section, and applies such a blob again only when its count equals the header's current
 * section count.
 */
#include "header.h"

#include <QDataStream>
#include <QHeaderView>
#include <QVector>

namespace Tools {

QByteArray saveHeaderSizes(QHeaderView *header)
{
    QByteArray blob;
    // A null header is treated like one without sections and gives an empty blob.
    const int count = header ? header->count() : 0;
    if (count == 0)
        return blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << qint32(count);
    for (int i = 0; i < count; ++i)
        out << qint32(header->sectionSize(i));
    return blob;
}

bool restoreHeaderSizes(QHeaderView *header, const QByteArray &blob)
{
    if (!header || header->count() == 0 || blob.isEmpty())
        return false;
    QDataStream in(blob);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 count = 0;
    in >> count;
    // A blob saved with 5 sections is refused whole on a header that now has 6, so no column is
    // resized.
    if (in.status() != QDataStream::Ok || count != header->count())
        return false;
    // Read everything first, so that a short blob changes nothing.
    QVector<qint32> sizes(count);
    for (qint32 &size : sizes)
        in >> size;
    if (in.status() != QDataStream::Ok)
        return false;
    for (int i = 0; i < count; ++i)
        header->resizeSection(i, sizes.at(i));
    return true;
}

} // namespace Tools
