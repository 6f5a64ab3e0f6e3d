// The font header and the two small formats, "cfn" and "tfn".
#include "font-header.h"

#include "font.h"

#include <QDebug>
#include <QStringList>
#include <QtEndian>

namespace {

// Read little-endian from the first four bytes of a large header; decodeLarge requires it and
// encodeLarge writes it.
const quint32 LargeMagic = 0x43400100;
// Byte 2 of a small header holds this size, and decodeSmall requires it there.
const int SmallHeaderSize = 16;
// A small file's length field has 16 bits.
const int SmallFileLimit = 65535;

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

} // namespace

bool FontHeader::decodeSmall(const QByteArray &data)
{
    // Small layout after a big-endian 16-bit length, one byte each: 2 header size, 3 mode, 4
    // maxwidth, 5 minwidth, 6 height, 7 first_char, 8 last_char, 9 baseline, 10 bytes_per_column;
    // bytes 11..15 are not read. The character table follows the header, with no Unicode table or
    // name.
    if (data.size() < SmallHeaderSize || uchar(data.at(2)) != SmallHeaderSize)
        return false;
    const uchar *p = bytes(data);
    length = qFromBigEndian<quint16>(p);
    mode = p[3];
    maxwidth = p[4];
    minwidth = p[5];
    height = p[6];
    first_char = p[7];
    last_char = p[8];
    baseline = p[9];
    bytes_per_column = p[10];
    char_table_offset = SmallHeaderSize;
    unicode_table_offset = 0;
    name_offset = 0;
    // Only modes 1 and 2 are small formats; mode 3 belongs to the large header.
    return (mode == 1 || mode == 2) && isValid();
}

bool FontHeader::decodeLarge(const QByteArray &data)
{
    // The large header is 64 bytes, little-endian: length at 4; minwidth, maxwidth, height and
    // baseline as 16-bit fields at 8, 10, 12 and 14; first and last character at 16 and 17; the
    // table and name offsets at 20, 24 and 28. The other bytes are not read.
    if (data.size() < 64 || qFromLittleEndian<quint32>(bytes(data)) != LargeMagic)
        return false;
    const uchar *p = bytes(data);
    // The offsets and the length are unsigned 32-bit numbers; readers take
    // them back as such.
    length = int(qFromLittleEndian<quint32>(p + 4));
    minwidth = qFromLittleEndian<quint16>(p + 8);
    maxwidth = qFromLittleEndian<quint16>(p + 10);
    height = qFromLittleEndian<quint16>(p + 12);
    baseline = qFromLittleEndian<quint16>(p + 14);
    first_char = p[16];
    last_char = p[17];
    char_table_offset = int(qFromLittleEndian<quint32>(p + 20));
    unicode_table_offset = int(qFromLittleEndian<quint32>(p + 24));
    name_offset = int(qFromLittleEndian<quint32>(p + 28));
    // Mode 3 marks the large form for encode() and isValid().
    mode = 3;
    bytes_per_column = 0;
    return isValid();
}

bool FontHeader::decode(const QByteArray &data)
{
    // The small form is tried first; only data it refuses is read as the large form.
    return decodeSmall(data) || decodeLarge(data);
}

bool FontHeader::isValid() const
{
    if (mode != 1 && mode != 2 && mode != 3)
        return false;
    // The baseline must be a row of the font.
    if (maxwidth == 0 || maxwidth < minwidth || height == 0 || first_char > last_char || baseline >= height)
        return false;
    // A small font's columns hold exactly the bytes its height needs: height 12 needs 2, height 8
    // needs 1.
    return mode == 3 || bytes_per_column == (height + 7) / 8;
}

QByteArray FontHeader::encodeSmall() const
{
    // Bytes 11..15 stay zero.
    uchar p[SmallHeaderSize] = {};
    // Fields are cut to their widths on the way out: a value above 255 in a byte field keeps only
    // its low 8 bits.
    qToBigEndian<quint16>(quint16(length), p);
    p[2] = SmallHeaderSize;
    p[3] = uchar(mode);
    p[4] = uchar(maxwidth);
    p[5] = uchar(minwidth);
    p[6] = uchar(height);
    p[7] = uchar(first_char);
    p[8] = uchar(last_char);
    p[9] = uchar(baseline);
    p[10] = uchar(bytes_per_column);
    return QByteArray(reinterpret_cast<const char *>(p), SmallHeaderSize);
}

QByteArray FontHeader::encodeLarge() const
{
    uchar p[64] = {};
    qToLittleEndian<quint32>(LargeMagic, p);
    qToLittleEndian<quint32>(quint32(length), p + 4);
    qToLittleEndian<quint16>(quint16(minwidth), p + 8);
    qToLittleEndian<quint16>(quint16(maxwidth), p + 10);
    qToLittleEndian<quint16>(quint16(height), p + 12);
    qToLittleEndian<quint16>(quint16(baseline), p + 14);
    p[16] = uchar(first_char);
    p[17] = uchar(last_char);
    qToLittleEndian<quint32>(quint32(char_table_offset), p + 20);
    qToLittleEndian<quint32>(quint32(unicode_table_offset), p + 24);
    qToLittleEndian<quint32>(quint32(name_offset), p + 28);
    return QByteArray(reinterpret_cast<const char *>(p), 64);
}

QByteArray FontHeader::encode() const
{
    // Any mode but 3 is written in the small form.
    return mode == 3 ? encodeLarge() : encodeSmall();
}

void FontHeader::dump() const
{
    qDebug("length:           0x%04X = %d", length, length);
    qDebug("structsize:       0x%02X = %d", structsize(), structsize());
    qDebug("mode:             0x%02X = %d", mode, mode);
    qDebug("maxwidth:         0x%02X = %d", maxwidth, maxwidth);
    qDebug("minwidth:         0x%02X = %d", minwidth, minwidth);
    qDebug("height:           0x%02X = %d", height, height);
    qDebug("first_char:       0x%02X = %d", first_char, first_char);
    qDebug("last_char:        0x%02X = %d", last_char, last_char);
    qDebug("baseline:         0x%02X = %d", baseline, baseline);
    qDebug("bytes_per_column: 0x%02X = %d", bytes_per_column, bytes_per_column);
}

QByteArray Font::loadCFN(const FontHeader &header, const QByteArray &data)
{
    return loadSmall(header, data, false);
}

QByteArray Font::loadTFN(const FontHeader &header, const QByteArray &data)
{
    return loadSmall(header, data, true);
}

// Offsets count from the end of the header; a column is bytes_per_column
// bytes of one big-endian number whose bit n is row n.
QByteArray Font::loadSmall(const FontHeader &header, const QByteArray &data, bool bearings)
{
    const qint64 size = data.size();
    const uchar *p = bytes(data);
    // Rows never exceed the bits a column holds, even for a header that isValid would refuse.
    const int bpc = header.bytes_per_column;
    const int rows = qMin(header.height, bpc * 8);

    for (int c = header.first_char; c <= header.last_char; ++c) {
        // The character table has two bytes per code from first_char, right after the header: with
        // first_char 32, code 65 is at 16 + 66 = 82.
        const qint64 entry = SmallHeaderSize + 2 * qint64(c - header.first_char);
        if (entry < 0 || entry + 2 > size) {
            errorString = tr("Glyph index invalid");
            return QByteArray();
        }
        const quint16 v = qFromBigEndian<quint16>(p + entry);
        // An offset of 0 means the code has no glyph.
        if (v == 0)
            continue;

        const qint64 g = SmallHeaderSize + qint64(v);
        int lb = 0, w = 0, rb = 0;
        qint64 columnsAt = 0;
        if (bearings) {
            // The three bytes g..g+2 must all lie inside the data.
            if (g + 2 >= size) {
                errorString = tr("Glyph index invalid");
                return QByteArray();
            }
            lb = qint8(p[g]);
            w = p[g + 1];
            rb = qint8(p[g + 2]);
            // The stored columns number w - lb - rb; this refuses a negative count. Example: lb 1,
            // w 8, rb 2 stores 5 columns.
            if (lb > w - rb) {
                errorString = tr("Glyph runs backwards");
                return QByteArray();
            }
            columnsAt = g + 3;
        } else {
            if (g > size) {
                errorString = tr("Glyph index invalid");
                return QByteArray();
            }
            if (g + 1 > size) {
                errorString = tr("Glyph runs over end of file");
                return QByteArray();
            }
            w = p[g];
            columnsAt = g + 1;
        }
        const int n = w - lb - rb;
        // Computed in 64 bits, so a large column count cannot wrap.
        if (columnsAt + qint64(n) * bpc > size) {
            errorString = tr("Glyph runs over end of file");
            return QByteArray();
        }

        QImage image(n, header.height, QImage::Format_Mono);
        image.fill(0);
        for (int i = 0; i < n; ++i) {
            const uchar *column = p + columnsAt + qint64(i) * bpc;
            // Row r sits in the byte r/8 from the column's end, at bit r%8: with two bytes, row 0
            // is bit 0 of the second byte and row 9 is bit 1 of the first.
            for (int r = 0; r < rows; ++r)
                if (column[bpc - 1 - r / 8] & (1 << (r % 8)))
                    image.setPixel(i, r, 1);
        }

        Glyph *glyph = add(QChar(c));
        glyph->setGlyphBitmap(image);
        glyph->oy = 0;
        // The first stored column stands lb columns right of the glyph's origin; width keeps the
        // full advance.
        glyph->ox = lb;
        glyph->width = w;
    }
    // The format's name signals success; an empty result means failure, with errorString set.
    return bearings ? QByteArrayLiteral("tfn") : QByteArrayLiteral("cfn");
}

bool Font::saveCFN(const QString &path)
{
    return saveSmall(path, 1);
}

bool Font::saveTFN(const QString &path)
{
    return saveSmall(path, 2);
}

bool Font::saveSmall(const QString &path, int mode)
{
    const bool bearings = mode == 2;
    FontHeader header;
    header.mode = mode;
    header.maxwidth = metrics.maxWidth;
    header.minwidth = metrics.minWidth;
    header.height = metrics.height;
    header.baseline = metrics.baseline;
    // The same rule isValid checks when reading.
    header.bytes_per_column = (metrics.height + 7) / 8;

    QList<const Glyph *> stored;
    QStringList negative;
    // first_char and last_char are single bytes, so only codes below 256 fit.
    for (int c = 0; c < 256; ++c) {
        const Glyph *glyph = at(QChar(c));
        // A glyph without width is left out and keeps offset 0, which is read back as no glyph.
        if (!glyph || glyph->width < 1)
            continue;
        stored << glyph;
        // cfn stores only columns 0..width-1, so a glyph with a negative bearing cannot be kept.
        if (!bearings && (glyph->lb < 0 || glyph->rb < 0))
            negative << QString::number(c);
    }
    if (stored.isEmpty()) {
        errorString = tr("The font is empty or has no characters with codepoints < 256");
        return false;
    }
    if (!negative.isEmpty()) {
        errorString = tr("Some characters have negative bearings (%1).").arg(negative.join(QLatin1String(", ")));
        return false;
    }
    if (!withinLimits(Limits{ 255, -128, 127, bearings }, stored))
        return false;
    // The loop ran in ascending code order, so the first and last stored glyphs bound the table.
    header.first_char = stored.first()->codepoint.unicode();
    header.last_char = stored.last()->codepoint.unicode();

    const int bpc = header.bytes_per_column;
    // The size is known before anything is written. Example, cfn with 'A' and 'B', width 6 and
    // height 12 (2 bytes a column): 16 + 4 + 2 × (1 + 12) = 46.
    qint64 length = SmallHeaderSize + 2 * qint64(header.last_char - header.first_char + 1);
    for (const Glyph *glyph : qAsConst(stored))
        length += bearings ? 3 + qint64(glyph->width - glyph->lb - glyph->rb) * bpc : 1 + qint64(glyph->width) * bpc;
    // cfn files are padded to an even length, as the body is below.
    if (!bearings && length % 2)
        ++length;
    // The length and the glyph offsets are 16-bit fields.
    if (!withinLength(length, SmallFileLimit))
        return false;

    // The table starts zeroed, so codes in the range without a glyph keep offset 0.
    QByteArray body(2 * (header.last_char - header.first_char + 1), '\0');
    body.reserve(int(length) - SmallHeaderSize);
    QByteArray column(bpc, '\0');
    for (const Glyph *glyph : qAsConst(stored)) {
        const int c = glyph->codepoint.unicode();
        // The offset counts from the end of the header, as loadSmall reads it; the first glyph
        // follows the table, so no stored glyph gets offset 0.
        qToBigEndian<quint16>(quint16(body.size()),
                              reinterpret_cast<uchar *>(body.data()) + 2 * (c - header.first_char));
        int from = 0, to = glyph->width;
        // tfn writes lb, width and rb as bytes and then only the columns from lb to width - rb.
        if (bearings) {
            body.append(char(glyph->lb)).append(char(glyph->width)).append(char(glyph->rb));
            from = glyph->lb;
            to = glyph->width - glyph->rb;
        } else {
            body.append(char(glyph->width));
        }
        for (int x = from; x < to; ++x) {
            column.fill('\0');
            // The same bit layout that loadSmall reads.
            for (int r = 0; r < header.height; ++r)
                if (glyph->pixel(x, r))
                    column[bpc - 1 - r / 8] = char(uchar(column.at(bpc - 1 - r / 8)) | (1 << (r % 8)));
            body.append(column);
        }
    }
    if (!bearings && body.size() % 2)
        body.append('\0');

    // The length covers the header and the body together.
    header.length = SmallHeaderSize + body.size();
    return writeFile(path, header.encodeSmall() + body);
}
