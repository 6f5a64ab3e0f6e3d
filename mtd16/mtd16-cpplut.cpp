#include "mtd16-cpplut.h"

#include "mtd16-cheader.h"
#include "mtd16.h"

namespace MTD16 {

bool WriterCppLut::writeDefinitions(const Item *root)
{
    const QString &i1 = firstIndent;
    const bool withOptions = !prependText.isEmpty() || !appendText.isEmpty();
    const bool hasChildren = root && !root->children.isEmpty();
    enumTables.clear();
    bitTables.clear();

    if (withOptions)
        write(prependText);
    else
        write(QStringLiteral("#ifndef MTD16_LOOKUP_H  /* Automagically generated -- do not edit */\n"
                             "#define MTD16_LOOKUP_H\n\n"));
    write(i1 + QStringLiteral("namespace MTD16 {\n\n"));

    writeNameLutHeader(QStringLiteral("ToplevelTags"), 0);
    bool wroteRow = false;
    if (hasChildren) {
        const TagGroups groups(root);
        for (int g = 0; g < TagGroups::Count; ++g) {
            for (const Item *tag : groups.group(g))
                writeName(tag);
            if (!groups.group(g).isEmpty()) {
                write(QStringLiteral("\n"));
                wroteRow = true;
            }
        }
    }
    if (!wroteRow)
        write(QStringLiteral("\n"));
    writeLutFooter();

    if (hasChildren) {
        writeEnumerations(root);
        writeBits(root);
    }
    writeTagTable(hasChildren ? root : nullptr);

    write(i1 + QStringLiteral("}\n\n"));
    if (withOptions)
        write(appendText);
    else
        write(QStringLiteral("#endif\n"));
    return true;
}

void WriterCppLut::writeNameLutHeader(const QString &name, int kind)
{
    writeNameLutHeader(name, name, kind);
}

void WriterCppLut::writeNameLutHeader(const QString &arrayName, const QString &name, int kind)
{
    write(firstIndent + QStringLiteral("  static const NameLookupTable nameLookup") + arrayName
          + QStringLiteral("[] = {\n") + firstIndent + QStringLiteral("    { \"") + escaped(name)
          + QStringLiteral("\", ") + QString::number(kind) + QStringLiteral(" }, // Name and type of the lookup table"));
}

void WriterCppLut::writeNameValue(const QString &name, const QString &value)
{
    const QString literal = QLatin1Char('"') + escaped(name + suffix) + QStringLiteral("\",");
    write(QStringLiteral("\n") + firstIndent + secondIndent + QStringLiteral("  { ")
          + literal.leftJustified(50 - secondIndent.size()) + QLatin1Char(' ') + value + QStringLiteral(" },"));
}

void WriterCppLut::writeName(const Item *tag)
{
    const unsigned code = unsigned(tag->id);
    writeNameValue(tag->name, tag2hex(code));
    write(QStringLiteral(" // ") + typeName(code));
}

void WriterCppLut::writeTagLutHeader()
{
    write(firstIndent + QStringLiteral("  static const TagLookupTable tagLookup[] = {"));
}

void WriterCppLut::writeTag(const QString &code, const QString &name)
{
    write(QStringLiteral("\n") + firstIndent + secondIndent + QStringLiteral("  { ") + code + QStringLiteral(", ")
          + (QStringLiteral("nameLookup") + name).leftJustified(44 - secondIndent.size()) + QStringLiteral(" },"));
}

void WriterCppLut::writeTag(const Item *tag)
{
    writeTag(tag2hex(unsigned(tag->id)), tag->name);
}

void WriterCppLut::writeLutFooter()
{
    write(firstIndent + QStringLiteral("    { 0, 0 },\n") + firstIndent + QStringLiteral("  };\n\n"));
}

QString WriterCppLut::escaped(const QString &text)
{
    return escapedString(text, Language::Cpp);
}

void WriterCppLut::writeEnumerations(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *enums = tagList(tag, Enums);
        const QVector<const Item *> values = validEntries(enums, Enum, false);
        if (values.isEmpty())
            continue;
        const unsigned count = enums->enumCount();
        writeNameLutHeader(tag->name, 1);
        for (const Item *value : values)
            writeNameValue(value->name, count ? QString::number(value->id) : literalId(value, Language::Cpp));
        write(QStringLiteral("\n"));
        writeLutFooter();
        enumTables.insert(tag, tag->name);
    }
}

void WriterCppLut::writeBits(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *bits = tagList(tag, Bits);
        const QVector<const Item *> numbered = validEntries(bits, Bit, true);
        if (numbered.isEmpty())
            continue;
        // A tag with an enumeration table already owns the array of its name.
        const QString arrayName = enumTables.contains(tag) ? tag->name + QStringLiteral("Bits") : tag->name;
        writeNameLutHeader(arrayName, tag->name, 2);
        for (const Item *bit : numbered)
            writeNameValue(bit->name, QString::number(bit->id));
        write(QStringLiteral("\n"));
        writeLutFooter();
        bitTables.insert(tag, arrayName);
    }
}

void WriterCppLut::writeTagTable(const Item *root)
{
    writeTagLutHeader();
    writeTag(QStringLiteral("   ~0U"), QStringLiteral("ToplevelTags"));
    if (root) {
        // Only tables that were written get a row, so every row links.
        for (const Item *tag : root->children) {
            const QString code = tag2hex(unsigned(tag->id));
            if (enumTables.contains(tag))
                writeTag(code, enumTables.value(tag));
            if (bitTables.contains(tag))
                writeTag(code, bitTables.value(tag));
        }
    }
    write(QStringLiteral("\n"));
    writeLutFooter();
}

} // namespace MTD16
