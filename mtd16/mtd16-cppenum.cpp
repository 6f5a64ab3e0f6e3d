#include "mtd16-cppenum.h"

#include "mtd16-cheader.h"
#include "mtd16.h"

namespace MTD16 {

// A name that is a C++ keyword gets a trailing underscore, so that a
// definition named like one still gives a valid enumerator or namespace.
static QString identifier(const QString &name)
{
    static const char *const keywords[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"
    };
    static const QSet<QString> reserved = keywordSet(keywords, sizeof keywords / sizeof *keywords);
    return reserved.contains(name) ? name + QLatin1Char('_') : name;
}

static const char *const dataTypeLines[] = {
    "      Binary         = 0,\n",
    "      Integer        = 1,\n",
    "      Bool           = 2,\n",
    "      String         = 3,\n",
    "      Date           = 4,\n",
    "      Time           = 5,\n",
    "      DateTime       = 6,\n",
    "      BitArray       = 7,\n",
    "      NetworkAddress = 9,\n",
    "\n",
    "      List           = 12,\n",
    "      Request        = 13,\n",
    "      Answer         = 14,\n",
    "      Message        = 15,\n",
    "\n",
    "      ExtPoint       = 0x80,\n",
    "      ExtRect        = 0x81,\n",
    "      ExtSize        = 0x82,\n",
};

bool WriterCpp::writeDefinitions(const Item *root)
{
    const QString &i1 = firstIndent;
    const bool withOptions = !prependText.isEmpty() || !appendText.isEmpty();
    const bool hasChildren = root && !root->children.isEmpty();
    enumNamespaces.clear();

    if (withOptions)
        write(prependText);
    else
        write(QStringLiteral("#ifndef MTD16_ENUMS_H  /* Automagically generated -- do not edit */\n"
                             "#define MTD16_ENUMS_H\n\n"));
    write(i1 + QStringLiteral("namespace MTD16 {\n\n"));

    write(i1 + QStringLiteral("  namespace Type {\n") + i1 + QStringLiteral("    enum T {\n"));
    for (const char *line : dataTypeLines)
        write(line[0] == '\n' ? QString::fromLatin1(line) : i1 + QString::fromLatin1(line));
    write(i1 + QStringLiteral("    };\n") + i1 + QStringLiteral("  }\n\n"));

    const TagGroups groups(hasChildren ? root : nullptr);
    write(i1 + QStringLiteral("  namespace Cmd {\n") + i1 + QStringLiteral("    enum T {"));
    for (int g = 0; g < 2; ++g) {
        for (const Item *tag : groups.group(g))
            writeTag(tag);
        if (!groups.group(g).isEmpty())
            write(QStringLiteral("\n"));
    }
    write(i1 + QStringLiteral("    };\n") + i1 + QStringLiteral("  }\n\n"));

    write(i1 + QStringLiteral("  namespace Tag {\n") + i1 + QStringLiteral("    enum T {"));
    for (const Item *tag : groups.group(2))
        writeTag(tag);
    if (!groups.group(2).isEmpty())
        write(QStringLiteral("\n"));
    write(i1 + QStringLiteral("    };\n") + i1 + QStringLiteral("  }\n"));

    if (hasChildren) {
        writeEnumerations(root);
        writeBits(root);
    }
    write(QStringLiteral("\n") + i1 + QStringLiteral("}\n"));
    if (withOptions)
        write(appendText);
    else
        write(QStringLiteral("\n#endif\n"));
    return true;
}

void WriterCpp::writeTag(const Item *tag)
{
    writeEntry(tag->name, tag2hex(unsigned(tag->id)));
}

void WriterCpp::writeEntry(const QString &name, const QString &value)
{
    write(QStringLiteral("\n") + firstIndent + secondIndent + QStringLiteral("    ")
          + identifier(name + suffix).leftJustified(50 - secondIndent.size()) + QStringLiteral(" = ") + value
          + QLatin1Char(','));
}

void WriterCpp::writeOpenEnum(const QString &nameSpace)
{
    write(QStringLiteral("\n") + firstIndent + QStringLiteral("  namespace ") + nameSpace + QStringLiteral(" {")
          + QStringLiteral("\n") + firstIndent + QStringLiteral("    enum T {"));
}

void WriterCpp::writeEnumerations(const Item *root)
{
    const QString &i1 = firstIndent;
    for (const Item *tag : root->children) {
        const Item *enums = tagList(tag, Enums);
        // An unnamed value would give an enumerator without a name.
        const QVector<const Item *> values = validEntries(enums, Enum, true);
        if (values.isEmpty())
            continue;
        const unsigned count = enums->enumCount();
        writeOpenEnum(identifier(tag->name));
        for (const Item *value : values)
            writeEntry(value->name, count ? QString::number(value->id) : literalId(value, Language::Cpp));
        write(QStringLiteral("\n") + i1 + QStringLiteral("    };"));
        if (count) {
            write(QStringLiteral("\n") + i1 + QStringLiteral("    enum C {") + QStringLiteral("\n") + i1
                  + QStringLiteral("      EnumCount = ") + QString::number(count) + QStringLiteral("\n") + i1
                  + QStringLiteral("    };"));
        }
        write(QStringLiteral("\n") + i1 + QStringLiteral("  };\n"));
        enumNamespaces.insert(tag);
    }
}

void WriterCpp::writeBits(const Item *root)
{
    const QString close = QStringLiteral("\n") + firstIndent + QStringLiteral("    };\n") + firstIndent
                          + QStringLiteral("  }\n");
    for (const Item *tag : root->children) {
        const Item *bits = tagList(tag, Bits);
        const QVector<const Item *> numbered = validEntries(bits, Bit, true);
        if (numbered.isEmpty())
            continue;
        writeOpenEnum(tag->name + QStringLiteral("Bits"));
        for (const Item *bit : numbered)
            writeEntry(bit->name, QString::number(bit->id));
        write(close);

        const QVector<const Item *> masked = maskedBits(numbered);
        if (masked.isEmpty())
            continue;
        // The namespace of the tag's own name already holds its enumeration
        // values when it has them; the masks then get a namespace of their own.
        writeOpenEnum(enumNamespaces.contains(tag) ? tag->name + QStringLiteral("Masks") : identifier(tag->name));
        const int digits = maskDigits(bits);
        for (const Item *bit : masked)
            writeEntry(bit->name, formatMask(bit->id, digits));
        write(close);
    }
}

} // namespace MTD16
