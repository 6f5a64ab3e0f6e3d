#ifndef MTD16_CSHARP_H
#define MTD16_CSHARP_H

#include <QString>

#include "mtd16-item.h"
#include "mtd16-writer.h"

namespace MTD16 {

// C# enumerations: all tag codes, each enumeration, and the bit numbers and
// bit masks of each bit list. Prepend and append texts give the namespace.
class WriterCs : public Writer
{
public:
    bool writeDefinitions(const Item *root) override;
    void writeTag(const Item *tag);

private:
    void writeMember(const QString &name, const QString &value);
    void writeHead(const QString &type);
    void writeTail();
    void writeEnumerations(const Item *root);
    void writeBits(const Item *root);
};

} // namespace MTD16

#endif // MTD16_CSHARP_H
