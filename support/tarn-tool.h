#ifndef TARN_TOOL_H
#define TARN_TOOL_H

#include <QList>
#include <QRegExp>
#include <QString>

// Name filters and size text for zip extraction.
class TarnTools
{
public:
    // Wildcard patterns separated by ";" or, when there is no ";", by blanks.
    static QList<QRegExp> makeFilterList(const QString &filter);
    // True when one of the patterns matches the whole name.
    static bool matchFilterList(const QList<QRegExp> &filters, const QString &name);
    // 512B, 1.5kB, 10MB ...
    static QString sizeString(quint64 bytes);
};

#endif
