#include "mtd16-parser.h"

#include <limits>

namespace MTD16 {

namespace {

ItemType itemTypeOf(const QStringRef &element)
{
    static const char *const names[] = { "mtd16", "tag", "enums", "enum", "bits", "bit" };
    for (int i = 0; i < 6; ++i) {
        if (element == QLatin1String(names[i]))
            return ItemType(i);
    }
    return ItemType(-1);
}

// The type of the comment and newline entries in a list held by `parent`.
ItemType entryTypeIn(const Item *parent, bool forComment)
{
    switch (parent->type) {
    case Root:
        return Tag;
    case Tag:
        return forComment ? ItemType(-1) : Tag;
    case Enums:
        return Enum;
    case Enum:
        return forComment ? ItemType(-1) : Enum;
    case Bits:
        return Bit;
    case Bit:
        return forComment ? ItemType(-1) : Bit;
    default:
        return ItemType(-1);
    }
}

void removeTrailingNewlines(Item *item)
{
    while (!item->children.isEmpty() && item->children.last()->isNewline())
        item->removeChild(item->children.size() - 1);
}

// Comment texts that XML cannot carry ("--" inside, "-" at the end) are
// written with a leading backslash, "\" doubled and every "-" followed by a
// backslash; see the writer. This undoes it.
QString decodeComment(const QString &text)
{
    if (!text.startsWith(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char('\\') || c == QLatin1Char('-')) && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('\\'))
            ++i;
        out += c;
    }
    return out;
}

int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    return 99;
}

bool parseMagnitude(const QString &digits, int base, quint64 *value)
{
    if (digits.isEmpty())
        return false;
    const quint64 max = std::numeric_limits<quint64>::max();
    quint64 v = 0;
    for (QChar c : digits) {
        const int d = digitValue(c);
        if (d >= base)
            return false;
        if (v > (max - quint64(d)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(d);
    }
    *value = v;
    return true;
}

} // namespace

// The ids and names of an element's children so far, for the checks of a
// new child. A short list is searched; a long one is looked up in sets that
// take in the children added since the last look, so that a list of N
// values costs time with N, not N squared. The reader only appends to the
// list while it is read.
class Parser::Siblings
{
public:
    explicit Siblings(const Item *parent)
        : m_parent(parent)
    {
    }

    bool hasId(quint64 id)
    {
        if (!indexed()) {
            for (const Item *c : m_parent->children) {
                if (c->hasId && c->id == id)
                    return true;
            }
            return false;
        }
        return m_ids.contains(id);
    }

    bool hasName(const QString &name)
    {
        if (!indexed())
            return m_parent->findBut(name, nullptr) >= 0;
        return m_names.contains(name);
    }

private:
    // Up to this many children a search costs less than the sets.
    static const int SearchLimit = 32;

    bool indexed()
    {
        const int count = m_parent->children.size();
        if (count <= SearchLimit)
            return false;
        for (; m_taken < count; ++m_taken) {
            const Item *c = m_parent->children.at(m_taken);
            if (c->hasId)
                m_ids.insert(c->id);
            if (!c->name.isEmpty())
                m_names.insert(c->name);
        }
        return true;
    }

    const Item *m_parent;
    QSet<quint64> m_ids;
    QSet<QString> m_names;
    int m_taken = 0;
};

Parser::Parser() = default;

Parser::~Parser() = default;

bool Parser::parseNumber(const QString &text, quint64 *value, bool decimalFill)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    } else {
        // A negative number filled with zeros in front of its sign ("00-5").
        int zeros = 0;
        while (zeros < s.size() && s.at(zeros) == QLatin1Char('0'))
            ++zeros;
        if (zeros > 0 && zeros < s.size() && s.at(zeros) == QLatin1Char('-')) {
            negative = true;
            s.remove(0, zeros + 1);
            decimalFill = true;
        }
    }
    int base = 10;
    if (s.size() >= 2 && s.at(0) == QLatin1Char('0')) {
        const QChar p = s.at(1).toLower();
        if (p == QLatin1Char('x') || p == QLatin1Char('o') || p == QLatin1Char('y')) {
            base = p == QLatin1Char('x') ? 16 : p == QLatin1Char('o') ? 8 : 2;
            s.remove(0, 2);
        } else if (!decimalFill) {
            base = 8;
        }
    }
    quint64 magnitude = 0;
    if (!parseMagnitude(s, base, &magnitude))
        return false;
    if (negative) {
        if (magnitude > quint64(1) << 63)
            return false;
        *value = quint64(0) - magnitude;
    } else {
        *value = magnitude;
    }
    return true;
}

DisplayMode Parser::parseDisplayMode(const QString &text)
{
    DisplayMode mode;
    int i = 0;
    qint64 digits = 0;
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i)
        digits = qMin<qint64>(digits * 10 + (text.at(i).unicode() - '0'), std::numeric_limits<int>::max());
    mode.digits = int(digits);
    if (i < text.size()) {
        switch (text.at(i).unicode()) {
        case 'x':
        case 'X':
            mode.mode = DisplayMode::Hex;
            break;
        case 'd':
            mode.mode = DisplayMode::Signed;
            break;
        case 'u':
            mode.mode = DisplayMode::Unsigned;
            break;
        case 'o':
            mode.mode = DisplayMode::Octal;
            break;
        case 'b':
        case 'y':
            mode.mode = DisplayMode::Binary;
            break;
        default:
            break;
        }
    }
    return mode;
}

bool Parser::parser()
{
    tagCodes.clear();
    tagNames.clear();
    root.reset();
    pendingComment.clear();

    if (readNext(SkipCommentsAndSpace) != StartDocument) {
        raiseError(QStringLiteral("This doesn't look like an XML file."));
        return false;
    }
    readContent(nullptr, DisplayMode(), 0);
    if (root)
        removeTrailingNewlines(root.get());
    if (!root)
        raiseError(QStringLiteral("No decodable data found"));
    tagCodes.clear();
    tagNames.clear();
    if (root && root->type == Root)
        root->comment = pendingComment;
    pendingComment.clear();
    if (hasError()) {
        root.reset();
        return false;
    }
    return true;
}

bool Parser::readContent(Item *parent, const DisplayMode &inherited, int level)
{
    Siblings siblings(parent);
    for (;;) {
        if (atEnd() || hasError()) {
            raiseError(QStringLiteral("Unexpected end of input"));
            return false;
        }
        switch (readNext(ReturnCommentsAndSpace)) {
        case EndDocument:
            if (!parent)
                return true;
            raiseUnexpectedEndError();
            return false;
        case EndElement:
            if (parent)
                return true;
            raiseError(QStringLiteral("Unexpected end element"));
            return false;
        case Characters:
            if (!isWhitespace()) {
                raiseError(QStringLiteral("Unexpected characters encountered"));
                return false;
            }
            addBlankLines(parent);
            break;
        case Comment:
            addComment(parent);
            break;
        case DTD:
            // Line ends as XML reads them everywhere else, so the text
            // written back reads back the same.
            pendingComment = text().toString();
            pendingComment.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            pendingComment.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            break;
        case StartElement: {
            const ItemType type = itemTypeOf(name());
            if (int(type) < 0) {
                raiseUnexpectedElementWarning(QString());
                if (!skipElement()) {
                    // Malformed XML inside it reads as such, not in the XML
                    // reader's words.
                    if (error() != CustomError)
                        raiseStartElementExpectedError();
                    return false;
                }
                break;
            }
            if (parent && Item::matchingParentType(type) != parent->type)
                raiseWarning(QStringLiteral("Element <%1> not expected.").arg(name().toString()));
            if (!readElement(type, parent, &siblings, inherited, level))
                return false;
            break;
        }
        default:
            raiseStartElementExpectedError();
            return false;
        }
    }
}

bool Parser::readElement(ItemType type, Item *parent, Siblings *siblings, const DisplayMode &inherited,
                         int level)
{
    // Known elements nest as deep as skipped ones at most.
    if (level >= MaxDepth) {
        raiseError(QStringLiteral("File too deeply nested"));
        return false;
    }
    Item *item = new Item;
    item->type = type;
    const bool top = !root;
    if (top)
        root.reset(item);

    QString idText;
    bool ok = readAttributes(item, inherited, &idText);
    if (ok) {
        // Not yet in its parent: its row shows as 0.
        traceItem(item, 0);
        const DisplayMode &own = item->ItemData::displayMode;
        ok = readContent(item, own.mode != DisplayMode::Default ? own : inherited, level + 1);
    }
    if (ok)
        ok = checkElement(item, parent, siblings, idText);
    if (!ok) {
        if (!top)
            delete item;
        return false;
    }
    for (Item *c : item->children)
        removeTrailingNewlines(c);
    if (parent)
        parent->appendChild(item);
    return true;
}

bool Parser::readAttributes(Item *item, const DisplayMode &inherited, QString *idText)
{
    const QXmlStreamAttributes attrs = attributes();
    if (attrs.hasAttribute(QLatin1String("display")))
        item->ItemData::displayMode = parseDisplayMode(attrs.value(QLatin1String("display")).toString());

    if (attrs.hasAttribute(QLatin1String("name"))) {
        const QString name = attrs.value(QLatin1String("name")).toString();
        QString error;
        if (!isValidIdentifier(name, &error)) {
            raiseError(error);
            return false;
        }
        item->name = name;
    }
    if (attrs.hasAttribute(QLatin1String("id"))) {
        *idText = attrs.value(QLatin1String("id")).toString();
        // Zero-filled decimal ids come from files that showed numbers in
        // a decimal mode; elsewhere a leading zero means octal.
        const DisplayMode &own = item->ItemData::displayMode;
        const int mode = own.mode != DisplayMode::Default ? own.mode : inherited.mode;
        const bool decimalFill = item->type != Tag
            && (mode == DisplayMode::Signed || mode == DisplayMode::Unsigned);
        if (!parseNumber(*idText, &item->id, decimalFill)) {
            raiseError(QStringLiteral("Invalid ID"));
            return false;
        }
        item->hasId = true;
    }
    if (attrs.hasAttribute(QLatin1String("comment")))
        item->comment = attrs.value(QLatin1String("comment")).toString();
    if (attrs.hasAttribute(QLatin1String("secure"))) {
        const QString s = attrs.value(QLatin1String("secure")).toString();
        quint64 n = 0;
        if (s == QLatin1String("true") || s == QLatin1String("TRUE")) {
            item->secure = true;
        } else if (s == QLatin1String("false") || s == QLatin1String("FALSE")) {
            item->secure = false;
        } else if (parseNumber(s, &n)) {
            item->secure = n != 0;
        } else {
            raiseError(QStringLiteral("Invalid boolean value"));
            return false;
        }
    }
    return true;
}

bool Parser::checkElement(Item *item, Item *parent, Siblings *siblings, const QString &idText)
{
    if (item->type == Tag) {
        if (item->hasId && item->id > 0xFFFF) {
            raiseError(QStringLiteral("Tag out of range"));
            return false;
        }
        // Only tags with a code can share one.
        if (item->hasId) {
            const quint32 code = quint32(item->id);
            if (tagCodes.contains(code))
                raiseWarning(QLatin1String("Double tag code ") + tag2hex(code));
            tagCodes.insert(code);
        }
        if (tagNames.contains(item->name))
            raiseWarning(QLatin1String("Double tag name ") + item->name);
        tagNames.insert(item->name);
        item->sortChildrenByType();
        return true;
    }
    if (!parent)
        return true;
    // Compared over all 64 bits, so large values are no false doubles. The
    // earlier siblings of every kind count, tags among them.
    if (item->hasId && siblings->hasId(item->id))
        raiseWarning(QLatin1String("Double number ") + idText);
    if (!item->name.isEmpty() && siblings->hasName(item->name))
        raiseWarning(QLatin1String("Double name ") + item->name);
    return true;
}

void Parser::addBlankLines(Item *parent)
{
    if (!parent || text().count(QLatin1Char('\n')) < 2)
        return;
    if (parent->children.isEmpty() || parent->children.last()->isNewline())
        return;
    const ItemType type = entryTypeIn(parent, false);
    if (int(type) < 0)
        return;
    Item *entry = new Item;
    entry->type = type;
    parent->appendChild(entry);
    traceItem(entry, parent->children.size() - 1);
}

void Parser::addComment(Item *parent)
{
    if (!parent)
        return;
    const ItemType type = entryTypeIn(parent, true);
    const QString comment = decodeComment(text().toString());
    // An empty comment would read as a blank line.
    if (int(type) < 0 || comment.isEmpty())
        return;
    Item *entry = new Item;
    entry->type = type;
    entry->comment = comment;
    parent->appendChild(entry);
    traceItem(entry, parent->children.size() - 1);
}

void Parser::traceItem(const Item *item, int row) const
{
    if (trace)
        item->dump(0, row);
}

} // namespace MTD16
