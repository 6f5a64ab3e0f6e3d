/*
 * Formats character codes for the tables, decimal below 256 and "U+" with four upper-case hex
 * digits above (0x20AC gives "U+20AC"), names them from the Unicode table, and reads typed codes
 * through CharacterMap's parser after turning "U+" into "0x".
 */
#include "code-text.h"

#include "charmap.h"
#include "unicode-lut.h"

static QString hexCode(QChar ch)
{
    return QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString codeText(QChar ch)
{
    if (ch.unicode() < 256)
        return QString::number(ch.unicode());
    return hexCode(ch);
}

QString codeName(QChar ch)
{
    if (const char *name = unicode_name(ch.unicode()))
        return QString::fromLatin1(name);
    return hexCode(ch);
}

int parseCodeText(const QString &text)
{
    QString number = text.trimmed();
    if (number.startsWith(QLatin1String("U+"), Qt::CaseInsensitive))
        number.replace(0, 2, QStringLiteral("0x"));
    // A text that is not pure Latin-1 turns into '?', which is no digit.
    return CharacterMap::parseNumber(number.toLatin1());
}
