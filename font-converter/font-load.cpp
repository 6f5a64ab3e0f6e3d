// Opening and saving font files: format detection, the gzip layer, the PC
// Screen Font readers and the two text font readers.
#include "font-load.h"

#include "font-header.h"
#include "font.h"
#include "qtiocompressor.h"
#include "regularfile.h"

#include <cp437.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// The fxt files' code page: 437 with the euro sign at 0x80 and the
// triangles of their own at 0x10 and 0x11.
constexpr Tools::CodePage euroCodePage()
{
    Tools::CodePage page = Tools::cp437();
    page.v[0x10] = 0x25B6;
    page.v[0x11] = 0x25C0;
    page.v[0x80] = 0x20AC;
    return page;
}

constexpr Tools::CodePage euroPage = euroCodePage();

} // namespace

const unsigned short (&cp437_euro_map)[256] = euroPage.v;

namespace {

// What a file may give at most; the rest is ignored.
const qint64 ReadLimit = 64 * 1024 * 1024;
// Text glyphs are at most this wide and high.
const int TextGlyphLimit = 256;

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

// Reads up to the limit; false on a read error (a damaged gzip stream too).
bool readAtMost(QIODevice *device, QByteArray &data)
{
    data.clear();
    if (!device->isSequential())
        data.reserve(int(qBound<qint64>(0, device->size(), ReadLimit)));
    while (data.size() < ReadLimit) {
        const int before = data.size();
        const int chunk = int(qMin<qint64>(ReadLimit - before, 1024 * 1024));
        data.resize(before + chunk);
        const qint64 n = device->read(data.data() + before, chunk);
        data.resize(before + int(qMax<qint64>(n, 0)));
        if (n < 0)
            return false;
        if (n == 0)
            break;
    }
    return true;
}

// The next entry of a PSF2 glyph's list at *at: its length with the code
// point in *code; 0 at the list's end (0xFF); -1 when the table ends or
// holds no valid UTF-8 sequence there. Sequence marks (0xFE) are skipped.
int utf8Entry(const uchar *p, qint64 size, qint64 *at, uint *code)
{
    while (*at < size && p[*at] == 0xFE)
        ++*at;
    if (*at >= size)
        return -1;
    const uchar lead = p[*at];
    if (lead == 0xFF) {
        ++*at;
        return 0;
    }
    int length;
    if (lead < 0x80) {
        length = 1;
        *code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        *code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        *code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        *code = lead & 0x07;
    } else {
        return -1;
    }
    if (*at + length > size)
        return -1;
    for (int k = 1; k < length; ++k) {
        if ((p[*at + k] & 0xC0) != 0x80)
            return -1;
        *code = (*code << 6) | (p[*at + k] & 0x3F);
    }
    *at += length;
    return length;
}

bool isPSF1(const QByteArray &data)
{
    return data.size() > 3 && uchar(data.at(0)) == 0x36 && uchar(data.at(1)) == 0x04;
}

bool isPSF2(const QByteArray &data)
{
    return data.size() >= 32 && qFromLittleEndian<quint32>(bytes(data)) == 0x864AB572;
}

// A PSF glyph: rows of whole bytes, the most significant bit in column 0,
// the same order as a 1-bit image's lines.
QImage psfImage(const uchar *glyph, int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable(Glyph::inkColors());
    const int rowBytes = (width + 7) / 8;
    const uchar lastMask = uchar(0xFF << ((8 - width % 8) % 8));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        std::memcpy(line, glyph + qint64(y) * rowBytes, size_t(rowBytes));
        line[rowBytes - 1] &= lastMask;
    }
    return image;
}

// What both text readers work with: the file line by line, and a scratch
// image of the largest glyph's size to draw each glyph in.
class TextInput
{
public:
    explicit TextInput(const QByteArray &data)
        : scratch(TextGlyphLimit, TextGlyphLimit, QImage::Format_Mono)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        scratch.setColorTable(Glyph::inkColors());
        scratch.fill(0);
    }

    QByteArray next() { return nextLine(&buffer); }

    // The glyph's rectangle of the scratch image, which is cleared for the
    // next glyph.
    QImage take(int width, int rows)
    {
        const QImage image = scratch.copy(0, 0, width, rows);
        scratch.fill(0);
        return image;
    }

    QImage scratch;

private:
    QBuffer buffer;
};

// "-----+ ...\"A": the width from the dashes, the code from the byte after
// the first double quote after the "+"; -1 when the line is no header.
int txtHeader(const QByteArray &line, int *width)
{
    int n = 0;
    while (n < line.size() && line.at(n) == '-')
        ++n;
    if (n == 0 || n >= line.size() || line.at(n) != '+')
        return -1;
    const int quote = line.indexOf('"', n + 1);
    if (quote < 0 || quote + 1 >= line.size())
        return -1;
    *width = n;
    return uchar(line.at(quote + 1));
}

// A header of the dot-and-hash format: "U+" and four hexadecimal digits, or
// a decimal number after optional blanks and before a blank, a line end or
// the end. -1 when the line is none; the code may lie above U+FFFF.
qint64 fxtHeader(const QByteArray &line, bool *unicode)
{
    if (line.size() >= 6 && line.startsWith("U+")
        && std::strspn(line.constData() + 2, "0123456789abcdefABCDEF") >= 4) {
        *unicode = true;
        return line.mid(2, 4).toUInt(nullptr, 16);
    }
    int i = 0;
    while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
        ++i;
    const int digits = i;
    qint64 code = 0;
    while (i < line.size() && line.at(i) >= '0' && line.at(i) <= '9') {
        code = qMin<qint64>(code * 10 + (line.at(i) - '0'), 0x110000);
        ++i;
    }
    if (i == digits)
        return -1;
    if (i < line.size() && !std::strchr(" \t\r\n", line.at(i)))
        return -1;
    if (!*unicode && code < 256)
        return cp437_euro_map[code];
    return code;
}

} // namespace

// One line with its end. From a buffer it is cut out in one piece: a
// device's own readLine grows its result a chunk at a time, which copies a
// very long line over and over.
static QByteArray readOneLine(QIODevice *device)
{
    if (auto *buffer = qobject_cast<QBuffer *>(device)) {
        const QByteArray &data = buffer->data();
        const int from = int(buffer->pos());
        const int end = data.indexOf('\n', from);
        return buffer->read(end < 0 ? data.size() - from : end - from + 1);
    }
    return device->readLine();
}

QByteArray nextLine(QIODevice *device)
{
    while (!device->atEnd()) {
        const QByteArray line = readOneLine(device);
        if (line.isEmpty())
            break;
        if (!line.startsWith(';'))
            return line;
    }
    return QByteArray();
}

int decodeFXTLine(QImage *image, int row, const QByteArray &line)
{
    const bool inside = image && row >= 0 && row < image->height();
    int x = 0;
    for (; x < line.size(); ++x) {
        const char c = line.at(x);
        if (c == '\n' || c == '\r' || c == '\0')
            break;
        if (c == '#') {
            if (inside && x < image->width())
                image->setPixel(x, row, 1);
        } else if (c != '.') {
            return -1;
        }
    }
    return x;
}

QByteArray Font::loadFont(const QString &path)
{
    // A font file never comes near the read limit, gzipped or not.
    QFile file(path);
    if (!Tools::openRegularFile(&file, ReadLimit, &errorString))
        return QByteArray();
    QByteArray data;
    bool ok = false;
    if (path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)) {
        QtIOCompressor gzip(&file, 6, 65500);
        gzip.setStreamFormat(QtIOCompressor::GzipFormat);
        ok = gzip.open(QIODevice::ReadOnly) && readAtMost(&gzip, data);
        gzip.close();
    } else {
        ok = readAtMost(&file, data);
    }
    file.close();
    // Half a stream is never taken for a whole font.
    if (!ok || data.isEmpty()) {
        errorString = tr("Cannot read file");
        return QByteArray();
    }
    return loadFontData(data, path);
}

QByteArray Font::loadFontData(const QByteArray &data, const QString &path)
{
    beginChange();
    clear();
    QByteArray tag;
    FontHeader header;
    if (header.decode(data)) {
        if (header.length != data.size()) {
            errorString = tr("Invalid length in header");
        } else {
            metrics.height = header.height;
            metrics.baseline = header.baseline;
            tag = header.mode == 1 ? loadCFN(header, data)
                  : header.mode == 2 ? loadTFN(header, data)
                                     : loadLarge(header, data);
        }
    } else if (isPSF1(data) || isPSF2(data)) {
        tag = loadPSF(data);
    } else if (path.toLower().endsWith(QLatin1String(".txt"))) {
        tag = loadTXT(data);
    } else {
        tag = loadFXT(data);
    }
    endChange();
    return tag;
}

bool Font::saveFont(const QString &path, const QByteArray &format)
{
    errorString.clear();
    if (format == "cfn")
        return saveCFN(path);
    if (format == "tfn")
        return saveTFN(path);
    if (format == "lfn")
        return saveLarge(path);
    errorString = tr("Format not supported");
    return false;
}

QByteArray Font::loadPSF(const QByteArray &data)
{
    if (isPSF1(data))
        return loadPSF1(data);
    if (isPSF2(data))
        return loadPSF2(data);
    errorString = tr("Unsupported font format");
    return QByteArray();
}

// A read glyph at the cell's origin; the PSF2 reader passes its baseline,
// which the first ink of M, W or E sets.
void Font::placeGlyph(QChar ch, const QImage &image, int width, int *baseline)
{
    Glyph *glyph = add(ch);
    glyph->setGlyphBitmap(image);
    glyph->ox = 0;
    glyph->oy = 0;
    glyph->width = width;
    if (baseline && *baseline == 0 && metrics.height != 0
        && (ch == QLatin1Char('M') || ch == QLatin1Char('W') || ch == QLatin1Char('E')))
        *baseline = find_baseline(*glyph);
}

QByteArray Font::loadPSF1(const QByteArray &data)
{
    const uchar *p = bytes(data);
    const qint64 size = data.size();
    const int count = (p[2] & 1) ? 512 : 256;
    const bool table = p[2] & 2;
    const int height = p[3];
    if (size < 4 + qint64(count) * height) {
        errorString = tr("Short PSF1 file");
        return QByteArray();
    }
    metrics.height = height;

    if (!table) {
        for (int i = 0; i < count; ++i)
            placeGlyph(QChar(i), psfImage(p + 4 + qint64(i) * height, 8, height), 8, nullptr);
    } else {
        // Each glyph's list of 16-bit code points ends with 0xFFFF; 0xFFFE
        // starts a sequence, whose members count one by one. The end of the
        // table ends the reading.
        qint64 at = 4 + qint64(count) * height;
        for (int i = 0; i < count && at + 2 <= size; ++i) {
            QImage image;
            for (; at + 2 <= size; ) {
                const quint16 entry = qFromLittleEndian<quint16>(p + at);
                at += 2;
                if (entry == 0xFFFF)
                    break;
                if (entry == 0xFFFE)
                    continue;
                if (image.isNull())
                    image = psfImage(p + 4 + qint64(i) * height, 8, height);
                placeGlyph(QChar(entry), image, 8, nullptr);
            }
        }
    }
    findBaseline();
    return QByteArrayLiteral("lfn");
}

QByteArray Font::loadPSF2(const QByteArray &data)
{
    const uchar *p = bytes(data);
    const qint64 size = data.size();
    const qint64 headerSize = qFromLittleEndian<quint32>(p + 8);
    const bool table = qFromLittleEndian<quint32>(p + 12) & 1;
    const qint64 count = qFromLittleEndian<quint32>(p + 16);
    const qint64 glyphBytes = qFromLittleEndian<quint32>(p + 20);
    const qint64 height = qFromLittleEndian<quint32>(p + 24);
    const qint64 width = qFromLittleEndian<quint32>(p + 28);
    // A width or height of 0 would pass with glyphs of no bytes at all.
    if (count > 65536 || glyphBytes > 65536 || (width + 7) / 8 * height != glyphBytes || width == 0 || height == 0) {
        errorString = tr("Broken PSF2 header");
        return QByteArray();
    }
    if (headerSize + glyphBytes * count > size) {
        errorString = tr("Short PSF2 file");
        return QByteArray();
    }
    metrics.height = int(height);
    int baseline = 0;
    if (count == 0) {
        metrics.baseline = 0;
        return QByteArrayLiteral("lfn");
    }

    auto image = [&](qint64 i) { return psfImage(p + headerSize + i * glyphBytes, int(width), int(height)); };
    if (!table) {
        for (qint64 i = 0; i < count; ++i)
            placeGlyph(QChar(ushort(i)), image(i), int(width), &baseline);
    } else {
        // Each glyph's list of UTF-8 code points ends with 0xFF; 0xFE starts
        // a sequence, whose members count one by one. Bad UTF-8 or the end
        // of the table ends the reading.
        qint64 at = headerSize + glyphBytes * count;
        bool reading = true;
        for (qint64 i = 0; i < count && reading; ++i) {
            QImage picture;
            uint code = 0;
            for (;;) {
                const int length = utf8Entry(p, size, &at, &code);
                if (length <= 0) {
                    reading = length == 0;   // 0: the list ended
                    break;
                }
                // The model holds 16-bit code points: others are left out,
                // not folded onto another glyph.
                if (code > 0xFFFF)
                    continue;
                if (picture.isNull())
                    picture = image(i);
                placeGlyph(QChar(ushort(code)), picture, int(width), &baseline);
            }
        }
    }
    metrics.baseline = baseline;
    return QByteArrayLiteral("lfn");
}

QByteArray Font::loadTXT(const QByteArray &data)
{
    TextInput input(data);
    int height = 0;
    QByteArray line = input.next();
    while (!line.isEmpty()) {
        int dashes = 0;
        const int code = txtHeader(line, &dashes);
        if (code < 0)
            break;
        const int width = qMin(dashes, TextGlyphLimit);
        int rows = 0;
        for (line = input.next(); !line.isEmpty() && !line.startsWith('-'); line = input.next(), ++rows) {
            if (rows >= TextGlyphLimit)
                continue;
            // Blanks, dots, line ends and zero bytes are background.
            for (int x = 0; x < width && x < line.size(); ++x)
                if (!std::strchr(" .\r\n", line.at(x)) && line.at(x) != '\0')
                    input.scratch.setPixel(x, rows, 1);
        }
        rows = qMin(rows, TextGlyphLimit);
        placeGlyph(QChar(code), input.take(width, rows), width, nullptr);
        height = qMax(height, rows);
    }
    metrics.height = height;
    findBaseline();
    return QByteArrayLiteral("txt");
}

QByteArray Font::loadFXT(const QByteArray &data)
{
    TextInput input(data);
    bool unicode = false;
    int height = 0;
    QByteArray line = input.next();
    while (!line.isEmpty()) {
        const qint64 code = fxtHeader(line, &unicode);
        line = input.next();
        if (code < 0)
            continue;
        if (line.isEmpty())
            break;
        const int width = decodeFXTLine(&input.scratch, 0, line);
        if (width < 0) {
            input.take(0, 0);
            continue;   // that line may be the next header
        }
        int rows = 1;
        for (line = input.next(); !line.isEmpty(); line = input.next(), ++rows)
            if (decodeFXTLine(&input.scratch, rows, line) != width)
                break;
        rows = qMin(rows, TextGlyphLimit);
        const QImage image = input.take(qMin(width, TextGlyphLimit), rows);
        if (code > 0xFFFF)
            continue;   // beyond the model's 16 bits: left out
        placeGlyph(QChar(ushort(code)), image, qMin(width, TextGlyphLimit), nullptr);
        height = qMax(height, rows);
    }
    metrics.height = height;
    findBaseline();
    return QByteArrayLiteral("fxt");
}
