/*
 * Wraps a stream reader around one opened file, with helpers for strict recursive-descent reading:
 * a readNext that drops comments, processing instructions and blank text, expectations that raise
 * errors, typed attribute readers, and skipping of elements down to a depth limit. Every error
 * goes through raiseError, which puts the current token in front of the message, so errorString
 * reports the file, the position and the context together. openFile must succeed before any
 * reading; closeFile resets the depth.
 */
#include "xml_file_parser.h"
#include "regularfile.h"
#include "token.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

XmlFileParser::XmlFileParser() = default;

XmlFileParser::~XmlFileParser()
{
    // The device is detached so that the base reader no longer points at the file member while
    // that member is destroyed.
    setDevice(nullptr);
}

bool XmlFileParser::openFile(const QString &fileName)
{
    depth = 0;
    openFailure.clear();
    // Setting a device resets the reader to its initial state, which also clears an error left
    // over from the previous file.
    setDevice(nullptr);
    if (file.isOpen())
        file.close();
    file.setFileName(fileName);
    bool refused = false;
    // The reason given by the opener goes into the message only when the file was refused;
    // otherwise the message names just the file.
    if (!Tools::openRegularFile(&file, MaxFileSize, &openFailure, &refused)) {
        const QString name = QDir::toNativeSeparators(fileName);
        return raiseError(refused ? tr("Failed to open input file %1: %2.").arg(name, openFailure)
                                  : tr("Failed to open input file %1.").arg(name));
    }
    setDevice(&file);
    name_ = fileName;
    return true;
}

void XmlFileParser::closeFile()
{
    file.close();
    depth = 0;
}

void XmlFileParser::traceToken() const
{
    if (!trace)
        return;
    qDebug("tt=%s name=\"%s\" text=\"%s\"", qPrintable(tokenString()),
           name().toLocal8Bit().constData(), text().toLocal8Bit().constData());
}

QXmlStreamReader::TokenType XmlFileParser::readNext()
{
    for (;;) {
        const TokenType type = QXmlStreamReader::readNext();
        traceToken();
        // Whitespace-only text between tags is dropped, so a caller goes straight from one tag to
        // the next element or end tag.
        if (type == Comment || type == ProcessingInstruction || (type == Characters && isWhitespace()))
            continue;
        return type;
    }
}

QString XmlFileParser::readCharacters()
{
    const QString element = name().toString();
    // The base readNext is called here so that whitespace-only content comes back as the element's
    // text instead of being skipped.
    const TokenType type = QXmlStreamReader::readNext();
    traceToken();
    // An empty element such as <Name/> or <Name></Name> gives an empty string with no error; after
    // a reader error the result is empty too.
    if (type == EndElement || hasError())
        return QString();
    if (type == Characters) {
        const QString content = text().toString();
        // The filtered readNext after the text passes over a trailing comment before the end tag.
        if (readNext() == EndElement)
            return content;
        if (!hasError())
            raiseError(tr("End of %1 element expected.").arg(element));
        return QString();
    }
    raiseError(tr("Characters for %1 element expected.").arg(element));
    return QString();
}

bool XmlFileParser::expectStartElement(const char *element)
{
    if (tokenType() == StartElement && name() == QLatin1String(element))
        return true;
    return raiseError(tr("<%1> expected.").arg(QLatin1String(element)));
}

bool XmlFileParser::expectNextEndElement(const char *element)
{
    if (hasError())
        return false;
    if (readNext() == EndElement && name() == QLatin1String(element))
        return true;
    // A syntax error keeps the stream reader's own, more precise message.
    if (hasError())
        return false;
    return raiseError(tr("End of <%1> expected.").arg(QLatin1String(element)));
}

// Absent or empty: -1; the six boolean words: 1 or 0; anything else: -2.
static int boolWord(const QString &value)
{
    if (value.isEmpty())
        return -1;
    // Case is ignored, so "YES", "True" and "0" are accepted, while "on" or "2" give -2.
    const QString v = value.toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1"))
        return 1;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0"))
        return 0;
    return -2;
}

Tristate XmlFileParser::tristateAttribute(const char *attribute)
{
    const QString value = attributes().value(QLatin1String(attribute)).toString();
    const int word = boolWord(value);
    // An unknown word raises an error and reports not set; an absent or empty attribute also gives
    // -1, but without an error.
    if (word == -2) {
        raiseError(tr("Expected \"%1\" to be a boolean attribute, but got \"%2\"")
                       .arg(QLatin1String(attribute), value.toLower()));
        return -1;
    }
    return word;
}

bool XmlFileParser::boolAttribute(const char *attribute, bool defaultValue)
{
    const QString value = attributes().value(QLatin1String(attribute)).toString();
    const int word = boolWord(value);
    if (word == -1)
        return defaultValue;
    if (word == -2) {
        raiseError(tr("Expected \"%1\" to be a bool, but got \"%2\"")
                       .arg(QLatin1String(attribute), value.toLower()));
        return defaultValue;
    }
    return word == 1;
}

int XmlFileParser::intAttribute(const char *attribute, int defaultValue)
{
    const QString value = attributes().value(QLatin1String(attribute)).toString();
    if (value.isEmpty())
        return defaultValue;
    bool ok = false;
    // Base 10 rejects trailing text and values out of int range: "12px" or "99999999999" raise an
    // error and return the default.
    const int number = value.toInt(&ok, 10);
    if (!ok) {
        raiseError(tr("Expected \"%1\" to be a number, but got \"%2\"").arg(QLatin1String(attribute), value));
        return defaultValue;
    }
    return number;
}

bool XmlFileParser::skipElement()
{
    // The depth comes back to where it was on every way out, so that a
    // failed document leaves nothing behind for the next one.
    if (++depth > 20) {
        --depth;
        return raiseError(tr("File too deeply nested"));
    }
    for (;;) {
        switch (readNext()) {
        case StartElement:
            // A failure deeper down unwinds every level, and each level undoes its own increment
            // on the way out.
            if (!skipElement()) {
                --depth;
                return false;
            }
            break;
        case EndElement:
            --depth;
            return true;
        // These tokens mean the input ended or the reader already holds an error, so the loop
        // stops without adding a message of its own.
        case NoToken:
        case Invalid:
            --depth;
            return false;
        default:
            break;
        }
    }
}

bool XmlFileParser::ignoreElement()
{
    qDebug("[Debug] <%s> element ignored", name().toLocal8Bit().constData());
    return skipElement();
}

bool XmlFileParser::raiseError(const QString &message)
{
    QString context;
    switch (tokenType()) {
    case StartElement:
        // The context reads, for example, "(<Target>) " at a start tag, "(</Target>) " at an end
        // tag, or "(Characters) " for any other token.
        context = QLatin1Char('<') + name() + QLatin1Char('>');
        break;
    case EndElement:
        context = QLatin1String("</") + name() + QLatin1Char('>');
        break;
    default:
        context = Tools::tokenName(tokenType());
        break;
    }
    QXmlStreamReader::raiseError(QLatin1Char('(') + context + QLatin1String(") ") + message);
    return false;
}

QString XmlFileParser::errorString() const
{
    // The line and column are the reader's position when this is called, which is where reading
    // stopped.
    return QStringLiteral("Error reading %1, Line %2, Column %3:\n  %4")
        .arg(name_, QString::number(lineNumber()), QString::number(columnNumber()),
             QXmlStreamReader::errorString());
}
