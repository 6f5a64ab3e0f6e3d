#include "mtd16-cheader.h"

#include <QHash>

#include "mtd16.h"

namespace MTD16 {

TagGroups::TagGroups(const Item *root)
{
    if (!root)
        return;

    // The Answer partner of a Request is the first valid tag carrying the
    // answer code; an unnamed entry could not be given a line of its own.
    QHash<quint64, const Item *> firstValid;
    for (const Item *child : root->children) {
        if (child->isValid(Tag) && !firstValid.contains(child->id))
            firstValid.insert(child->id, child);
    }

    QSet<quint32> written;
    for (const Item *tag : root->children) {
        if (!tag->isValid(Tag))
            continue;
        const quint32 code = quint32(tag->id);
        const int answer = answerCode(int(code));
        if (answer < 0 || written.contains(code) || written.contains(quint32(answer)))
            continue;
        const Item *partner = firstValid.value(quint64(answer));
        if (!partner)
            continue;
        groups[0] << tag << partner;
        written << code << quint32(answer);
    }
    for (const Item *tag : root->children) {
        const quint32 code = quint32(tag->id);
        if (tag->isValid(Tag) && isNestedTag(int(code)) && !written.contains(code)) {
            groups[1] << tag;
            written << code;
        }
    }
    for (const Item *tag : root->children) {
        const quint32 code = quint32(tag->id);
        if (tag->isValid(Tag) && !isNestedTag(int(code)) && !written.contains(code)) {
            groups[2] << tag;
            written << code;
        }
    }
}

const Item *tagList(const Item *tag, ItemType type)
{
    return tag->isValid(Tag) ? tag->findInTagByItemType(type) : nullptr;
}

QVector<const Item *> validEntries(const Item *list, ItemType type, bool named)
{
    QVector<const Item *> entries;
    if (!list)
        return entries;
    for (const Item *entry : list->children) {
        if (entry->isValid(type) && (!named || !entry->name.isEmpty()))
            entries << entry;
    }
    return entries;
}

int maskDigits(const Item *bits)
{
    quint64 highest = 0;
    for (const Item *bit : bits->children) {
        if (bit->isValid(Bit) && bit->id > highest)
            highest = bit->id;
    }
    if (highest <= 7)
        return 2;
    if (highest <= 11)
        return 3;
    if (highest <= 15)
        return 4;
    if (highest <= 19)
        return 5;
    if (highest <= 23)
        return 6;
    return 8;
}

bool hasMask(quint64 bitNumber)
{
    return bitNumber < 32;
}

QVector<const Item *> maskedBits(const QVector<const Item *> &bits)
{
    QVector<const Item *> masked;
    for (const Item *bit : bits) {
        if (hasMask(bit->id))
            masked << bit;
    }
    return masked;
}

QString formatMask(quint64 bitNumber, int digits)
{
    if (!hasMask(bitNumber))
        return QString();
    const quint32 mask = quint32(1) << bitNumber;
    return QStringLiteral("0x") + QString::number(mask, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

qint32 signedMask(quint64 bitNumber)
{
    if (!hasMask(bitNumber))
        return 0;
    return qint32(quint32(1) << bitNumber);
}

// Lua and C# read decimal digits after leading zeros as decimal; C and C++
// read them as octal.
static bool keepsFill(Language language)
{
    return language == Language::Lua || language == Language::CSharp;
}

QString literalId(const Item *item, Language language)
{
    const DisplayMode &mode = item->displayMode();
    const quint64 value = item->id;
    const int digits = qBound(0, mode.digits, MaxDisplayDigits);
    switch (mode.mode) {
    case DisplayMode::Hex:
        return item->formatId();
    case DisplayMode::Octal:
        if (language == Language::C || language == Language::Cpp)
            return QLatin1Char('0') + QString::number(value, 8).rightJustified(digits, QLatin1Char('0'));
        return QString::number(value);
    case DisplayMode::Binary:
        if (language == Language::Cpp)
            return QStringLiteral("0b") + QString::number(value, 2).rightJustified(digits, QLatin1Char('0'));
        return QString::number(value);
    case DisplayMode::Unsigned:
        return keepsFill(language) ? item->formatId() : QString::number(value);
    default: {
        // A filled negative number has its zeros before the minus sign.
        const QString shown = item->formatId();
        if (keepsFill(language) && shown.lastIndexOf(QLatin1Char('-')) <= 0)
            return shown;
        return QString::number(qint64(value));
    }
    }
}

QString escapedString(const QString &text, Language language)
{
    const bool lua = language == Language::Lua;
    const QChar quote = QLatin1Char(lua ? '\'' : '"');
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == quote || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u == '?' && !lua)
            out += QStringLiteral("\\?"); // no trigraphs
        else if (u < 0x20 || u == 0x7F) // three digits, so a next digit is not read into it
            out += QStringLiteral("\\%1").arg(u, 3, lua ? 10 : 8, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QSet<QString> keywordSet(const char *const *words, size_t count)
{
    QSet<QString> set;
    for (size_t i = 0; i < count; ++i)
        set.insert(QString::fromLatin1(words[i]));
    return set;
}

static const char openingBlock[] =
    "#ifndef MTD16_TAGS_H  /* Automagically generated -- do not edit */\n"
    "#define MTD16_TAGS_H\n"
    "\n"
    "#define MTD16DT_Binary           0\n"
    "#define MTD16DT_Integer          1\n"
    "#define MTD16DT_Bool             2\n"
    "#define MTD16DT_String           3\n"
    "#define MTD16DT_Date             4\n"
    "#define MTD16DT_Time             5\n"
    "#define MTD16DT_DateTime         6\n"
    "#define MTD16DT_BitArray         7\n"
    "#define MTD16DT_NetworkAddress   9\n"
    "\n"
    "#define MTD16DT_List             12\n"
    "#define MTD16DT_Request          13\n"
    "#define MTD16DT_Answer           14\n"
    "#define MTD16DT_Message          15\n"
    "\n"
    "#define MTD16DT_ExtPoint         0x80\n"
    "#define MTD16DT_ExtRect          0x81\n"
    "#define MTD16DT_ExtSize          0x82\n"
    "\n";

bool WriterHeader::writeDefinitions(const Item *root)
{
    write(QString::fromLatin1(openingBlock));
    if (root && !root->children.isEmpty()) {
        const TagGroups groups(root);
        for (int g = 0; g < TagGroups::Count; ++g) {
            const QString prefix = g < 2 ? QStringLiteral("MSG") : QStringLiteral("TAG");
            for (const Item *tag : groups.group(g))
                writeTag(*tag, prefix);
            if (!groups.group(g).isEmpty())
                write(QStringLiteral("\n"));
        }
        writeEnumerations(root);
        writeBits(root);
    }
    write(QStringLiteral("#endif\n"));
    return true;
}

void WriterHeader::writeTag(const ItemData &tag, const QString &prefix)
{
    const unsigned code = unsigned(tag.id);
    QString line = QStringLiteral("#define ") + (prefix + QLatin1Char('_') + tag.name).leftJustified(45)
                   + QLatin1Char(' ') + tag2hex(code);
    const QString word = typeName(code);
    if (!word.isEmpty())
        line += QStringLiteral("  /* ") + word.leftJustified(8) + QStringLiteral(" */");
    write(line + QLatin1Char('\n'));
}

void WriterHeader::writeValue(const QString &name, const QString &value, int width)
{
    write(QStringLiteral("#define ") + name.leftJustified(width) + QLatin1Char(' ') + value + QLatin1Char('\n'));
}

void WriterHeader::writeEnumerations(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *enums = tagList(tag, Enums);
        if (!enums)
            continue;
        const unsigned count = enums->enumCount();
        const QString prefix = QStringLiteral("ENU_") + tag->name + QLatin1Char('_');
        for (const Item *value : validEntries(enums, Enum, true))
            writeValue(prefix + value->name, count ? QString::number(value->id) : literalId(value, Language::C));
        if (count)
            writeValue(QStringLiteral("CNT_") + tag->name, QString::number(count), 46);
        write(QStringLiteral("\n"));
    }
}

void WriterHeader::writeBits(const Item *root)
{
    for (const Item *tag : root->children) {
        const Item *bits = tagList(tag, Bits);
        if (!bits)
            continue;
        const QVector<const Item *> named = validEntries(bits, Bit, true);
        const QString prefix = tag->name + QLatin1Char('_');
        for (const Item *bit : named)
            writeValue(QStringLiteral("BIT_") + prefix + bit->name, literalId(bit, Language::C));
        const int digits = maskDigits(bits);
        for (const Item *bit : maskedBits(named))
            writeValue(QStringLiteral("MSK_") + prefix + bit->name, formatMask(bit->id, digits));
        write(QStringLiteral("\n"));
    }
}

} // namespace MTD16
