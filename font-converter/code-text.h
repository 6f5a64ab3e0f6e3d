#ifndef CODE_TEXT_H
#define CODE_TEXT_H

#include <QChar>
#include <QString>

// How glyphkiln's tables show and read character codes.

// Codes below 256 in decimal, others as "U+" and four upper-case hex digits.
QString codeText(QChar ch);

// The Unicode name of the character, or its "U+XXXX" form when it has none.
QString codeName(QChar ch);

// A code typed by the user: C notation ("0x" hex, leading 0 octal, decimal),
// with "U+" (any case) read as "0x". -1 when the text is no number in
// 0..65535.
int parseCodeText(const QString &text);

#endif
