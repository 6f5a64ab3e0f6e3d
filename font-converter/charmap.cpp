/*
 * Holds the map from destination to source character, reads and writes its text form, and shows it
 * as an editable three-column table. Loading reads the device in chunks, joins them into whole
 * lines and parses each line into a table of 65536 slots indexed by destination; only then is the
 * map rebuilt in destination order, so a bad line still leaves the entries read before it. Saving
 * writes each entry as a decimal key and a hexadecimal value. The model's rows are a snapshot of
 * the map's keys, so every change to the map must be followed by refresh().
 */
#include "charmap.h"

#include "numbers.h"
#include "regularfile.h"
#include "savefile.h"
#include "code-text.h"

#include <QFile>
#include <QLoggingCategory>
#include <QVector>

#include <cstring>

Q_LOGGING_CATEGORY(lcCharMap, "glyphkiln.charmap")

CharacterMap::CharacterMap()
{
    reset();
}

void CharacterMap::reset()
{
    // Cleared first, so nothing loaded from a file survives a reset.
    map.clear();
    for (ushort c = 0x20; c <= 0x7F; ++c)
        map.insert(QChar(c), QChar(c));
    for (ushort c = 0xA0; c <= 0xFF; ++c)
        map.insert(QChar(c), QChar(c));
    // Replaces the value the loop above gave U+00A4; the map keeps one source per destination.
    map.insert(QChar(0xA4), QChar(0x20AC));
    map.insert(QChar(0x20AC), QChar(0x20AC));
}

namespace {

// A piece of a line, looked at in place.
struct Span
{
    const char *begin;
    const char *end;

    bool isEmpty() const { return begin == end; }
    // Without the blanks at both ends (as QByteArray::trimmed sees them).
    Span trimmed() const
    {
        // Blank means a space or one of the control characters from tab through carriage return,
        // so a "\r" left at a line's end is dropped here.
        auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        Span s = *this;
        while (s.begin < s.end && blank(*s.begin))
            ++s.begin;
        while (s.end > s.begin && blank(s.end[-1]))
            --s.end;
        return s;
    }
    // Where c stands, or the end.
    const char *find(char c) const
    {
        // The length is end minus begin, so a span must never have its end before its begin.
        const void *at = memchr(begin, c, size_t(end - begin));
        return at ? static_cast<const char *>(at) : end;
    }
};

// The whole span must be digits of one base. Examples: "0x41" is read as hexadecimal 65, "017" as
// octal 15, and "0" alone as decimal 0, since a lone zero is not taken as an octal prefix.
int parseNumber(Span text)
{
    int base = 10;
    const char *p = text.begin;
    const qptrdiff length = text.end - text.begin;
    if (length > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (length > 1 && p[0] == '0') {
        base = 8;
        p += 1;
    }
    // An empty span, or nothing left after a prefix, is no number.
    if (p >= text.end)
        return -1;
    int value = 0;
    for (; p < text.end; ++p) {
        const int digit = Numbers::cton(static_cast<unsigned char>(*p));
        if (digit < 0 || digit >= base)
            return -1;
        value = value * base + digit;
        // Checked at every digit, so the value is at most 0xFFFF before the next multiplication
        // and int never overflows; "65536" gives -1.
        if (value > 0xFFFF)
            return -1;
    }
    return value;
}

} // namespace

int CharacterMap::parseNumber(const QByteArray &text)
{
    // No trimming is done here: the text must be the number alone.
    return ::parseNumber(Span{ text.constData(), text.constData() + text.size() });
}

bool CharacterMap::loadMap(const QString &path)
{
    QFile file(path);
    QString reason;
    // The reason is not passed on; on failure this returns before the map is touched.
    if (!Tools::openRegularFile(&file, MaxFileSize, &reason))
        return false;
    return loadMap(file);
}

bool CharacterMap::loadMap(QIODevice &device)
{
    // The entries are gathered by destination (-1: none), so that a range
    // costs no more than filling its part of the table, and become the map
    // at the end, after a bad line too.
    QVector<int> sources(0x10000, -1);
    const bool ok = readLines(device, sources.data());
    map.clear();
    // Ascending destinations let each insert go at the end of the QMap. A destination set by
    // several lines keeps the last line's source.
    for (int dest = 0; dest < sources.size(); ++dest) {
        if (sources.at(dest) >= 0)
            map.insert(map.cend(), QChar(dest), QChar(sources.at(dest)));
    }
    return ok;
}

// The lines of the file until its end (true) or the first bad line (false).
bool CharacterMap::readLines(QIODevice &device, int *sources)
{
    char chunk[4096];
    QByteArray line;
    line.reserve(sizeof chunk);     // reserved: emptying it keeps the room
    int rangeEntries = 0;
    while (!device.atEnd()) {
        // A whole line, in pieces: until its end, the end of the input, or
        // once it is longer than a line may be.
        line.resize(0);
        do {
            // A line longer than the chunk arrives in several reads and is joined in `line`.
            const qint64 read = device.readLine(chunk, sizeof chunk);
            // Zero or less at the end of the input ends the last line; anywhere else it is a
            // failed read.
            if (read <= 0) {
                if (!device.atEnd())
                    return false;   // a read error
                break;
            }
            line.append(chunk, int(read));
        } while (!line.endsWith('\n') && line.size() <= MaxLineLength);
        if (line.endsWith('\n'))
            line.chop(1);
        // A line that grew past the limit is refused here, after at most one chunk beyond the
        // limit was read.
        if (line.size() > MaxLineLength || !readEntry(line, sources, &rangeEntries))
            return false;
    }
    return true;
}

// One line of the file: false when it breaks the grammar.
bool CharacterMap::readEntry(const QByteArray &line, int *sources, int *rangeEntries)
{
    Span text{ line.constData(), line.constData() + line.size() };
    // The comment is cut off before trimming, so "65 = 66 # note" reads as "65 = 66".
    text.end = text.find('#');
    text = text.trimmed();
    if (text.isEmpty())
        return true;
    // The first "=" splits the line; a line without one breaks the grammar.
    const char *eq = text.find('=');
    if (eq == text.end)
        return false;
    const int dest = ::parseNumber(Span{ text.begin, eq }.trimmed());
    const Span source = Span{ eq + 1, text.end }.trimmed();
    if (dest < 0)
        return false;

    // A source without "-" is a single character. A minus sign is no digit, so "-5" gives an empty
    // first number and fails.
    const char *dash = source.find('-');
    if (dash == source.end) {
        const int src = ::parseNumber(source);
        if (src < 0)
            return false;
        qCDebug(lcCharMap, "0x%04X=0x%04X", dest, src);
        // A later line for the same destination overwrites this entry.
        sources[dest] = src;
        return true;
    }

    const int first = ::parseNumber(Span{ source.begin, dash }.trimmed());
    const int last = ::parseNumber(Span{ dash + 1, source.end }.trimmed());
    // Destinations are 16-bit: a range running past U+FFFF is refused rather
    // than continued from U+0000.
    if (first < 0 || last < first || dest + (last - first) > 0xFFFF)
        return false;
    *rangeEntries += last - first + 1;
    // Counted over the whole file; each line adds at most 65536, so the sum stays far within int.
    if (*rangeEntries > MaxRangeEntries)
        return false;
    qCDebug(lcCharMap, "0x%04X=0x%04X..0x%04X", dest, first, last);
    // Example: "0x41 = 0x61 - 0x7A" makes 26 entries, destinations 65..90 from sources 97..122.
    for (int src = first; src <= last; ++src)
        sources[dest + src - first] = src;
    return true;
}

QByteArray CharacterMap::toText() const
{
    QByteArray text;
    // Only an estimate: "65 = 0x0041\n" takes 12 bytes, the longest entry 15.
    text.reserve(map.size() * 14);
    // Room for the longest line, "65535 = 0xFFFF\n", with its terminating NUL.
    char line[24];
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The key in decimal and the value as four hexadecimal digits; loadMap reads both
        // notations back.
        const int length = qsnprintf(line, sizeof line, "%u = 0x%04X\n", unsigned(it.key().unicode()),
                                     unsigned(it.value().unicode()));
        text.append(line, length);
    }
    return text;
}

bool CharacterMap::saveMap(const QString &path) const
{
    return SaveFile::writeNoWait(path, toText());
}

CharacterMapModel::CharacterMapModel(CharacterMap *map, QObject *parent)
    : QAbstractItemModel(parent), map(map), glyphFont(QStringLiteral("Code2000"), 12)
{
    refresh();
}

void CharacterMapModel::refresh()
{
    // The rows are a copy of the keys, so each later change of the map needs another refresh()
    // before views ask for rows again.
    beginResetModel();
    keys = map->map.keys();
    endResetModel();
    if (!keys.isEmpty())
        emit dataChanged(index(0, 0), index(keys.size() - 1, columnCount() - 1));
}

QModelIndex CharacterMapModel::index(int row, int column, const QModelIndex &parent) const
{
    // A flat table: no child rows and three columns.
    if (parent.isValid() || row < 0 || row >= keys.size() || column < 0 || column >= 3)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex CharacterMapModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int CharacterMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

int CharacterMapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CharacterMapModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= keys.size() || index.column() > 2)
        return QVariant();
    // Row order is the map's key order, ascending destination.
    const QChar dest = keys.at(row);
    const QChar source = map->map.value(dest);
    // Columns 1 and 2 both show the source: as a code in column 1 and as the character itself in
    // column 2. Example: for the default entry at U+00A4, column 0 shows "164" and column 1
    // "U+20AC".
    const QChar shown = index.column() == 0 ? dest : source;
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 2 ? QString(source) : codeText(shown);
    case Qt::ToolTipRole:
        return codeName(shown);
    case Qt::FontRole:
        if (index.column() == 2)
            return glyphFont;
        return QVariant();
    default:
        return QVariant();
    }
}

bool CharacterMapModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    // Only existing rows are edited; column 0 holds the key and is refused below.
    if (role != Qt::EditRole || !index.isValid() || row < 0 || row >= keys.size())
        return false;
    if (index.column() != 1 && index.column() != 2)
        return false;
    if (!setSource(keys.at(row), value.toString(), index.column()))
        return false;
    // An empty text removed the row, so the rows are rebuilt.
    refresh();
    return true;
}

// Column 1 takes a number ("U+" counts as "0x"), column 2 the character
// itself; an empty text removes the entry.
bool CharacterMapModel::setSource(QChar dest, const QString &text, int column)
{
    if (text.isEmpty()) {
        map->map.remove(dest);
        return true;
    }
    if (column == 2) {
        // Exactly one UTF-16 unit: a character outside the Basic Multilingual Plane takes two and
        // is refused.
        if (text.size() != 1)
            return false;
        map->map[dest] = text.at(0);
        return true;
    }
    const int source = parseCodeText(text);
    // 0xFFFF is refused as a source even though parseCodeText accepts it.
    if (source < 0 || source > 0xFFFE)
        return false;
    map->map[dest] = QChar(source);
    return true;
}

QVariant CharacterMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case 0: return tr("Dest");
    case 1: return tr("Source");
    case 2: return tr("Glyph");
    default: return QVariant();
    }
}

Qt::ItemFlags CharacterMapModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
