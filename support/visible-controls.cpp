/*
 * Rewrites control characters as visible text, and returns the input unchanged when every
 * character may be shown as it is. shownAsIs decides for a position rather than a character,
 * because whether a CR is allowed depends on the character after it.
 */
#include "visible-controls.h"

namespace Tools {

namespace {

bool shownAsIs(const QString &text, int i)
{
    const ushort c = text.at(i).unicode();
    if (c == '\t' || c == '\n')
        return true;
    // A lone CR would let the text overwrite the start of its own line.
    if (c == '\r')
        return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n');
    return c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F);
}

} // namespace

QString visibleControls(const QString &text)
{
    int i = 0;
    while (i < text.size() && shownAsIs(text, i))
        ++i;
    if (i == text.size())
        return text;
    QString result = text.left(i);
    result.reserve(text.size() + 8);
    for (; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (shownAsIs(text, i))
            result += text.at(i);
        else if (c < 0x20 || c == 0x7F)
            result += QLatin1Char('^') + QChar(ushort(c ^ 0x40));
        else
            result += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return result;
}

} // namespace Tools
