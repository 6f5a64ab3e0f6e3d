/*
 * Maps a stream reader token type to its enumerator name through a fixed table of eleven names,
 * and gives the decimal number for a value outside that table.
 */
#include "token.h"

namespace Tools {

QString tokenName(QXmlStreamReader::TokenType type)
{
    static const char *const names[] = {
        "NoToken", "Invalid", "StartDocument", "EndDocument", "StartElement", "EndElement",
        "Characters", "Comment", "DTD", "EntityReference", "ProcessingInstruction"
    };
    const int value = int(type);
    if (value >= 0 && value < int(sizeof names / sizeof names[0]))
        return QLatin1String(names[value]);
    return QString::number(value);
}

} // namespace Tools
