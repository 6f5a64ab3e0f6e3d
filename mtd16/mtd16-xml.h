#ifndef MTD16_XML_H
#define MTD16_XML_H

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

namespace MTD16 {

// Base of the small pull readers of the system's own XML files. A subclass
// reads the whole document in parser(); callers run parse(), then show
// formatError() on failure and the collected warnings in any case.
class XmlParser : public QXmlStreamReader
{
public:
    enum ReadMode {
        SkipCommentsAndSpace = 0,
        ReturnCommentsAndSpace = 1
    };

    // Limit of nested elements a reader steps through.
    static const int MaxDepth = 100;

    QString fileName;
    bool trace = false;
    QString warnings;
    int depth = 0;

    XmlParser();
    virtual ~XmlParser();

    bool parse(const QString &fileName);
    bool parse(const QByteArray &data);

    QString formatEW(const QString &message, const QString &kind) const;
    QString formatError(const QString &message) const;
    QString formatWarning(const QString &message) const;
    QString formatError() const;

    void raiseWarning(const QString &message);
    void raiseUnexpectedCharactersWarning();
    void raiseUnexpectedElementWarning(const QString &expected);
    void raiseError(const QString &message);
    void raiseUnexpectedEndError();
    void raiseStartElementExpectedError();

    static QString tokenName(QXmlStreamReader::TokenType type);

protected:
    virtual bool parser() = 0;
    virtual void warning(const QString &message);

    QXmlStreamReader::TokenType readNext(ReadMode mode);
    bool skipElement();
    QString readCharacters();

private:
    void traceToken() const;

    QFile m_file;
    QBuffer m_buffer;
    QByteArray m_data;
    bool m_hadDevice = false;
};

} // namespace MTD16

#endif // MTD16_XML_H
