#ifndef VZ_KEYGEN_LINE_SPLITTER_H
#define VZ_KEYGEN_LINE_SPLITTER_H

#include <QString>
#include <QStringList>

// Cuts a program's output into lines as it arrives in pieces. Each byte is
// one ISO 8859-1 character. A line feed ends a line (an empty one too); one
// or more carriage returns end the line as well, once the next character
// other than a line feed arrives, so CR LF, LF and a lone CR each end one.
class KeygenLineSplitter
{
public:
    // The lines completed by `data`; the rest waits for the next piece.
    QStringList feed(const char *data, qint64 size);
    // The unfinished line (cleared), for the end of the output.
    QString takePending();

private:
    QString pending;
    bool lineBreak = false;
};

#endif
