#ifndef MTD16_CHEADER_H
#define MTD16_CHEADER_H

#include <QSet>
#include <QString>
#include <QVector>

#include "mtd16-item.h"
#include "mtd16-writer.h"

namespace MTD16 {

// The order in which every generator lists the tags of a tree: first the
// Request/Answer pairs, then the other nested tags, then the plain tags.
// Only valid tags take part, and each tag code is listed once, for the first
// tag in tree order that carries it.
class TagGroups
{
public:
    enum { Count = 3 };

    explicit TagGroups(const Item *root);

    const QVector<const Item *> &group(int index) const { return groups[index]; }

private:
    QVector<const Item *> groups[Count];
};

// The Enums or Bits list of a valid tag; null for any other entry and for a
// tag without such a list.
const Item *tagList(const Item *tag, ItemType type);
// The entries of a list that a generator gives a line: the valid ones of
// the type (Enum or Bit), with a name when named is true; none without a
// list.
QVector<const Item *> validEntries(const Item *list, ItemType type, bool named);

// Bit masks as the generators print them: one hex width for a whole list,
// chosen by its highest valid bit number. Masks are 32-bit values, so a bit
// numbered 32 or above has no mask and the generators leave its mask out.
int maskDigits(const Item *bits);
bool hasMask(quint64 bitNumber);
// The bits of a list that have a mask.
QVector<const Item *> maskedBits(const QVector<const Item *> &bits);
QString formatMask(quint64 bitNumber, int digits);
// The mask as the signed 32-bit number the Lua tables hold.
qint32 signedMask(quint64 bitNumber);

// Languages of the generated sources.
enum class Language { C, Cpp, CSharp, Lua };

// A value or bit number in its display form (Item::formatId) where that form
// is a literal of the language with the same value; otherwise the nearest
// form that is: octal and binary digits in the language's own notation, or
// plain decimal. C and C++ get decimal forms without zero fill (a leading
// zero would make them read octal); Lua and C# keep it.
QString literalId(const Item *item, Language language);

// Text as the body of a string literal: single-quoted for Lua, double-quoted
// for C and C++.
QString escapedString(const QString &text, Language language);

// The keywords of a language as a set, for the generators' name checks.
QSet<QString> keywordSet(const char *const *words, size_t count);

// Preprocessor constants for C and the Lua preprocessor.
class WriterHeader : public Writer
{
public:
    bool writeDefinitions(const Item *root) override;
    void writeTag(const ItemData &tag, const QString &prefix);

private:
    void writeValue(const QString &name, const QString &value, int width = 45);
    void writeEnumerations(const Item *root);
    void writeBits(const Item *root);
};

} // namespace MTD16

#endif // MTD16_CHEADER_H
