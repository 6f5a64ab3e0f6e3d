#include "tarn-tool.h"
#include "sizeprint.h"

#include <QStringList>

namespace {

// The set that starts at wildcard[*i] ("[" already taken), copied up to its
// "]": a leading "^" negates, a leading "]" is a member; inside, a "[" or a
// backslash stands for itself.
void appendSet(const QString &wildcard, int *i, QString *rx)
{
    int at = *i;
    const int size = wildcard.size();
    if (at < size && wildcard.at(at) == QLatin1Char('^'))
        *rx += wildcard.at(at++);
    if (at < size && wildcard.at(at) == QLatin1Char(']')) {
        *rx += QLatin1String("\\]");
        ++at;
    }
    for (; at < size && wildcard.at(at) != QLatin1Char(']'); ++at) {
        const QChar c = wildcard.at(at);
        if (c == QLatin1Char('\\') || c == QLatin1Char('['))
            *rx += QLatin1Char('\\');
        *rx += c;
    }
    *i = at;
}

// A pattern for the whole name. A set that is never closed leaves the
// expression invalid, and an invalid expression matches nothing.
QString wildcardToPattern(const QString &wildcard)
{
    QString rx;
    for (int i = 0; i < wildcard.size(); ++i) {
        const QChar c = wildcard.at(i);
        switch (c.unicode()) {
        case '*':
            rx += QLatin1String(".*");
            break;
        case '?':
            rx += QLatin1Char('.');
            break;
        case '[':
            rx += c;
            ++i;
            appendSet(wildcard, &i, &rx);
            if (i < wildcard.size())
                rx += wildcard.at(i);
            break;
        default:
            rx += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression::anchoredPattern(rx);
}

} // namespace

QList<QRegularExpression> TarnTools::makeFilterList(const QString &filter)
{
    QList<QRegularExpression> list;
    if (filter.isEmpty())
        return list;
    QChar separator = QLatin1Char(';');
    if (!filter.contains(separator) && filter.contains(QLatin1Char(' ')))
        separator = QLatin1Char(' ');
    const QStringList parts = filter.split(separator, Qt::KeepEmptyParts);
    for (const QString &part : parts)
        list.append(QRegularExpression(wildcardToPattern(part.trimmed()),
                                       QRegularExpression::DotMatchesEverythingOption));
    return list;
}

bool TarnTools::matchFilterList(const QList<QRegularExpression> &filters, const QString &name)
{
    for (const QRegularExpression &pattern : filters) {
        if (pattern.isValid() && pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

QString TarnTools::sizeString(quint64 bytes)
{
    return Tools::formatSize(bytes, Tools::SizeOverflow::Bytes);
}
