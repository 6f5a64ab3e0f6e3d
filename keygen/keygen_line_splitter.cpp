/*
 * Turns output pieces into lines. feed keeps the unfinished line and a pending carriage return
 * between calls; takePending returns the rest at the end.
 */
#include "keygen_line_splitter.h"

QStringList KeygenLineSplitter::feed(const char *data, qint64 size)
{
    QStringList lines;
    for (qint64 i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r') {
            lineBreak = true;
        } else if (c == '\n') {
            lines.append(pending);
            pending.clear();
            lineBreak = false;
        } else {
            // A carriage return ends its line only now, so CR LF split across pieces ends one
            // line.
            if (lineBreak) {
                lines.append(pending);
                pending.clear();
                lineBreak = false;
            }
            pending += QChar(static_cast<uchar>(c));
        }
    }
    return lines;
}

QString KeygenLineSplitter::takePending()
{
    QString line = pending;
    pending.clear();
    lineBreak = false;
    return line;
}
