#ifndef MTD16_WRITER_H
#define MTD16_WRITER_H

#include "mtd16-item.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamWriter>

#include <memory>

namespace MTD16 {

// Whether XML 1.0 can carry the text: no control characters but tab, line
// feed and carriage return, no lone surrogates, no U+FFFE or U+FFFF.
bool isXmlText(const QString &text);
// The first item of the tree, in file order, whose name or comment XML
// cannot carry; null when there is none.
const Item *findNonXmlText(const Item *top);
// An item as messages name it, as "enum \"Red\" of tag \"Colour\"".
QString describeItem(const Item *item);

// Base of everything made from a definition tree: the definition file and
// the generated sources. Output goes to a file (saved whole or not at all),
// to standard output for the name "-", or to memory (encode).
class Writer
{
public:
    QString errorText;
    // Where write(text) goes; set only while writeDefinitions runs.
    QIODevice *device = nullptr;
    QString prependText;
    QString appendText;
    QString suffix;
    QString firstIndent;
    QString secondIndent = QStringLiteral("  ");

    Writer();

    bool write(const Item *top, const QString &fileName);
    QByteArray encode(const Item *top);
    QString formatError() const;
    void setIndent(int first, int second);

protected:
    // Non-virtual on purpose: writers live as local objects of their own type.
    ~Writer();

    virtual bool writeDefinitions(const Item *top) = 0;
    void write(const QString &s);

private:
    bool run(const Item *top, QIODevice *out);
    bool writeStandardOutput(const Item *top);
    bool writeFile(const Item *top, const QString &fileName);

    bool m_writeFailed = false;
};

// Writer of the "mtdef" definition file, in a fixed layout.
class WriterXml : public Writer
{
public:
    WriterXml();
    ~WriterXml();

    bool writeDefinitions(const Item *top) override;

    bool writeItem(const Item *item);
    void writeItemAttributes(const Item *item);
    void writeIndent();

    // The text of the "id" attribute: a form that reads back to the same id.
    static QString idText(const Item *item);
    // A comment entry's text in a form that XML can carry; the reader undoes it.
    static QString encodeComment(const QString &comment);

    std::unique_ptr<QXmlStreamWriter> xml;
    int level = 1;
};

} // namespace MTD16

#endif // MTD16_WRITER_H
