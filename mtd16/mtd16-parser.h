#ifndef MTD16_PARSER_H
#define MTD16_PARSER_H

#include "mtd16-item.h"
#include "mtd16-xml.h"

#include <QSet>
#include <QString>

#include <memory>

namespace MTD16 {

// Reader of the "mtdef" definition format. Any of its six elements may be
// the top element (the editor's clipboard form). On success `root` holds the
// tree; a caller takes it by moving it out (std::move(parser.root)).
class Parser : public XmlParser
{
public:
    std::unique_ptr<Item> root;
    QSet<quint32> tagCodes;
    QSet<QString> tagNames;
    QString pendingComment;

    Parser();
    ~Parser() override;

    // Reads an "id" or "secure" number: C notation (sign, "0x", leading "0"
    // for octal, decimal) and the display forms "0o" (octal) and "0y"
    // (binary). With decimalFill, a zero-filled decimal form is decimal.
    static bool parseNumber(const QString &text, quint64 *value, bool decimalFill = false);
    // Reads a "display" attribute: leading digits, then a mode letter.
    static DisplayMode parseDisplayMode(const QString &text);

protected:
    bool parser() override;

private:
    // The ids and names of the children an element has so far.
    class Siblings;

    bool readContent(Item *parent, const DisplayMode &inherited, int level);
    bool readElement(ItemType type, Item *parent, Siblings *siblings, const DisplayMode &inherited, int level);
    bool readAttributes(Item *item, const DisplayMode &inherited, QString *idText);
    bool checkElement(Item *item, Item *parent, Siblings *siblings, const QString &idText);
    void addBlankLines(Item *parent);
    void addComment(Item *parent);
    void traceItem(const Item *item, int row) const;
};

} // namespace MTD16

#endif // MTD16_PARSER_H
