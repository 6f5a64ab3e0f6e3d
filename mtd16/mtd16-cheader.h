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

// Bit masks as the generators print them: one hex width for a whole list,
// chosen by its highest valid bit number. Masks are 32-bit values, so a bit
// numbered 32 or above has no mask and the generators leave its mask out.
int maskDigits(const Item *bits);
bool hasMask(quint64 bitNumber);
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
