#ifndef VZ_XML_FILE_PARSER_H
#define VZ_XML_FILE_PARSER_H

#include "tristate.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

// Base of the pull-style XML file readers. A subclass writes its own
// recursive-descent reader on these operations and, on failure, shows
// errorString(), which names the file, the line and the column.
class XmlFileParser : public QXmlStreamReader
{
    Q_DECLARE_TR_FUNCTIONS(XmlFileParser)

public:
    XmlFileParser();
    ~XmlFileParser();

    XmlFileParser(const XmlFileParser &) = delete;
    XmlFileParser &operator=(const XmlFileParser &) = delete;

    // No file of a kind read here comes near this size: a larger one is
    // refused before a byte of it is parsed.
    static constexpr qint64 MaxFileSize = 16 << 20;

    // Opens the file read-only as the reader's device. Only a regular file
    // of at most MaxFileSize bytes is opened: a pipe would block the reader.
    bool openFile(const QString &fileName);
    // Why the last openFile failed, in the system's words; empty after success.
    QString openFailureReason() const { return openFailure; }
    void closeFile();
    QString fileName() const { return name_; }

    // Writes every token read to the debug output.
    void setTrace(bool on) { trace = on; }
    bool isTracing() const { return trace; }

    // The next token that is not a comment, a processing instruction or
    // whitespace-only text.
    TokenType readNext();
    // The text of the element whose start tag is current; afterwards the
    // reader stands on its end tag.
    QString readCharacters();

    // The current token is the start of element `name` (nothing is read).
    bool expectStartElement(const char *name);
    // Reads one token, which must end element `name`.
    bool expectNextEndElement(const char *name);

    Tristate tristateAttribute(const char *name);
    int intAttribute(const char *name, int defaultValue);
    bool boolAttribute(const char *name, bool defaultValue);

    // Skips the current element with all its content, at most 20 levels deep.
    bool skipElement();
    // Writes "[Debug] <name> element ignored" and skips the current element:
    // what every reader does with an element it does not know.
    bool ignoreElement();

    // Always false; puts the reader into the error state with the message
    // prefixed by the current context, e.g. "(<Target>) ".
    bool raiseError(const QString &message);
    // "Error reading <file>, Line <n>, Column <n>:\n  <message>"
    QString errorString() const;

private:
    void traceToken() const;

    QString name_;
    QString openFailure;
    bool trace = false;
    int depth = 0;
    QFile file;
};

#endif
