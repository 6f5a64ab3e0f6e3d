#ifndef VZ_TRACE_FIXTURE_H
#define VZ_TRACE_FIXTURE_H

// Top rows at chosen times, for the tests of the trace and of its view.

#include "trace-model.h"

#include <QDateTime>
#include <QString>

inline QDateTime traceBase()
{
    return QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 400));
}

// ms after traceBase().
inline QDateTime at(qint64 ms)
{
    return traceBase().addMSecs(ms);
}

// Top rows from a list like "0 1000 sep": times in ms after traceBase(),
// "sep" a separator; each row's label is the number of top rows before it,
// its text "t".
inline void fill(TraceModel &model, const QString &rows)
{
    for (const QString &row : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (row == QLatin1String("sep"))
            model.appendSeparator();
        else
            model.append(QString::number(model.rowCount()), QStringLiteral("t"), StyleColor::None, at(row.toLongLong()));
    }
}

#endif
