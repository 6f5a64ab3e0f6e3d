#ifndef MTD16_MESSAGE_PARSER_H
#define MTD16_MESSAGE_PARSER_H

#include "mtd16-message.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// Reads the text form of messages (see MessageWriter) into messages. With a
// lookup table tags, enum values and bits may be given by name; how a value
// is encoded follows the data type in the tag code.
namespace MTD16 {

class TagData;
class TagDataLut;

class MessageParser
{
    Q_DECLARE_TR_FUNCTIONS(MessageParser)

public:
    // Levels of parentheses accepted.
    enum { MaxNesting = 100 };

    explicit MessageParser(const TagDataLut *lut = nullptr);

    // Exactly one element; an empty message on error.
    Message parse(const QString &text);
    // One message per top-level element; an empty list on error.
    QList<Message> parseList(const QString &text);
    // All elements in one byte run, as inside parentheses.
    Message parseNested(const QString &text);

    // The error of the last call; empty when it succeeded.
    QString errorText() const { return m_errorText; }
    // The span of the input that the error concerns: 0-based start (-1
    // without error) and length.
    int errorStart() const { return m_errorStart; }
    int errorLength() const { return m_errorLength; }
    // 1-based line and column of the span's first and last character; 0
    // without error, -1 for an empty span.
    int errorLineStart() const;
    int errorColumnStart() const;
    int errorLineEnd() const;
    int errorColumnEnd() const;

    void init(const QString &text);

private:
    Message result() const;
    static const QString &view(QString *holder, const QChar *data, int size);
    Message parseRange(const QString &text, int begin, int end);
    bool atEnd() const { return m_pos >= m_end; }
    void skipBlanks();
    int bareEnd(int from) const;
    bool raise(const QString &text, int start, int end);
    bool parseElement();
    bool parseTag();
    bool parseNestedValue();
    bool parseBase64Value();
    bool parseQuotedValue();
    bool parseBareValue();
    bool decodeValue(const QString &value, int start);
    bool decodeBits(const QString &value, quint64 *bits);
    bool decodeBracketed(const QString &value, int count, qint64 *values) const;
    bool appendPayload(const QByteArray &payload, int start);
    bool tooLong(bool appended, int start);
    void calculateErrorCoordinates() const;
    int coordinate(const int &value) const;

    const TagDataLut *m_lut;
    int m_depth;
    Message m_message;
    QString m_text;
    int m_begin = 0;
    int m_end = 0;
    int m_pos = 0;
    int m_tag = -1;
    const TagData *m_tagData = nullptr;
    QString m_errorText;
    int m_errorStart = -1;
    int m_errorLength = 0;
    mutable bool m_coordinatesKnown = false;
    mutable int m_lineStart = -1;
    mutable int m_columnStart = -1;
    mutable int m_lineEnd = -1;
    mutable int m_columnEnd = -1;
    // Holders of values and parts of values inside the text, and the text
    // of a quoted value, kept to be used again.
    QString m_value;
    QString m_part;
    QString m_quoted;
};

} // namespace MTD16

#endif // MTD16_MESSAGE_PARSER_H
