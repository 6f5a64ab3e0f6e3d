// The large font format "lfn": any code point up to U+FFFF, signed bearings,
// the font's name, and only the ink columns of each glyph as a bit stream of
// 32-bit little-endian words.
#include "font-header.h"

#include "font.h"

#include <QLoggingCategory>
#include <QVector>
#include <QtEndian>

Q_LOGGING_CATEGORY(lcLargeFont, "glyphkiln.font.lfn")

namespace {

const int HeaderSize = 64;
// What Font::loadFont reads of a file at most: a larger font could not be
// opened again.
const qint64 LargeFileLimit = 64 * 1024 * 1024;

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

void padTo(QByteArray &block, int modulus, int remainder)
{
    while (block.size() % modulus != remainder)
        block.append('\0');
}

// Bytes of a glyph's bitmap as written: the stream of columns lb ..
// width - rb - 1 over all rows, cut to the bytes that hold bits.
qint64 bitmapBytes(const Glyph &glyph, int height)
{
    return (qint64(glyph.width - glyph.lb - glyph.rb) * height + 7) / 8;
}

struct LutItem
{
    quint16 codepoint;
    int offset;
};

} // namespace

bool Font::saveLarge(const QString &path)
{
    FontHeader header;
    header.mode = 3;
    header.maxwidth = metrics.maxWidth;
    header.minwidth = metrics.minWidth;
    header.height = metrics.height;
    header.baseline = metrics.baseline;
    // Offsets count from the file's start: the 64-byte header comes first, then the name block,
    // the two lookup tables and the glyph data, in that order.
    qint64 position = HeaderSize;

    QByteArray nameBlock;
    if (!name.isEmpty()) {
        // The name is written as Latin-1 with a terminating zero and padded to a multiple of 4;
        // "Fixed" takes 5 + 1 bytes, padded to 8. An empty name leaves name_offset at 0, which the
        // reader takes as having no name.
        nameBlock = name.toLatin1();
        nameBlock.append('\0');
        padTo(nameBlock, 4, 0);
        header.name_offset = int(position);
        position += nameBlock.size();
    }

    // Glyphs of width 0 are not written at all.
    QList<const Glyph *> stored;
    for (auto it = glyphs.cbegin(); it != glyphs.cend(); ++it)
        if (it.value().width > 0)
            stored << &it.value();
    if (stored.isEmpty()) {
        errorString = tr("The font is empty");
        return false;
    }
    if (!withinLimits(Limits{ 65535, -32768, 32767, true }, stored))
        return false;

    // Codes below 256 go to the direct table from low to high, which are the first and last such
    // codes in the map's iteration order. With no code below 256, both stay 0 and a single entry
    // for code 0 is still written. Codes from 256 up go to the pair table.
    int low = 0, high = 0, unicodeCount = 0;
    bool anyLow = false;
    qint64 dataSize = 0;
    for (const Glyph *glyph : qAsConst(stored)) {
        const int c = glyph->codepoint.unicode();
        if (c < 256) {
            low = anyLow ? low : c;
            high = c;
            anyLow = true;
        } else {
            ++unicodeCount;
        }
        // This estimate has to match the write loop below: each record starts at 2 more than a
        // multiple of 4, so that after its 6-byte head the bitmap starts on a word boundary. A
        // size of 9 grows by 1, and a size of 12 grows by 2.
        dataSize += (6 - dataSize % 4) % 4;  // to 2 more than a multiple of 4
        dataSize += 6 + bitmapBytes(*glyph, header.height);
    }
    // The data is rounded up to whole words, and 4 zero bytes follow it, as at the end of the
    // write loop.
    dataSize = (dataSize + 3) / 4 * 4 + 4;
    // One terminating entry is added, and one more when needed to fill the last pair: 3 entries
    // become 4, and 2 entries become 4.
    if (unicodeCount)
        unicodeCount += 1 + (unicodeCount + 1) % 2;
    const qint64 tables = 4 * qint64(high - low + 1) + 6 * qint64(unicodeCount);
    if (!withinLength(position + tables + dataSize, LargeFileLimit))
        return false;

    header.first_char = low;
    header.last_char = high;

    // Glyph data, with each record's place inside the block.
    QByteArray data;
    data.reserve(int(dataSize));
    QVector<int> lowOffsets(256, -1);
    QVector<LutItem> lut;
    for (const Glyph *glyph : qAsConst(stored)) {
        // See the dataSize estimate above. The data offset in the file is a multiple of 4, so the
        // bitmap words are aligned in the file too.
        padTo(data, 4, 2);
        const int c = glyph->codepoint.unicode();
        if (c < 256)
            lowOffsets[c] = data.size();
        else
            lut.append(LutItem{ quint16(c), data.size() });

        uchar head[6];
        qToLittleEndian<qint16>(qint16(glyph->lb), head);
        qToLittleEndian<quint16>(quint16(glyph->width), head + 2);
        qToLittleEndian<qint16>(qint16(glyph->rb), head + 4);
        data.append(reinterpret_cast<const char *>(head), 6);

        // The ink columns of all rows form one bit stream with no row padding, filled from the low
        // bit of each 32-bit word. A partial last word is cut to the bytes that hold bits.
        quint32 word = 0;
        int bits = 0;
        uchar out[4];
        for (int y = 0; y < header.height; ++y)
            for (int x = glyph->lb; x < glyph->width - glyph->rb; ++x) {
                if (glyph->pixel(x, y))
                    word |= 1u << bits;
                if (++bits == 32) {
                    qToLittleEndian<quint32>(word, out);
                    data.append(reinterpret_cast<const char *>(out), 4);
                    word = 0;
                    bits = 0;
                }
            }
        if (bits) {
            qToLittleEndian<quint32>(word, out);
            data.append(reinterpret_cast<const char *>(out), (bits + 7) / 8);
        }
    }
    // After the cut last word, this padding completes it. The reader requires whole words to lie
    // in the file.
    padTo(data, 4, 0);
    data.append(4, '\0');

    // The offset table of the direct codes directly follows the name block.
    header.char_table_offset = int(position);
    position += 4 * qint64(high - low + 1);
    if (!lut.isEmpty()) {
        lut.append(LutItem{ 0, -1 });
        if (lut.size() % 2)
            lut.append(LutItem{ 0, -1 });
        header.unicode_table_offset = int(position);
        position += 6 * qint64(lut.size());
    }
    // The tables and the name block all have sizes that are multiples of 4, so dataOffset is one
    // as well.
    const int dataOffset = int(position);
    header.length = int(position + data.size());

    // An entry is the record's offset in the file, which is always at least 64. Codes without a
    // glyph keep 0, which the reader skips.
    QByteArray codeTable(4 * (high - low + 1), '\0');
    for (int c = low; c <= high; ++c)
        if (lowOffsets.at(c) >= 0)
            qToLittleEndian<quint32>(quint32(dataOffset + lowOffsets.at(c)),
                                     reinterpret_cast<uchar *>(codeTable.data()) + 4 * (c - low));

    QByteArray unicodeTable(6 * lut.size(), '\0');
    uchar *u = reinterpret_cast<uchar *>(unicodeTable.data());
    for (int i = 0; i < lut.size(); ++i) {
        // A pair: code point A, code point B, offset A, offset B.
        uchar *pair = u + 12 * (i / 2);
        const bool second = i % 2;
        qToLittleEndian<quint16>(lut.at(i).codepoint, pair + (second ? 2 : 0));
        // The terminating entries write code 0 and offset 0. The reader stops at either of them.
        const quint32 offset = lut.at(i).offset < 0 ? 0 : quint32(dataOffset + lut.at(i).offset);
        qToLittleEndian<quint32>(offset, pair + (second ? 8 : 4));
    }

    return writeFile(path, header.encodeLarge() + nameBlock + codeTable + unicodeTable + data);
}

QByteArray Font::loadLarge(const FontHeader &header, const QByteArray &data)
{
    const qint64 size = data.size();
    const uchar *p = bytes(data);

    // Offsets are read as unsigned 32-bit numbers, so a negative int field cannot point before the
    // file. Without a terminating zero, the name runs to the end of the file.
    if (header.name_offset != 0) {
        const qint64 at = quint32(header.name_offset);
        if (at >= size) {
            errorString = tr("Name invalid");
            return QByteArray();
        }
        const int end = data.indexOf('\0', int(at));
        name = QString::fromLatin1(data.mid(int(at), end < 0 ? -1 : end - int(at)));
    }

    // Records are decoded once per offset; the distinct ones together may
    // not take more bitmap bytes than the file holds, so that records laid
    // over one another cannot multiply the memory a small file asks for.
    largeRecords.clear();
    // The budget starts at the file size. Reset clears the cache and sets the budget to -1 on
    // every return, so that decodeGlyphLarge called outside this function neither caches nor
    // charges.
    largeBudget = size;
    struct Reset
    {
        Font *font;
        ~Reset()
        {
            font->largeRecords.clear();
            font->largeBudget = -1;
        }
    } reset{ this };

    if (header.char_table_offset != 0 && header.first_char <= header.last_char) {
        const qint64 table = quint32(header.char_table_offset);
        for (int c = header.first_char; c <= header.last_char; ++c) {
            const qint64 at = table + 4 * qint64(c - header.first_char);
            if (at + 4 > size) {
                errorString = tr("Character lookup table invalid");
                return QByteArray();
            }
            const quint32 entry = qFromLittleEndian<quint32>(p + at);
            if (entry != 0 && !decodeGlyphLarge(header, data, QChar(c), int(entry)))
                return QByteArray();
        }
    }

    if (header.unicode_table_offset == 0)
        return QByteArrayLiteral("lfn");

    // The table is read in 12-byte pairs, and the whole pair must lie in the file even when its
    // first entry ends the list. The loop ends only by returning.
    for (qint64 at = quint32(header.unicode_table_offset);; at += 12) {
        if (at + 12 > size) {
            errorString = tr("Unicode lookup table invalid");
            return QByteArray();
        }
        for (int entry = 0; entry < 2; ++entry) {
            const quint16 code = qFromLittleEndian<quint16>(p + at + 2 * entry);
            const quint32 offset = qFromLittleEndian<quint32>(p + at + 4 + 4 * entry);
            if (code == 0 || offset == 0)
                return QByteArrayLiteral("lfn");
            if (!decodeGlyphLarge(header, data, QChar(code), int(offset)))
                return QByteArray();
        }
    }
}

bool Font::decodeGlyphLarge(const FontHeader &header, const QByteArray &data, QChar ch, int offset)
{
    const qint64 size = data.size();
    // The offset is an unsigned 32-bit number of the file.
    const qint64 at = quint32(offset);
    // This check requires at + 6 <= size, so the 6-byte head is inside the file.
    if (at + 5 >= size) {
        errorString = tr("Glyph index invalid");
        return false;
    }
    const uchar *p = bytes(data);
    const int lb = qFromLittleEndian<qint16>(p + at);
    const int w = qFromLittleEndian<quint16>(p + at + 2);
    const int rb = qFromLittleEndian<qint16>(p + at + 4);
    qCDebug(lcLargeFont, "0x%02X: lb=%d rb=%d wi=%d", ch.unicode(), lb, rb, w);

    // Once this passes, the ink column count n = w - lb - rb is never negative.
    if (lb > w - rb) {
        errorString = tr("Glyph runs backwards (ch=%1 lb=%2 width=%3 rb=%4 at offset %5)")
                          .arg(ch.unicode()).arg(lb).arg(w).arg(rb).arg(at);
        return false;
    }

    QImage image;
    const auto known = largeRecords.constFind(at);
    // A record that has already been decoded at the same offset is reused. It costs nothing
    // against the budget.
    if (known != largeRecords.constEnd()) {
        image = known.value();
    } else {
        // Every word of the bitmap must lie in the file before the image is
        // made: the record's own figures could ask for a gigabyte.
        const int n = w - lb - rb;
        const int height = header.height;
        // For example, 7 ink columns by 12 rows are 84 bits, which take 3 words, or 12 bytes after
        // the head.
        const qint64 bits = qint64(n) * height;
        const qint64 words = (bits + 31) / 32;
        if (height < 0 || at + 6 + 4 * words > size) {
            errorString = tr("Glyph runs over end of file (ch=%1 lb=%2 width=%3 rb=%4 at offset %5)")
                              .arg(ch.unicode()).arg(lb).arg(w).arg(rb).arg(at + 6);
            return false;
        }
        // The budget charges 4 bytes per word for each distinct record. Once the decoded bitmaps
        // exceed the file size, reading fails.
        if (largeBudget >= 0) {
            largeBudget -= 4 * words;
            if (largeBudget < 0) {
                errorString = tr("Glyph data overlaps other glyphs (ch=%1 lb=%2 width=%3 rb=%4 at offset %5)")
                                  .arg(ch.unicode()).arg(lb).arg(w).arg(rb).arg(at);
                return false;
            }
        }

        image = QImage(n, height, QImage::Format_Mono);
        image.setColorTable(Glyph::inkColors());
        image.fill(0);
        const uchar *stream = p + at + 6;
        uchar *pixels = image.bits();
        const int stride = image.bytesPerLine();
        qint64 k = 0;
        // Bit k of the stream is read from byte k / 8, at bit k % 8. This is the same as the
        // little-endian words of the writer. Format_Mono stores the leftmost pixel in the top bit
        // of each byte. A failed or empty image, for example with n equal to 0, has no pixels, and
        // the loop is skipped.
        for (int y = 0; y < height && pixels; ++y) {
            uchar *line = pixels + qint64(y) * stride;
            for (int x = 0; x < n; ++x, ++k)
                if ((stream[k >> 3] >> (k & 7)) & 1)  // little-endian words: byte k / 8
                    line[x >> 3] |= uchar(0x80 >> (x & 7));
        }
        if (largeBudget >= 0)
            largeRecords.insert(at, image);
    }

    Glyph *glyph = add(ch);
    glyph->setGlyphBitmap(image);
    // The bitmap holds only the ink columns. The left bearing therefore becomes its x offset
    // within the glyph's full width.
    glyph->ox = lb;
    glyph->oy = 0;
    glyph->width = w;
    return true;
}
