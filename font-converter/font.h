#ifndef FONT_H
#define FONT_H

#include "glyph.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>

class FontHeader;

// Font-wide figures. The font scanner sets the core rectangle, the width
// extremes and the ten character lists; the readers, the import and the
// glyph editor set height and baseline.
class GlyphMetrics
{
public:
    GlyphMetrics() = default;

    // Empties the ten character lists; the figures stay.
    void clearLists();

    QRect core;
    int baseline = -1;
    int height = 0;
    int minWidth = 0;
    int minCoreWidth = 0;
    int maxWidth = 0;
    int maxCoreWidth = 0;
    QString leftAligned;
    QString rightAligned;
    QString topAligned;
    QString bottomAligned;
    QString widest;
    QString narrowest;
    QString widestCore;
    QString narrowestCore;
    QString invalid;
    QString tallest;
};

// The lowest inked row of a glyph from its last row up to row 1; 0 when no
// such row holds ink.
int find_baseline(const Glyph &glyph);

// The bitmap font being edited: glyphs by code point, the font-wide metrics
// and name. Structural changes of the glyph map happen inside nestable change
// brackets; views hear mapAboutToChange before the first change and
// mapChanged after the last. Readers and writers report failure by their
// result and leave the reason in errorString.
class Font : public QObject
{
    Q_OBJECT

public:
    explicit Font(QObject *parent = nullptr);

    void beginChange();
    void endChange();

    Glyph *at(QChar ch);
    const Glyph *at(QChar ch) const;
    Glyph *add(QChar ch);
    bool moveGlyph(QChar from, QChar to);
    bool deleteGlyph(QChar ch);
    void clear();

    // The code points in ascending order: the glyph table's rows.
    const QList<QChar> &characterList() const;
    int indexOf(QChar ch) const;
    QChar codepoint(int row) const;
    bool containsIndex(int row) const;

    void findBaseline();

    // The formats saveFont can write: "cfn", "tfn" and "lfn".
    static bool isValidFormat(const QByteArray &format);

    // Reads a font file of any known format in place of the font's content;
    // the format tag, or empty with the reason in errorString.
    QByteArray loadFont(const QString &path);
    // What loadFont does with the bytes once they are read; the path's
    // ending chooses between the text formats.
    QByteArray loadFontData(const QByteArray &data, const QString &path);
    bool saveFont(const QString &path, const QByteArray &format);

    // The formats that are only read: PC Screen Fonts 1 and 2, text fonts.
    QByteArray loadPSF(const QByteArray &data);
    QByteArray loadPSF1(const QByteArray &data);
    QByteArray loadPSF2(const QByteArray &data);
    QByteArray loadTXT(const QByteArray &data);
    QByteArray loadFXT(const QByteArray &data);

    // The two small formats (codes up to 255), read whole from a decoded file.
    QByteArray loadCFN(const FontHeader &header, const QByteArray &data);
    QByteArray loadTFN(const FontHeader &header, const QByteArray &data);
    bool saveCFN(const QString &path);
    bool saveTFN(const QString &path);

    // The large format.
    QByteArray loadLarge(const FontHeader &header, const QByteArray &data);
    bool decodeGlyphLarge(const FontHeader &header, const QByteArray &data, QChar ch, int offset);
    bool saveLarge(const QString &path);

    GlyphMetrics metrics;
    QString errorString;
    QString name;

signals:
    void mapAboutToChange();
    void glyphMoved(QChar old_codepoint, QChar new_codepoint);
    void glyphDeleted(QChar codepoint);
    void mapChanged();

private:
    // What a format can hold; writers refuse a font beyond it.
    struct Limits
    {
        int maxValue;      // height, baseline and widths
        int minBearing;
        int maxBearing;
        bool bearings;     // whether the records store lb and rb
    };
    bool withinLimits(const Limits &limits, const QList<const Glyph *> &stored);
    bool withinLength(qint64 length, qint64 limit);

    QByteArray loadSmall(const FontHeader &header, const QByteArray &data, bool bearings);
    bool saveSmall(const QString &path, int mode);
    bool writeFile(const QString &path, const QByteArray &bytes);
    void placeGlyph(QChar ch, const QImage &image, int width, int *baseline);

    QMap<QChar, Glyph> glyphs;
    mutable QList<QChar> characterCache;
    int changeDepth = 0;

    // While a large font is read: images of records already decoded, by
    // offset, and the bitmap bytes that the distinct records may still take.
    QHash<qint64, QImage> largeRecords;
    qint64 largeBudget = -1;
};

#endif
