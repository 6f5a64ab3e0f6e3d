/*
 * Builds the key-name map from CSV files. initialize clears everything and merges folders in
 * priority order; each folder merges its .csv files, and each file is read line by line through
 * mergeLine into a map of its own. That map is then added to the main map only for keys not yet
 * there, so the earliest source wins. A line holds key, name and description, then optional help
 * and icon; a key written as tag:value adds a named value to the tag instead of naming it. lookup
 * and icon read the finished map, and icon resolves each icon name once and caches the result
 * until clear.
 */
#include "tagmap.h"
#include "device_view_resources.h"
#include "numbers.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Longest field values in bytes; a line is read in pieces of at most
// MaxLineBytes bytes.
const int MaxKeyBytes = 62;
const int MaxNameBytes = 1022;
const int MaxDescriptionBytes = 4094;
const int MaxHelpBytes = 16382;
const int MaxIconBytes = 254;
const int MaxLineBytes = 16383;
// Line messages collected before the rest are suppressed.
const int MaxErrors = 20;

// A read position p that moves toward end over one line's bytes; every advance checks atEnd first,
// so p never passes end.
struct Cursor
{
    const char *p;
    const char *end;
    bool atEnd() const { return p == end; }
};

bool isSpace(char c)
{
    // The same six characters as isspace in the C locale, without depending on the locale or on
    // the sign of char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipspc(Cursor &c)
{
    while (!c.atEnd() && isSpace(*c.p))
        ++c.p;
}

// One field at the cursor, leading white space skipped. A field that starts
// with a quote runs to the same quote (written twice it stands for itself)
// or to the end of the line; any other runs up to a "," or white space.
// False when the value is longer than `limit` bytes.
bool parse_value(Cursor &c, int limit, QByteArray *value)
{
    // Cleared first so an empty or failed field leaves nothing from an earlier call.
    value->clear();
    skipspc(c);
    if (!c.atEnd() && (*c.p == '"' || *c.p == '\'')) {
        const char quote = *c.p++;
        while (!c.atEnd()) {
            const char ch = *c.p++;
            // A doubled quote is kept once and reading goes on, so 'it''s' yields it's; a single
            // quote ends the field and leaves the cursor just past it.
            if (ch == quote) {
                if (c.atEnd() || *c.p != quote)
                    break;
                ++c.p;
            }
            value->append(ch);
        }
    } else {
        // An unquoted field stops before a comma or white space: for "a b,c" it yields a, and
        // nextField then fails on the b.
        while (!c.atEnd() && *c.p != ',' && !isSpace(*c.p))
            value->append(*c.p++);
    }
    // The whole value is read even past the limit, so the cursor ends after the field when false
    // is returned; mergeLine relies on this to reach the icon after an overlong help text.
    return value->size() <= limit;
}

// After a field: white space, then a "," that is consumed.
bool nextField(Cursor &c)
{
    // Fails at line end or on any other character, such as text after a closing quote.
    skipspc(c);
    if (c.atEnd() || *c.p != ',')
        return false;
    ++c.p;
    return true;
}

// "0x" or "0X" and hex digits, or decimal digits (a leading 0 is no octal);
// the whole text must be the number, and it must fit in 32 bits. Empty reads
// as 0. `digits` counts the hex digits after a lower-case "0x", else 0.
bool my_atoi(const QByteArray &text, unsigned int *value, int *digits = nullptr)
{
    // Accumulated in 64 bits so the check after each digit catches a value over 32 bits before it
    // can wrap: 0x100000000 fails on its ninth digit.
    quint64 v = 0;
    int count = 0;
    // "0x" alone counts as hex with no digits and reads as 0.
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    for (int i = hex ? 2 : 0; i < text.size(); ++i, ++count) {
        const int d = Numbers::cton(static_cast<unsigned char>(text[i]));
        if (d < 0 || unsigned(d) >= base)
            return false;
        v = v * base + unsigned(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    *value = unsigned(v);
    if (digits)
        *digits = hex && text[1] == 'x' ? count : 0;
    return true;
}

// The icon file for a name: ".png" before ".xpm", each as given, below
// "icons/", then in the resources.
QString lookupIconPath(const QString &name)
{
    // Each extension is tried in all three folders before the next one: for "net", net.png,
    // icons/net.png and :/icons/net.png come before net.xpm. The first two paths are relative to
    // the working directory.
    static const char *const extensions[] = { ".png", ".xpm" };
    static const char *const folders[] = { "", "icons/", ":/icons/" };
    for (const char *extension : extensions)
        for (const char *folder : folders) {
            const QString path = QLatin1String(folder) + name + QLatin1String(extension);
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

QString typeIconName(unsigned int key)
{
    // The type is the key's top byte. Binary and BitArray share an icon, as do Int and Int64, UInt
    // and UInt64, and the three address types; any other type gets the empty name.
    switch (key >> 24) {
    case 0x00:
    case 0x07:
        return QStringLiteral("i16_data");
    case 0x01:
    case 0x08:
        return QStringLiteral("i16_int");
    case 0x02:
        return QStringLiteral("i16_bool");
    case 0x03:
        return QStringLiteral("i16_string");
    case 0x04:
        return QStringLiteral("i16_date");
    case 0x05:
        return QStringLiteral("i16_time");
    case 0x06:
        return QStringLiteral("i16_datetime");
    case 0x10:
        return QStringLiteral("i16_enum");
    case 0x11:
    case 0x18:
        return QStringLiteral("i16_uint");
    case 0x14:
    case 0x15:
    case 0x16:
        return QStringLiteral("i16_network");
    case 0x19:
        return QStringLiteral("i16_password");
    case 0xFF:
        return QStringLiteral("i16_folder");
    default:
        return QString();
    }
}

} // namespace

QString EnumMapItem::keyText() const
{
    // Example: value 10 with digits 4 gives 0x000A. rightJustified never cuts, so 0x1234 with
    // digits 2 still gives 0x1234.
    if (digits > 0)
        return QLatin1String("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    return QString::number(value);
}

TagMap::TagMap()
{
    initDeviceViewResources();
}

void TagMap::initialize()
{
    // Clearing first makes initialize repeatable: errors and cached icons from an earlier run go
    // too.
    clear();
    mergeDirectory(QStringLiteral(":/maps"));
    const QStringList libraries = QCoreApplication::libraryPaths();
    // Walked from the last library path to the first, so the last path's maps win over earlier
    // ones. The program's own folder is merged last and loses to all the others.
    for (int i = libraries.size() - 1; i >= 0; --i)
        mergeDirectory(libraries.at(i) + QLatin1String("/maps"));
    mergeDirectory(QCoreApplication::applicationDirPath() + QLatin1String("/maps"));
}

void TagMap::mergeDirectory(const QString &dir)
{
    const QDir folder(dir);
    // A missing folder is skipped without a message.
    if (!folder.exists())
        return;
    // Unsorted: when two files in one folder define the same key, the listing order decides which
    // one wins.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries)
        if (entry.fileName().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) && entry.isFile()
            && entry.isReadable())
            mergeFile(entry.filePath());
}

void TagMap::mergeFile(const QString &path)
{
    // A device or a pipe could block or never end.
    QFile file(path);
    QString reason;
    bool refused = false;
    // A refused open is reported as not a regular file instead of with the reason text.
    if (!Tools::openRegularFile(&file, -1, &reason, &refused)) {
        error(tr("Cannot open tag map %1: %2").arg(path, refused ? tr("Not a regular file") : reason));
        return;
    }
    // Within one file a later line for a key replaces the earlier name and texts; across files,
    // the first file that defines a key keeps it.
    QMap<unsigned int, TagMapItem> items;
    // readLine keeps one byte of this room for its terminating NUL, so each piece holds at most
    // MaxLineBytes bytes. A longer line is parsed as several lines, each with its own number.
    QByteArray buffer(MaxLineBytes + 1, '\0');
    for (int number = 1;; ++number) {
        const qint64 n = file.readLine(buffer.data(), buffer.size());
        // Ends at end of file or on a read error; the lines read so far are still merged.
        if (n <= 0)
            break;
        QByteArray line = QByteArray::fromRawData(buffer.constData(), int(n));
        // A UTF-8 byte-order mark is dropped, and only from the first line, so the first key still
        // parses as a number.
        if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        // CRLF becomes LF, so a quoted field left open at the end of the line ends its value the
        // same way under both line endings.
        if (line.endsWith("\r\n")) {
            line.chop(2);
            line.append('\n');
        }
        // A bad line is reported by its number and skipped; the file's other lines still count.
        if (!mergeLine(items, line))
            lineError(path, number);
    }
    // Keys already in the map are not merged into: a later file cannot add named values to a key
    // an earlier file defined.
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        if (!map.contains(it.key()))
            map.insert(it.key(), it.value());
}

bool TagMap::mergeLine(QMap<unsigned int, TagMapItem> &items, const QByteArray &line)
{
    Cursor c{ line.constData(), line.constData() + line.size() };
    skipspc(c);
    // Blank lines, and lines whose first non-space character is #, are comments and count as good.
    if (c.atEnd() || *c.p == '#')
        return true;

    QByteArray key, name, description, help, icon;
    // Key, name and description are required, with commas between them; a line with fewer fields
    // is bad.
    if (!parse_value(c, MaxKeyBytes, &key) || !nextField(c))
        return false;
    if (!parse_value(c, MaxNameBytes, &name) || !nextField(c))
        return false;
    if (!parse_value(c, MaxDescriptionBytes, &description))
        return false;
    // Help and icon are optional. An overlong icon is dropped alone; an overlong help drops both,
    // yet the line stays good.
    if (nextField(c)) {
        const bool helpFits = parse_value(c, MaxHelpBytes, &help);
        if (nextField(c) && !parse_value(c, MaxIconBytes, &icon))
            icon.clear();
        if (!helpFits) {
            help.clear();
            icon.clear();
        }
    }
    // A line whose first three fields are empty is good only without help or icon: ",," is
    // skipped, ",,,x" is bad.
    if (key.isEmpty() && name.isEmpty() && description.isEmpty())
        return help.isEmpty() && icon.isEmpty();

    const int colon = key.indexOf(':');
    unsigned int tag = 0;
    // The tag is the part before any colon. An empty key, tag 0 and text that is not a number make
    // the line bad. Example: "0x10000001:0x0A" gives tag 0x10000001 and named value 10.
    if (!my_atoi(colon < 0 ? key : key.left(colon), &tag) || tag == 0)
        return false;
    if (colon < 0) {
        // operator[] creates the entry when needed; an existing entry keeps its named values, and
        // only its name and texts are replaced.
        TagMapItem &item = items[tag];
        item.key = tag;
        item.name = QString::fromUtf8(name);
        item.description = QString::fromUtf8(description);
        item.help = QString::fromUtf8(help);
        item.icon = QString::fromUtf8(icon);
        return true;
    }
    EnumMapItem value;
    // An empty part after the colon reads as value 0.
    if (!my_atoi(key.mid(colon + 1), &value.value, &value.digits))
        return false;
    value.name = QString::fromUtf8(name);
    value.description = QString::fromUtf8(description);
    value.help = QString::fromUtf8(help);
    value.icon = QString::fromUtf8(icon);
    // A named value may come before its key's own line, and the entry then has an empty name until
    // that line. A second line for the same value replaces the first.
    TagMapItem &item = items[tag];
    item.key = tag;
    item.enums.insert(value.value, value);
    return true;
}

void TagMap::clear()
{
    map.clear();
    errors.clear();
    icons.clear();
}

void TagMap::error(const QString &message)
{
    errors.append(message);
}

void TagMap::lineError(const QString &path, int line)
{
    // The cap counts every message in errors, open failures included. Reaching it adds one more
    // note, then later line errors are dropped, while error() still appends.
    if (errors.size() >= MaxErrors)
        return;
    error(tr("%1: Error in line %2.").arg(path).arg(line));
    if (errors.size() == MaxErrors)
        error(tr("Further error reporting suppressed."));
}

const TagMapItem *TagMap::lookup(unsigned int key) const
{
    const auto it = map.constFind(key);
    // Points into the map, so clear() invalidates it.
    return it == map.constEnd() ? nullptr : &it.value();
}

QIcon TagMap::icon(unsigned int key) const
{
    const TagMapItem *item = lookup(key);
    // The entry's own icon name comes first; otherwise the name for the key's type byte is used.
    const QString name = item && !item->icon.isEmpty() ? item->icon : typeIconName(key);
    // Cached by name, empty name included, so each name is looked up on disk once; the cache is
    // mutable so that icon() can stay const.
    const auto cached = icons.constFind(name);
    if (cached != icons.constEnd())
        return cached.value();
    QString path = name.isEmpty() ? QString() : lookupIconPath(name);
    if (path.isEmpty())
        path = QStringLiteral(":/icons/i16_empty.png");
    const QIcon result(path);
    icons.insert(name, result);
    return result;
}

QString TagMap::typeName(unsigned int key)
{
    // Example: key 0x03000012 has top byte 0x03 and gives String.
    switch (key >> 24) {
    case 0x00:
        return QStringLiteral("Binary");
    case 0x01:
        return QStringLiteral("Int");
    case 0x02:
        return QStringLiteral("Bool");
    case 0x03:
        return QStringLiteral("String");
    case 0x04:
        return QStringLiteral("Date");
    case 0x05:
        return QStringLiteral("Time");
    case 0x06:
        return QStringLiteral("DateTime");
    case 0x07:
        return QStringLiteral("BitArray");
    case 0x08:
        return QStringLiteral("Int64");
    case 0x10:
        return QStringLiteral("Enum");
    case 0x11:
        return QStringLiteral("UInt");
    case 0x14:
        return QStringLiteral("IPv4");
    case 0x15:
        return QStringLiteral("MAC");
    case 0x16:
        return QStringLiteral("IPv6");
    case 0x18:
        return QStringLiteral("UInt64");
    case 0x19:
        return QStringLiteral("Password");
    case 0xFF:
        return QStringLiteral("Section");
    default:
        return QString();
    }
}
