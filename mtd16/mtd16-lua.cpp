#include "mtd16-lua.h"

#include "mtd16-cheader.h"
#include "mtd16.h"

namespace MTD16 {

bool WriterLua::writeDefinitions(const Item *root)
{
    write(QStringLiteral("\n-- Automagically generated -- do not edit\n\n"));
    write(QStringLiteral("mtd16.lutTag = {"));
    const bool hasChildren = root && !root->children.isEmpty();
    if (hasChildren) {
        const TagGroups groups(root);
        for (int g = 0; g < TagGroups::Count; ++g) {
            for (const Item *tag : groups.group(g))
                writeTag(*tag);
            if (!groups.group(g).isEmpty())
                write(QStringLiteral("\n"));
        }
    }
    write(QStringLiteral("}\n\n"));
    if (hasChildren) {
        writeEnumerations(root);
        writeBits(root);
    }
    return true;
}

void WriterLua::writeTag(const ItemData &tag)
{
    const unsigned code = unsigned(tag.id);
    QString entry = QStringLiteral("\n  ") + nameKey(tag.name).leftJustified(50) + QStringLiteral(" = ")
                    + tag2hex(code) + QLatin1Char(',');
    const QString word = typeName(code);
    if (!word.isEmpty())
        entry += QStringLiteral("    -- ") + word.leftJustified(8);
    write(entry);
}

static bool isReservedWord(const QString &name)
{
    static const char *const words[] = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"
    };
    static const QSet<QString> reserved = keywordSet(words, sizeof words / sizeof *words);
    return reserved.contains(name);
}

static bool isLuaName(const QString &name)
{
    if (name.isEmpty() || (name.at(0) >= QLatin1Char('0') && name.at(0) <= QLatin1Char('9')))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!(u == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return !isReservedWord(name);
}

QString WriterLua::nameKey(const QString &name)
{
    if (isLuaName(name))
        return name;
    return QStringLiteral("['") + escaped(name) + QStringLiteral("']");
}

QString WriterLua::commentKey(const QString &comment)
{
    return QStringLiteral("['\"") + escaped(comment) + QStringLiteral("\"']");
}

QString WriterLua::escaped(const QString &text)
{
    return escapedString(text, Language::Lua);
}

void WriterLua::writeEntry(const QString &key, const QString &value)
{
    write(QStringLiteral("  ") + key.leftJustified(50) + QStringLiteral(" = ") + value + QStringLiteral(",\n"));
}

void WriterLua::writeEnumerations(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *enums = tagList(tag, Enums);
        if (!enums)
            continue;
        write(QStringLiteral("mtd16.lut") + tag->name + QStringLiteral(" = {\n"));
        const unsigned count = enums->enumCount();
        for (const Item *value : enums->children) {
            if (!value->hasId)
                continue;
            QString key;
            if (!value->name.isEmpty())
                key = nameKey(value->name);
            else if (!value->comment.isEmpty())
                key = commentKey(value->comment);
            else
                continue;
            writeEntry(key, count ? QString::number(value->id) : literalId(value, Language::Lua));
        }
        write(QStringLiteral("}\n\n"));
    }
}

void WriterLua::writeBits(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *bits = tagList(tag, Bits);
        if (!bits)
            continue;
        write(QStringLiteral("mtd16.lutBit") + tag->name + QStringLiteral(" = {\n"));
        // A bit needs a name for its key and a number below 32 for its mask.
        for (const Item *bit : bits->children) {
            if (bit->hasId && !bit->name.isEmpty() && hasMask(bit->id))
                writeEntry(nameKey(bit->name), QString::number(signedMask(bit->id)));
        }
        write(QStringLiteral("}\n\n"));
    }
}

} // namespace MTD16
