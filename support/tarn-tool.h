#ifndef TARN_TOOL_H
#define TARN_TOOL_H

#include <QList>
#include <QRegularExpression>
#include <QString>

// Name filters and size text for zip extraction.
class TarnTools
{
public:
    // Wildcard patterns separated by ";" or, when there is no ";", by blanks:
    // "*" matches any run of characters, "/" included, "?" any one, "[...]"
    // one of a set; anything else matches itself.
    static QList<QRegularExpression> makeFilterList(const QString &filter);
    // True when one of the patterns matches the whole name.
    static bool matchFilterList(const QList<QRegularExpression> &filters, const QString &name);
    // 512B, 1.5kB, 10MB ...
    static QString sizeString(quint64 bytes);
};

#endif
