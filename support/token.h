#ifndef VZ_TOKEN_H
#define VZ_TOKEN_H

#include <QString>
#include <QXmlStreamReader>

namespace Tools {

// "NoToken", "Invalid", "StartDocument", ... "ProcessingInstruction" for the
// token types 0 to 10; any other value as a decimal number.
QString tokenName(QXmlStreamReader::TokenType type);

} // namespace Tools

#endif
