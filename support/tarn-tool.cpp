#include "tarn-tool.h"
#include "sizeprint.h"

#include <QStringList>

QList<QRegExp> TarnTools::makeFilterList(const QString &filter)
{
    QList<QRegExp> list;
    if (filter.isEmpty())
        return list;
    QChar separator = QLatin1Char(';');
    if (!filter.contains(separator) && filter.contains(QLatin1Char(' ')))
        separator = QLatin1Char(' ');
    const QStringList parts = filter.split(separator, Qt::KeepEmptyParts);
    for (const QString &part : parts)
        list.append(QRegExp(part.trimmed(), Qt::CaseSensitive, QRegExp::Wildcard));
    return list;
}

bool TarnTools::matchFilterList(const QList<QRegExp> &filters, const QString &name)
{
    for (const QRegExp &pattern : filters) {
        if (pattern.exactMatch(name))
            return true;
    }
    return false;
}

QString TarnTools::sizeString(quint64 bytes)
{
    return Tools::formatSize(bytes, Tools::SizeOverflow::Bytes);
}
