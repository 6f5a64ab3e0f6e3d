/*
 * A QXmlStreamReader base that feeds the subclass's parser() from a named regular file or from a
 * byte array, and formats errors and warnings with the source name and, once input was opened,
 * line and column. readNext drops processing instructions and, on request, comments and whitespace
 * text; skipElement and readCharacters consume an element's content, with depth capping nesting at
 * MaxDepth. Warnings collect in the warnings string one per line, while errors use the reader's
 * own error state, prefixed with the current token's kind.
 */
#include "mtd16-xml.h"

#include "regularfile.h"

#include <QtDebug>

namespace MTD16 {

XmlParser::XmlParser() = default;

XmlParser::~XmlParser()
{
    // Detaches the reader so it holds no pointer to m_file or m_buffer while they are destroyed.
    setDevice(nullptr);
}

bool XmlParser::parse(const QString &name)
{
    depth = 0;
    // Setting the device also returns the reader to its initial state, so nothing from an earlier
    // parse remains.
    setDevice(nullptr);
    m_file.close();
    m_file.setFileName(name);
    // Binary mode: the XML reader normalises line ends itself, and dropping
    // every carriage-return byte would corrupt UTF-16 and UTF-32 input.
    // Only a regular file: opening a pipe would block until a writer came.
    QString reason;
    bool refused = false;
    if (!Tools::openRegularFile(&m_file, -1, &reason, &refused)) {
        // The reason is shown only when openRegularFile refused the file; any other failure gets
        // the bare message.
        raiseError(refused ? QStringLiteral("Failed to open input file: %1").arg(reason)
                           : QStringLiteral("Failed to open input file"));
        return false;
    }
    setDevice(&m_file);
    // From here on messages carry line and column, and errors carry the token kind.
    m_hadDevice = true;
    fileName = name;
    const bool ok = parser();
    m_file.close();
    return ok;
}

bool XmlParser::parse(const QByteArray &data)
{
    depth = 0;
    setDevice(nullptr);
    m_buffer.close();
    // Held in a member so the buffer's data stays valid while parser() runs.
    m_data = data;
    m_buffer.setBuffer(&m_data);
    m_buffer.open(QIODevice::ReadOnly);
    setDevice(&m_buffer);
    m_hadDevice = true;
    fileName = QStringLiteral("data");
    const bool ok = parser();
    m_buffer.close();
    return ok;
}

QString XmlParser::formatEW(const QString &message, const QString &kind) const
{
    QString text = kind + QLatin1String(": ");
    if (!fileName.isEmpty())
        text += fileName + QLatin1String(", ");
    // Before any input was opened there is no position to report.
    if (m_hadDevice)
        text += QStringLiteral("Line %1, Column %2:\n  ").arg(lineNumber()).arg(columnNumber());
    return text + message;
}

QString XmlParser::formatError(const QString &message) const
{
    return formatEW(message, QStringLiteral("Error"));
}

QString XmlParser::formatWarning(const QString &message) const
{
    return formatEW(message, QStringLiteral("Warning"));
}

QString XmlParser::formatError() const
{
    return formatError(errorString());
}

void XmlParser::raiseWarning(const QString &message)
{
    const QString text = formatWarning(message);
    if (trace)
        qDebug("%s", qPrintable(text));
    warning(text);
}

void XmlParser::raiseUnexpectedCharactersWarning()
{
    raiseWarning(QStringLiteral("Unexpected characters encountered"));
}

void XmlParser::raiseUnexpectedElementWarning(const QString &expected)
{
    QString text = QLatin1String("Unexpected element <") + name().toString() + QLatin1String(">.");
    if (!expected.isEmpty())
        text += QLatin1String(" Expected ") + expected + QLatin1Char('.');
    raiseWarning(text);
}

void XmlParser::raiseError(const QString &message)
{
    // For example "(StartElement) File too deeply nested".
    if (m_hadDevice)
        QXmlStreamReader::raiseError(QLatin1Char('(') + tokenName(tokenType()) + QLatin1String(") ") + message);
    else
        QXmlStreamReader::raiseError(message);
}

void XmlParser::raiseUnexpectedEndError()
{
    raiseError(QStringLiteral("Unexpected end of document"));
}

void XmlParser::raiseStartElementExpectedError()
{
    raiseError(QStringLiteral("Start of element expected."));
}

QString XmlParser::tokenName(QXmlStreamReader::TokenType type)
{
    static const char *const names[] = {
        "NoToken", "Invalid", "StartDocument", "EndDocument", "StartElement", "EndElement",
        "Characters", "Comment", "DTD", "EntityReference", "ProcessingInstruction"
    };
    const int t = int(type);
    // The table follows QXmlStreamReader::TokenType from NoToken to ProcessingInstruction; any
    // other value is shown as its number.
    if (t >= 0 && t <= 10)
        return QString::fromLatin1(names[t]);
    return QString::number(t);
}

void XmlParser::warning(const QString &message)
{
    warnings += message;
    warnings += QLatin1Char('\n');
}

void XmlParser::traceToken() const
{
    qDebug("tt=%s name=\"%s\" text=\"%s\"", tokenName(tokenType()).toLocal8Bit().constData(),
           name().toString().toLocal8Bit().constData(), text().toString().toLocal8Bit().constData());
}

QXmlStreamReader::TokenType XmlParser::readNext(ReadMode mode)
{
    for (;;) {
        const TokenType t = QXmlStreamReader::readNext();
        // Processing instructions are dropped in either mode.
        if (t == ProcessingInstruction)
            continue;
        if (mode == SkipCommentsAndSpace && (t == Comment || (t == Characters && isWhitespace())))
            continue;
        if (trace)
            traceToken();
        return t;
    }
}

bool XmlParser::skipElement()
{
    // depth counts nested skipElement calls, so a deeply nested file ends in an error rather than
    // deep recursion; every later exit decrements it again.
    if (++depth > MaxDepth) {
        raiseError(QStringLiteral("File too deeply nested"));
        return false;
    }
    for (;;) {
        switch (readNext(SkipCommentsAndSpace)) {
        // End of input or a reader error stops the skip with false.
        case NoToken:
        case Invalid:
            --depth;
            return false;
        case StartElement:
            if (!skipElement())
                return false;
            break;
        case EndElement:
            --depth;
            return true;
        default:
            break;
        }
    }
}

QString XmlParser::readCharacters()
{
    const QString element = name().toString();
    // The base readNext is used, so a comment straight after the start tag is not skipped and
    // leads to the error below.
    const TokenType t = QXmlStreamReader::readNext();
    if (trace)
        traceToken();
    // An empty element gives an empty string and no error.
    if (t == EndElement)
        return QString();
    if (t == Characters) {
        const QString content = text().toString();
        // After the text, comments and whitespace may come before the end tag, as in
        // <a>x<!--c--></a>; more text there is an error.
        if (readNext(SkipCommentsAndSpace) == EndElement)
            return content;
        raiseError(QLatin1String("End of <") + element + QLatin1String("> element expected."));
        return QString();
    }
    raiseError(QLatin1String("Characters for <") + element + QLatin1String("> element expected."));
    return QString();
}

} // namespace MTD16
