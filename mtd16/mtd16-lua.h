#ifndef MTD16_LUA_H
#define MTD16_LUA_H

#include <QString>

#include "mtd16-item.h"
#include "mtd16-writer.h"

namespace MTD16 {

// Lua tables of the global table mtd16: tag names to codes, value names to
// values per enumeration, bit names to masks per bit list.
class WriterLua : public Writer
{
public:
    bool writeDefinitions(const Item *root) override;
    void writeTag(const ItemData &tag);

    // A table key for a name: the name itself when Lua reads it as a plain
    // name, else the name as a quoted key in brackets.
    static QString nameKey(const QString &name);
    // The key of an unnamed value: its comment in double quotes, as a Lua
    // string in brackets.
    static QString commentKey(const QString &comment);
    // Text as the body of a single-quoted Lua string.
    static QString escaped(const QString &text);

private:
    void writeEntry(const QString &key, const QString &value);
    void writeEnumerations(const Item *root);
    void writeBits(const Item *root);
};

} // namespace MTD16

#endif // MTD16_LUA_H
