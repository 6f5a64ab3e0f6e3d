#include "mtd16-csharp.h"

#include "mtd16-cheader.h"
#include "mtd16.h"

namespace MTD16 {

// A name that is a C# keyword is written as a verbatim identifier.
static QString identifier(const QString &name)
{
    static const char *const keywords[] = {
        "abstract", "as", "base", "bool", "break", "byte", "case", "catch", "char", "checked", "class", "const",
        "continue", "decimal", "default", "delegate", "do", "double", "else", "enum", "event", "explicit", "extern",
        "false", "finally", "fixed", "float", "for", "foreach", "goto", "if", "implicit", "in", "int", "interface",
        "internal", "is", "lock", "long", "namespace", "new", "null", "object", "operator", "out", "override",
        "params", "private", "protected", "public", "readonly", "ref", "return", "sbyte", "sealed", "short",
        "sizeof", "stackalloc", "static", "string", "struct", "switch", "this", "throw", "true", "try", "typeof",
        "uint", "ulong", "unchecked", "unsafe", "ushort", "using", "virtual", "void", "volatile", "while"
    };
    static const QSet<QString> reserved = keywordSet(keywords, sizeof keywords / sizeof *keywords);
    return reserved.contains(name) ? QLatin1Char('@') + name : name;
}

bool WriterCs::writeDefinitions(const Item *root)
{
    const QString &i1 = firstIndent;
    const bool hasChildren = root && !root->children.isEmpty();

    write(prependText);
    write(i1 + QStringLiteral("public enum TagID\n") + i1 + QLatin1Char('{'));
    if (hasChildren) {
        const TagGroups groups(root);
        for (int g = 0; g < TagGroups::Count; ++g) {
            for (const Item *tag : groups.group(g))
                writeTag(tag);
            if (!groups.group(g).isEmpty())
                write(QStringLiteral("\n"));
        }
    }
    write(i1 + QStringLiteral("}\n"));
    if (hasChildren) {
        writeEnumerations(root);
        writeBits(root);
    }
    write(appendText);
    return true;
}

void WriterCs::writeTag(const Item *tag)
{
    writeMember(tag->name, tag2hex(unsigned(tag->id)));
}

void WriterCs::writeMember(const QString &name, const QString &value)
{
    write(QStringLiteral("\n") + firstIndent + secondIndent
          + identifier(name + suffix).leftJustified(50 - secondIndent.size())
          + QStringLiteral(" = ") + value + QLatin1Char(','));
}

void WriterCs::writeHead(const QString &type)
{
    write(QStringLiteral("\n") + firstIndent + QStringLiteral("public enum ") + type + QStringLiteral("\n")
          + firstIndent + QLatin1Char('{'));
}

void WriterCs::writeTail()
{
    write(QStringLiteral("\n") + firstIndent + QStringLiteral("}\n"));
}

void WriterCs::writeEnumerations(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *enums = tagList(tag, Enums);
        // An unnamed value would give a member without a name.
        const QVector<const Item *> values = validEntries(enums, Enum, true);
        if (values.isEmpty())
            continue;
        const unsigned count = enums->enumCount();
        writeHead(tag->name + QStringLiteral("Enums"));
        for (const Item *value : values)
            writeMember(value->name, count ? QString::number(value->id) : literalId(value, Language::CSharp));
        writeTail();
    }
}

void WriterCs::writeBits(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *bits = tagList(tag, Bits);
        const QVector<const Item *> numbered = validEntries(bits, Bit, true);
        if (numbered.isEmpty())
            continue;
        writeHead(tag->name + QStringLiteral("Bits"));
        for (const Item *bit : numbered)
            writeMember(bit->name, QString::number(bit->id));
        writeTail();

        const QVector<const Item *> masked = maskedBits(numbered);
        if (masked.isEmpty())
            continue;
        // The mask of bit 31 does not fit the default int of a C# enum.
        bool unsignedMasks = false;
        for (const Item *bit : masked)
            unsignedMasks = unsignedMasks || bit->id == 31;
        writeHead(tag->name + QStringLiteral("Masks") + (unsignedMasks ? QStringLiteral(" : uint") : QString()));
        const int digits = maskDigits(bits);
        for (const Item *bit : masked)
            writeMember(bit->name, formatMask(bit->id, digits));
        writeTail();
    }
}

} // namespace MTD16
