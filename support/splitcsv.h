#ifndef VZ_SPLITCSV_H
#define VZ_SPLITCSV_H

#include <QString>
#include <QStringList>

namespace Tools {

// The fields of one comma-separated line. Line ends at the end are ignored;
// a field may be quoted with '"' (two quotes inside stand for one); fields
// are not trimmed; a trailing comma adds no empty field; an empty line gives
// an empty list.
QStringList splitCSV(const QString &line);

} // namespace Tools

#endif
