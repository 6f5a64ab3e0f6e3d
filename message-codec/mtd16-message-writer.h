#ifndef MTD16_MESSAGE_WRITER_H
#define MTD16_MESSAGE_WRITER_H

#include "mtd16-message.h"

#include <QString>

// Writes messages in their text form: tag=value items separated by blanks,
// nested elements in parentheses. With a lookup table tags, enum values and
// bits are shown by name. MessageParser reads the same form back.
namespace MTD16 {

class TagData;
class TagDataLut;

class MessageWriter
{
public:
    // Parentheses nest at most this deep, as the parser accepts them; deeper
    // elements are written in the "@" form.
    enum { MaxNesting = 100 };

    explicit MessageWriter(const TagDataLut *lut = nullptr,
                           Message::TextOptions options = Message::TextOptions());
    // The options as their plain value (1 type prefixes, 2 enum comments,
    // 4 multi-line), as settings store them.
    MessageWriter(const TagDataLut *lut, int options);

    const TagDataLut *lookupTable() const { return m_lut; }
    void setLookupTable(const TagDataLut *lut) { m_lut = lut; }
    Message::TextOptions options() const { return m_options; }
    void setOptions(Message::TextOptions options) { m_options = options; }

    // The whole message, outer element included.
    QString toText(const Message &message) const;
    // The iterator's run from its first element; leaves the iterator at its
    // end.
    QString toText(Message::Iterator &it) const;
    // The run in the multi-line layout, each line indented by indent blanks.
    QString formatText(Message::Iterator &it, int indent) const;

    QString tagToText(int tag) const;
    QString tagToText(int tag, const TagData *tagData) const;
    QString dataToText(const Message::Iterator &it) const;
    QString dataToText(const Message::Iterator &it, const TagData *tagData) const;
    QString prettyPrintInteger(qint64 value, const TagData *tagData) const;
    QString printBitArray(quint64 value, const TagData *tagData) const;

    // The text between double quotes with the escapes of the text form.
    static QString quoted(const QString &text);
    // The short type prefix of a tag's data type ("i", "msg", ...); empty
    // for types without one.
    static QString typePrefix(int tag);

private:
    const TagData *tagData(int tag) const;
    void appendTag(QString *out, int tag, const TagData *tagData) const;
    void writeRun(QString *out, Message::Iterator &it, int depth) const;
    void writeLines(QString *out, Message::Iterator &it, int indent, int depth) const;
    QString valueText(const Message::Iterator &it, const TagData *tagData, int depth) const;
    bool childRun(const Message::Iterator &it, int depth, Message::Iterator *child) const;

    const TagDataLut *m_lut;
    Message::TextOptions m_options;
};

} // namespace MTD16

#endif // MTD16_MESSAGE_WRITER_H
