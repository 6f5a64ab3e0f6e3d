#ifndef MTD16_MESSAGE_H
#define MTD16_MESSAGE_H

#include "ipv4.h"

#include <QBitArray>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QMetaType>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

// The byte form of MTD16 messages. An element is a 16-bit little-endian
// length (2 + payload size), a 16-bit little-endian tag and the payload; the
// tag's data type decides how the payload is encoded. Nested types (List,
// Request, Answer, Message) carry further elements as their payload. A
// message is exactly one element, the outer element.
namespace MTD16 {

class TagDataLut;

// Days from 1990-01-01; an invalid date, a date before 1990-01-01 and one
// too far ahead to count in 31 bits give 0.
int dateToDaysSince1990(const QDate &date);
// The date that many days after 1990-01-01; 0 or less gives the null date.
QDate daysSince1990ToDate(int days);

class Message
{
public:
    // An element's header: the 16-bit length, which counts the tag and the
    // payload but not itself, then the 16-bit tag. An element occupies its
    // length + LengthFieldSize bytes.
    enum {
        LengthFieldSize = 2,
        TagFieldSize = 2,
        HeaderSize = LengthFieldSize + TagFieldSize,
        MaxLength = 0xFFFF
    };
    // The largest payload that the 16-bit length field can describe.
    enum { MaxPayloadSize = MaxLength - TagFieldSize };

    enum MillisecondsMode {
        MillisecondsIfNeeded = 0,
        MillisecondsAlways = 1
    };

    // Options of the text form (see MessageWriter).
    enum TextOption {
        TypePrefixes = 1,
        EnumComments = 2,
        MultiLine = 4
    };
    Q_DECLARE_FLAGS(TextOptions, TextOption)

    // A cursor over a run of elements in a message's bytes. It does not own
    // the bytes: the message must outlive it. A position of -1 means dead.
    class Iterator
    {
    public:
        Iterator() = default;
        Iterator(const QByteArray *data, int start, int pos, int end);

        bool isValid() const;
        bool atEnd() const;
        void rewind();
        Iterator &operator++();

        int tag() const;
        int size() const;
        const char *getData(int *size) const;

        QByteArray getByteArray(bool *ok = nullptr) const;
        QString getString(bool *ok = nullptr) const;
        QDateTime getDateTime(bool *ok = nullptr) const;
        bool getBool(bool *ok = nullptr) const;
        int getInt(bool *ok = nullptr) const;
        QTime getTime(bool *ok = nullptr) const;
        QDate getDate(bool *ok = nullptr) const;
        qint64 getInt64(bool *ok = nullptr) const;
        QBitArray getBitArray(bool *ok = nullptr) const;
        IPv4 getIPAddress(bool *ok = nullptr) const;
        QPair<int, int> getPair(bool *ok = nullptr) const;
        QPoint getPoint(bool *ok = nullptr) const;
        QSize getSize(bool *ok = nullptr) const;
        QRect getRect(bool *ok = nullptr) const;
        Message getMessage(bool *ok = nullptr) const;
        Iterator getIterator(bool *ok = nullptr) const;
        QVariant get(bool *ok = nullptr) const;
        QList<int> getIntList(bool *ok, int width) const;

        // The byte offsets of the run and of the current element.
        int startOffset() const { return m_start; }
        int position() const { return m_pos; }
        int endOffset() const { return m_end; }

    private:
        bool hasHeader() const;
        bool payload(const char **data, int *size) const;
        void die();

        const QByteArray *m_data = nullptr;
        int m_start = 0;
        int m_pos = -1;
        int m_end = 0;
    };

    Message() = default;
    explicit Message(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    // A message stands wherever its bytes are wanted.
    operator const QByteArray &() const { return m_bytes; }
    int size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // Drops every byte; space set aside with reserve is kept, so that a
    // message built again and again in one place allocates nothing.
    void clear();
    void reserve(int size);

    bool isValid() const;
    int tag() const;
    Iterator iterator() const;
    Iterator topLevelIterator() const;
    Iterator find(int tag) const;
    bool contains(int tag) const;

    const char *getData(int tag, int *size) const;
    QByteArray getByteArray(int tag, bool *ok = nullptr) const;
    QString getString(int tag, bool *ok = nullptr) const;
    QDateTime getDateTime(int tag, bool *ok = nullptr) const;
    QDate getDate(int tag, bool *ok = nullptr) const;
    QTime getTime(int tag, bool *ok = nullptr) const;
    bool getBool(int tag, bool *ok = nullptr) const;
    int getInt(int tag, bool *ok = nullptr) const;
    qint64 getInt64(int tag, bool *ok = nullptr) const;
    QBitArray getBitArray(int tag, bool *ok = nullptr) const;
    IPv4 getIPAddress(int tag, bool *ok = nullptr) const;
    QPair<int, int> getPair(int tag, bool *ok = nullptr) const;
    QPoint getPoint(int tag, bool *ok = nullptr) const;
    QRect getRect(int tag, bool *ok = nullptr) const;
    QSize getSize(int tag, bool *ok = nullptr) const;
    Message getMessage(int tag, bool *ok = nullptr) const;
    Iterator getIterator(int tag, bool *ok = nullptr) const;
    QVariant get(int tag, bool *ok = nullptr) const;
    QList<int> getIntList(int tag, bool *ok, int width) const;

    // Each appender adds one complete element and returns false, adding
    // nothing, when the payload would not fit the 16-bit length field.
    char *appendSpace(int tag, int n);
    bool appendData(int tag, const void *data, int n);
    bool appendByteArray(int tag, const QByteArray &bytes);
    bool appendString(int tag, const QString &text);
    bool appendInt(int tag, int value);
    bool appendInt64(int tag, qint64 value);
    bool appendBool(int tag, bool value);
    bool appendDate(int tag, const QDate &date);
    bool appendTime(int tag, const QTime &time);
    bool appendDateTime(int tag, const QDateTime &dateTime, MillisecondsMode mode = MillisecondsIfNeeded);
    bool appendBitArray(int tag, const QBitArray &bits);
    bool appendIPAddress(int tag, const IPv4 &address);
    bool appendPair(int tag, const QPair<int, int> &pair);
    bool appendPoint(int tag, const QPoint &point);
    bool appendSize(int tag, const QSize &size);
    bool appendRect(int tag, const QRect &rect);
    bool appendIntList(int tag, const QList<int> &list, int width);
    bool appendMessage(int tag, const Message &message);
    bool appendMessage(const Message &message);
    bool append(int tag, const QVariant &value);

    // Open and close a nested element built in place. endMessage fails, and
    // drops the element with its children, when it grew too long for its
    // length field; it fails too when no element is open.
    void beginMessage(int tag);
    bool endMessage();
    int openElementCount() const { return m_open.size(); }

    QString toText(const TagDataLut *lut, TextOptions options = TextOptions()) const;

    bool operator==(const Message &other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Message &other) const { return m_bytes != other.m_bytes; }

private:
    bool appendPairOf(int tag, qint64 a, qint64 b);

    QByteArray m_bytes;
    QVector<int> m_open;
};

// Whether the bytes are elements back to back that end exactly at the end:
// only then does the text form show an element's contents as nested ones.
bool isElementRun(const char *p, int n);

// Cuts a byte stream into messages: each one is announced by its first two
// bytes, the outer element's little-endian length.
class MessageCollector
{
public:
    MessageCollector() = default;

    void reset();
    void append(const QByteArray &bytes);
    void append(const void *data, unsigned size);
    bool hasMessage() const;
    Message nextMessage();
    // Bytes received and not yet taken out as messages.
    int bufferedSize() const { return m_buffer.size() - m_pos; }

private:
    QByteArray m_buffer;
    // Bytes before this offset were already taken out; they are dropped
    // lazily so that many small messages in one block cost no copying.
    int m_pos = 0;
};

} // namespace MTD16

Q_DECLARE_OPERATORS_FOR_FLAGS(MTD16::Message::TextOptions)
Q_DECLARE_METATYPE(MTD16::Message)

#endif // MTD16_MESSAGE_H
