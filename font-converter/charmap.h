#ifndef CHARMAP_H
#define CHARMAP_H

#include <QAbstractItemModel>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>

class QIODevice;

// Which character of an installed font is drawn for which glyph of the bitmap
// font: destination code point (the glyph to make) to source code point (the
// character to render), ordered by destination.
//
// The file form is a text of lines "destination = source", numbers in C
// notation (0x hexadecimal, leading 0 octal, else decimal); a source may be a
// range "A - B" for the destinations from the line's onwards; "#" starts a
// comment. Saved, each entry is written as "65 = 0x0041".
class CharacterMap
{
public:
    CharacterMap();

    // The default: U+0020..U+007F and U+00A0..U+00FF to themselves, except
    // U+00A4 to the euro sign, and the euro sign to itself.
    void reset();

    // Replaces the map by the file's entries. False when the file cannot be
    // opened (the map stays as it was) or at the first bad line (the entries
    // before it stay, the rest is not read).
    bool loadMap(const QString &path);
    // The same from an open device.
    bool loadMap(QIODevice &device);
    // Writes the whole map, or nothing; false when the file could not be
    // written completely.
    bool saveMap(const QString &path) const;
    // The saved form.
    QByteArray toText() const;

    // A number in C notation within 0..65535, the whole text; -1 otherwise.
    static int parseNumber(const QByteArray &text);

    // The longest line a map file may hold, without its line end.
    static const int MaxLineLength = 65536;
    // How many entries the ranges of one file may make together: sixteen
    // times every code point. A short line can ask for 65536 entries, so a
    // file of such lines is refused before it costs much time.
    static const int MaxRangeEntries = 16 * 65536;
    // A map file above this size is refused unread: a line for every code
    // point with a comment takes a few megabytes.
    static constexpr qint64 MaxFileSize = 16 << 20;

    QMap<QChar, QChar> map;

private:
    bool readLines(QIODevice &device, int *sources);
    bool readEntry(const QByteArray &line, int *sources, int *rangeEntries);
};

// The character map as a table of three columns: destination, source and the
// source character drawn in a font that covers most of Unicode. Sources are
// edited in place; the import panel calls refresh() after changing the map
// itself.
class CharacterMapModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    CharacterMapModel(CharacterMap *map, QObject *parent = nullptr);

    void refresh();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool setSource(QChar dest, const QString &text, int column);

    CharacterMap *map;
    QList<QChar> keys;
    QFont glyphFont;
};

#endif
