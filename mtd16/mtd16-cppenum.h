#ifndef MTD16_CPPENUM_H
#define MTD16_CPPENUM_H

#include <QSet>
#include <QString>

#include "mtd16-item.h"
#include "mtd16-writer.h"

namespace MTD16 {

// A C++ header of enumerations in namespace MTD16: data types, nested and
// plain tags, and a namespace per enumeration and per bit list.
class WriterCpp : public Writer
{
public:
    bool writeDefinitions(const Item *root) override;
    void writeTag(const Item *tag);

private:
    void writeEntry(const QString &name, const QString &value);
    void writeOpenEnum(const QString &nameSpace);
    void writeEnumerations(const Item *root);
    void writeBits(const Item *root);

    // Tags whose enumeration namespace was written in this run.
    QSet<const Item *> enumNamespaces;
};

} // namespace MTD16

#endif // MTD16_CPPENUM_H
