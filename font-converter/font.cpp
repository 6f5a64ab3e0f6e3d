/*
 * Keeps a font's glyphs in a map ordered by code point, with a lazily rebuilt list of its keys
 * that gives the table's row order and is cleared after every structural change. Edits run inside
 * a depth-counted change bracket whose outermost begin and end send the signals views watch. It
 * also finds the baseline from reference letters, checks a font against a format's limits before
 * writing, and leaves the first reason a check or save fails in errorString.
 */
#include "font.h"

#include <savefile.h>

#include <algorithm>

void GlyphMetrics::clearLists()
{
    leftAligned.clear();
    rightAligned.clear();
    topAligned.clear();
    bottomAligned.clear();
    widest.clear();
    narrowest.clear();
    widestCore.clear();
    narrowestCore.clear();
    invalid.clear();
    tallest.clear();
}

int find_baseline(const Glyph &glyph)
{
    for (int y = glyph.height() - 1; y >= 1; --y)
        for (int x = 0; x < glyph.width; ++x)
            if (glyph.pixel(x, y))
                return y;
    return 0;
}

Font::Font(QObject *parent)
    : QObject(parent)
{
    clear();
}

void Font::beginChange()
{
    // Only the outermost bracket signals, so nested calls such as add inside a model insert send a
    // single pair.
    if (++changeDepth == 1)
        emit mapAboutToChange();
}

void Font::endChange()
{
    // An unmatched endChange is ignored rather than letting the depth go negative.
    if (changeDepth == 0)
        return;
    if (--changeDepth == 0)
        emit mapChanged();
}

Glyph *Font::at(QChar ch)
{
    auto it = glyphs.find(ch);
    return it == glyphs.end() ? nullptr : &it.value();
}

const Glyph *Font::at(QChar ch) const
{
    auto it = glyphs.constFind(ch);
    return it == glyphs.constEnd() ? nullptr : &it.value();
}

Glyph *Font::add(QChar ch)
{
    // Readers add in ascending order: a code point above the last one goes
    // to the end without a search.
    const bool last = glyphs.isEmpty() || glyphs.lastKey() < ch;
    // A code point already present returns the existing glyph and sends no change signals.
    if (!last) {
        if (Glyph *existing = at(ch))
            return existing;
    }
    beginChange();
    Glyph glyph(this);
    glyph.codepoint = ch;
    Glyph *added = last ? &glyphs.insert(glyphs.constEnd(), ch, glyph).value() : &glyphs.insert(ch, glyph).value();
    characterCache.clear();
    endChange();
    return added;
}

bool Font::moveGlyph(QChar from, QChar to)
{
    if (from == to)
        return true;
    auto it = glyphs.find(from);
    if (it == glyphs.end() || glyphs.contains(to))
        return false;
    beginChange();
    // The glyph is copied out before erasing, renumbered and put back under the new key;
    // glyphMoved goes out inside the bracket, before mapChanged.
    Glyph glyph = it.value();
    glyphs.erase(it);
    glyph.codepoint = to;
    glyphs.insert(to, glyph);
    characterCache.clear();
    emit glyphMoved(from, to);
    endChange();
    return true;
}

bool Font::deleteGlyph(QChar ch)
{
    if (!glyphs.contains(ch))
        return false;
    beginChange();
    glyphs.remove(ch);
    characterCache.clear();
    emit glyphDeleted(ch);
    endChange();
    return true;
}

void Font::clear()
{
    beginChange();
    name = QString();
    metrics = GlyphMetrics();
    glyphs.clear();
    characterCache.clear();
    endChange();
}

const QList<QChar> &Font::characterList() const
{
    // An empty cache means a change cleared it, so the keys are taken again; for an empty font
    // that happens on every call.
    if (characterCache.isEmpty())
        characterCache = glyphs.keys();
    return characterCache;
}

int Font::indexOf(QChar ch) const
{
    // The list is in ascending order: a binary search finds the row.
    const QList<QChar> &list = characterList();
    // With rows A, C and D, C gives 1; B lands on C, does not match and gives -1.
    const auto it = std::lower_bound(list.cbegin(), list.cend(), ch);
    return it != list.cend() && *it == ch ? int(it - list.cbegin()) : -1;
}

QChar Font::codepoint(int row) const
{
    return containsIndex(row) ? characterList().at(row) : QChar(0);
}

bool Font::containsIndex(int row) const
{
    return row >= 0 && row < characterList().size();
}

void Font::findBaseline()
{
    static const char reference[] = "WME0123456789ABCDFGHIJKLNOPQRSTUVXYZ";
    const int height = metrics.height;
    int found = 0;
    if (height != 0) {
        // Only the first reference character present counts, even without ink: with height 16 and
        // W's lowest ink on row 12 the baseline is 12; without W, M is tried next.
        for (const char *c = reference; *c; ++c)
            if (const Glyph *glyph = at(QLatin1Char(*c))) {
                found = find_baseline(*glyph);
                break;
            }
    }
    // A found row of 0 and a missing glyph both give the bottom row; a height of 0 gives -1.
    metrics.baseline = found > 0 ? found : height - 1;
}

bool Font::isValidFormat(const QByteArray &format)
{
    return format == "cfn" || format == "tfn" || format == "lfn";
}

bool Font::withinLimits(const Limits &limits, const QList<const Glyph *> &stored)
{
    const int height = metrics.height;
    // Checks run in order and the first failure sets errorString and stops; a font with no glyphs
    // to store still needs valid height, baseline and widths.
    if (height < 1 || height > limits.maxValue) {
        errorString = tr("The font height %1 cannot be stored: this format holds heights of 1 to %2.")
                          .arg(height).arg(limits.maxValue);
        return false;
    }
    if (metrics.baseline < 0 || metrics.baseline >= height) {
        errorString = tr("The baseline %1 cannot be stored: it must lie within the font height (0 to %2).")
                          .arg(metrics.baseline).arg(height - 1);
        return false;
    }
    if (metrics.maxWidth < 1 || metrics.maxWidth > limits.maxValue || metrics.minWidth < 0
        || metrics.minWidth > metrics.maxWidth) {
        errorString = tr("The widths %1 to %2 cannot be stored: this format holds widths of 1 to %3.")
                          .arg(metrics.minWidth).arg(metrics.maxWidth).arg(limits.maxValue);
        return false;
    }
    for (const Glyph *glyph : stored) {
        const int code = glyph->codepoint.unicode();
        if (glyph->width > limits.maxValue) {
            errorString = tr("Character %1 is %2 pixels wide: this format holds widths up to %3.")
                              .arg(code).arg(glyph->width).arg(limits.maxValue);
            return false;
        }
        // Formats whose records lack bearings skip the two bearing checks.
        if (!limits.bearings)
            continue;
        if (glyph->lb < limits.minBearing || glyph->lb > limits.maxBearing || glyph->rb < limits.minBearing
            || glyph->rb > limits.maxBearing) {
            errorString = tr("Character %1 has bearings %2 and %3: this format holds bearings of %4 to %5.")
                              .arg(code).arg(glyph->lb).arg(glyph->rb).arg(limits.minBearing).arg(limits.maxBearing);
            return false;
        }
        // The reader refuses such a record: it would be the end of the file.
        if (glyph->lb > glyph->width - glyph->rb) {
            // Width 4 with lb 3 and rb 2 fails, since 3 is more than 4 - 2.
            errorString = tr("Character %1 runs backwards (lb=%2 width=%3 rb=%4).")
                              .arg(code).arg(glyph->lb).arg(glyph->width).arg(glyph->rb);
            return false;
        }
    }
    return true;
}

bool Font::withinLength(qint64 length, qint64 limit)
{
    if (length <= limit)
        return true;
    errorString = tr("The font needs %1 bytes: this format holds at most %2.").arg(length).arg(limit);
    return false;
}

// Writers build the whole file in memory and save it in one go: a failed
// save leaves the old file in place.
bool Font::writeFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    // SaveFile's reason replaces errorString only on failure.
    if (SaveFile::writeNoWait(path, bytes, &error))
        return true;
    errorString = error;
    return false;
}
