#ifndef MTD16_CPPLUT_H
#define MTD16_CPPLUT_H

#include <QHash>
#include <QString>

#include "mtd16-item.h"
#include "mtd16-writer.h"

namespace MTD16 {

// C++ lookup tables from numbers to names: all tags, each enumeration, each
// bit list, and the table from tag codes to those tables. The including code
// declares NameLookupTable and TagLookupTable first.
class WriterCppLut : public Writer
{
public:
    bool writeDefinitions(const Item *root) override;

    void writeNameLutHeader(const QString &name, int kind);
    void writeNameValue(const QString &name, const QString &value);
    void writeName(const Item *tag);
    void writeTagLutHeader();
    void writeTag(const QString &code, const QString &name);
    void writeTag(const Item *tag);
    void writeLutFooter();

    // Text as the body of a C or C++ string literal.
    static QString escaped(const QString &text);

private:
    void writeNameLutHeader(const QString &arrayName, const QString &name, int kind);
    void writeEnumerations(const Item *root);
    void writeBits(const Item *root);
    void writeTagTable(const Item *root);

    // Name tables written in this run, by tag: array name suffixes.
    QHash<const Item *, QString> enumTables;
    QHash<const Item *, QString> bitTables;
};

} // namespace MTD16

#endif // MTD16_CPPLUT_H
