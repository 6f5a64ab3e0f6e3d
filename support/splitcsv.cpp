#include "splitcsv.h"

namespace Tools {

QStringList splitCSV(const QString &line)
{
    QStringList fields;
    int end = line.size();
    while (end > 0 && (line.at(end - 1) == QLatin1Char('\r') || line.at(end - 1) == QLatin1Char('\n')))
        --end;
    const QChar quote = QLatin1Char('"');
    const QChar comma = QLatin1Char(',');
    int i = 0;
    while (i < end) {
        if (line.at(i) != quote) {
            const int next = line.indexOf(comma, i);
            const int stop = (next < 0 || next > end) ? end : next;
            fields.append(line.mid(i, stop - i));
            i = stop;
        } else if (i + 1 == end) {
            // An opening quote as the last character is a field of its own.
            fields.append(QString(quote));
            i = end;
        } else {
            ++i;
            QString field;
            while (i < end) {
                const QChar c = line.at(i);
                if (c != quote) {
                    field += c;
                    ++i;
                } else if (i + 1 == end) {
                    ++i;                     // closing quote at the end of the line
                    break;
                } else if (line.at(i + 1) == quote) {
                    field += quote;          // doubled quote
                    i += 2;
                } else if (line.at(i + 1) == comma) {
                    ++i;                     // closing quote; the comma follows
                    break;
                } else {
                    field += c;              // stray quote, taken literally
                    ++i;
                }
            }
            fields.append(field);
        }
        // Here i is at a comma or at the end; a comma as the last character
        // adds no empty field.
        if (i < end)
            ++i;
        if (i == end)
            break;
    }
    return fields;
}

} // namespace Tools
