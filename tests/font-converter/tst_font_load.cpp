// Opening font files: format detection, the gzip layer, PC Screen Fonts of
// both versions, the two text formats, and the choice of save format.

#include "child_process.h"
#include "font-fixture.h"
#include "font-load.h"
#include "requirement.h"
#include "special_file.h"
#include "test_files.h"
#include "qtiocompressor.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

using namespace FontFixture;

namespace {

// A gzip member of the data.
QByteArray gzip(const QByteArray &data)
{
    // Zeroing the stream leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Window bits of 15 + 16 make zlib write a gzip header and trailer rather than a zlib wrapper;
    // level 6 and memory level 8 are zlib's usual values. If setup fails the caller gets an empty
    // array.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives an upper bound for the whole output, so the single deflate call with
    // Z_FINISH below has room to finish the member at once.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Trims the buffer to the bytes written, which end with the 8-byte trailer of CRC-32 and input
    // length that gzipFiles_data alters.
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// PC Screen Font 1: magic, mode, height, glyphs of one byte per row, table.
QByteArray psf1(int mode, int height, const QList<QByteArray> &glyphs, const QList<int> &table = {})
{
    // The two magic bytes, then the mode byte, where bit 0 selects 512 glyphs and bit 1 marks a
    // Unicode table, then the height as bytes per glyph.
    QByteArray out = hex("3604");
    out.append(char(mode)).append(char(height));
    const int count = (mode & 1) ? 512 : 256;
    for (int i = 0; i < count; ++i)
        out += glyphs.value(i, QByteArray(height, '\0')).leftJustified(height, '\0', true);
    // Entries go out as little-endian 16-bit words whatever the mode says; 0xFFFF ends a glyph's
    // list and 0xFFFE starts a sequence, and callers place these markers themselves.
    for (int entry : table) {
        uchar b[2];
        qToLittleEndian<quint16>(quint16(entry), b);
        out.append(reinterpret_cast<char *>(b), 2);
    }
    return out;
}

// PC Screen Font 2: a 32-byte header, the glyphs, the table bytes.
QByteArray psf2(quint32 count, quint32 glyphBytes, quint32 height, quint32 width, const QByteArray &glyphData,
                const QByteArray &table = QByteArray(), bool withTable = true)
{
    // Header fields, each a little-endian 32-bit word: magic, version, header size, flags, glyph
    // count, bytes per glyph, height, width.
    QByteArray out(32, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(0x864AB572, p);
    qToLittleEndian<quint32>(0, p + 4);
    qToLittleEndian<quint32>(32, p + 8);
    // Flag bit 0 announces the table only when one is given and wanted; withTable false lets a
    // caller append bytes the header does not announce.
    qToLittleEndian<quint32>(withTable && !table.isNull() ? 1 : 0, p + 12);
    qToLittleEndian<quint32>(count, p + 16);
    qToLittleEndian<quint32>(glyphBytes, p + 20);
    qToLittleEndian<quint32>(height, p + 24);
    qToLittleEndian<quint32>(width, p + 28);
    // Nothing checks glyphData against count × glyphBytes, which is how the header rows build
    // short or mismatched files.
    return out + glyphData + table;
}

// One 8-pixel row per byte: "#" ink.
QByteArray rows8(const QStringList &rows, int height)
{
    // Rows past the given strings stay zero. Column x sets bit 0x80 >> x, so ".#" gives 0x40 and
    // "#" gives 0x80; characters past the eighth are ignored.
    QByteArray out(height, '\0');
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows.at(y).size() && x < 8; ++x)
            if (rows.at(y).at(x) == QLatin1Char('#'))
                out[y] = char(uchar(out.at(y)) | (0x80 >> x));
    return out;
}

// Joins the characters in the order characterList returns them, so comparisons below also check
// that order.
QString characters(const Font &font)
{
    QString out;
    for (QChar ch : font.characterList())
        out += ch;
    return out;
}

} // namespace

// QtTest runs each private slot in declaration order; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestFontLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void psf1Font();
    void psf1Sizes_data();
    void psf1Sizes();
    void psf2Header_data();
    void psf2Header();
    void psf2Table();
    void psf2Baseline();
    void unifont();
    void txtFont();
    void txtLimits();
    void fxtFont();
    void fxtLimits();
    void commentsOnly_data();
    void commentsOnly();
    void gzipFiles_data();
    void gzipFiles();
    void gzipBomb();
    void gzipDevice();
    void openAndSaveErrors();
    void refusesSpecialFile_data();
    void refusesSpecialFile();

private:
    QString write(const QString &name, const QByteArray &data);
    // Holds every file that write() creates and is removed together with the test object.
    QTemporaryDir dir{ TestFiles::tempBase("font-load") };
};

void TestFontLoad::initTestCase()
{
    QVERIFY(dir.isValid());
    // Silences one debug logging category so the large loads below do not flood the output.
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
}

// Writes data to a file of that name in the temporary folder and returns the full path for
// loadFont.
QString TestFontLoad::write(const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    TestFiles::writeAll(path, data);
    return path;
}

void TestFontLoad::psf1Font()
{
    // 512 glyphs with a table: A, then B with a sequence, an empty list, A
    // again (the later glyph wins), and a table that ends inside a list.
    QList<QByteArray> glyphs;
    // Glyph 3 has ink in rows 0 and 11, glyph 4 in rows 0 and 1; glyphs 5 to 511 are blank.
    glyphs << rows8({ "#" }, 16) << rows8({ ".#" }, 16) << rows8({ "..#" }, 16)
           << rows8({ "###", "", "", "", "", "", "", "", "", "", "", "#" }, 16) << rows8({ "#", "#" }, 16);
    // Mode 3 means 512 glyphs plus a table. Glyph 0 lists A; glyph 1 lists B, then after 0xFFFE
    // the code points 0x301 and 0x302; glyph 2 lists nothing; glyph 3 lists A; glyph 4 lists C
    // with no closing 0xFFFF.
    const QByteArray data = psf1(3, 16, glyphs,
                                 { 0x0041, 0xFFFF, 0x0042, 0xFFFE, 0x0301, 0x0302, 0xFFFF, 0xFFFF, 0x0041, 0xFFFF,
                                   0x0043 });
    Font font;
    // The spies show the loader announcing the replacement of the map exactly once per load.
    QSignalSpy about(&font, &Font::mapAboutToChange);
    QSignalSpy changed(&font, &Font::mapChanged);
    // For PSF input the returned tag is "lfn", the format offered for saving.
    QCOMPARE(font.loadFontData(data + "x", QStringLiteral("a.psf")), QByteArray("lfn"));   // an odd last byte
    QCOMPARE(about.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(characters(font), QString("ABC") + QChar(0x301) + QChar(0x302));
    QCOMPARE(font.metrics.height, 16);
    // A shows glyph 3's top row, so the second listing of A replaced the first.
    QCOMPARE(picture(*font.at('A'), 0, 0, 8, 1), QStringList() << "###.....");
    // Code points after the sequence mark are mapped too: 0x302 shows glyph 1's ".#".
    QCOMPARE(picture(*font.at(QChar(0x302)), 0, 0, 8, 1), QStringList() << ".#......");
    QCOMPARE(picture(*font.at('C'), 0, 0, 8, 2), QStringList() << "#......." << "#.......");
    // PSF1 glyphs are 8 pixels wide with no offset.
    for (QChar ch : font.characterList()) {
        QCOMPARE(font.at(ch)->width, 8);
        QCOMPARE(QPoint(font.at(ch)->ox, font.at(ch)->oy), QPoint(0, 0));
    }
    // The reference glyphs present: only A, whose lowest ink is row 11.
    QCOMPARE(font.metrics.baseline, 11);
}

void TestFontLoad::psf1Sizes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<int>("glyphs");

    // Mode 3 with no table entries is 4 + 512 × 16 = 8196 bytes; no code point is listed, so the
    // load succeeds with an empty font.
    const QByteArray full = psf1(3, 16, {});
    QTest::newRow("mode 3, 512 glyphs, empty table") << full << QByteArray("lfn") << 0;
    // One byte short of the glyph area is enough to fail.
    QTest::newRow("mode 3, one byte short") << full.left(4 + 512 * 16 - 1) << QByteArray() << 0;
    // Without the table bit, glyph i is mapped to code point i.
    QTest::newRow("mode 1, no table: codes 0 to 511") << psf1(1, 8, {}) << QByteArray("lfn") << 512;
    QTest::newRow("mode 0, 256 glyphs") << psf1(0, 8, {}) << QByteArray("lfn") << 256;
    // 4 + 255 × 8 bytes: the last glyph of a 256-glyph font is missing.
    QTest::newRow("mode 0, short") << psf1(0, 8, {}).left(4 + 255 * 8) << QByteArray() << 0;
}

void TestFontLoad::psf1Sizes()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, tag);
    QFETCH(int, glyphs);

    Font font;
    // The character added here is gone after every row, failed loads included, so a PSF1 load,
    // even a short one, keeps none of the old characters.
    font.add('x');
    QCOMPARE(font.loadFontData(data, QStringLiteral("f.psf")), tag);
    QCOMPARE(font.characterList().size(), glyphs);
    // Success leaves errorString empty.
    QCOMPARE(font.errorString, tag.isEmpty() ? QStringLiteral("Short PSF1 file") : QString());
    if (glyphs)
        QCOMPARE(font.codepoint(glyphs - 1), QChar(glyphs - 1));
}

void TestFontLoad::psf2Header_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");

    // Width 10 needs (10 + 7) / 8 = 2 bytes a row; times height 20 that is 40 bytes per glyph, the
    // size the header must state.
    const QByteArray glyph40(40, '\x01');
    QTest::newRow("10 by 20, 40 bytes") << psf2(1, 40, 20, 10, glyph40) << "";
    // 30 bytes per glyph disagrees with 2 × 20 = 40.
    QTest::newRow("10 by 20, 30 bytes") << psf2(1, 30, 20, 10, glyph40) << "Broken PSF2 header";
    QTest::newRow("width 0") << psf2(1, 0, 20, 0, QByteArray()) << "Broken PSF2 header";
    QTest::newRow("height 0") << psf2(1, 0, 0, 8, QByteArray()) << "Broken PSF2 header";
    // Rejected as a broken header, not as short, though no glyph data follows, so the header is
    // judged before the data length.
    QTest::newRow("65537 glyphs") << psf2(65537, 1, 1, 8, QByteArray()) << "Broken PSF2 header";
    // Width 8 and height 65540 agree with 65540 bytes per glyph, yet the glyph size is refused.
    QTest::newRow("glyphs of 65540 bytes") << psf2(1, 65540, 65540, 8, QByteArray()) << "Broken PSF2 header";
    // Rows of (0xFFFFFFF0 + 7) / 8 = 0x1FFFFFFE bytes times 0x80000000 rows is 0 modulo 2^32, so a
    // 32-bit product would match the stated 0 bytes per glyph; the header must still be refused.
    QTest::newRow("size overflowing 32 bits") << psf2(1, 0, 0x80000000u, 0xFFFFFFF0u, QByteArray()) << "Broken PSF2 header";
    // Two glyphs of 40 bytes need 80 bytes of data; only 40 follow.
    QTest::newRow("short") << psf2(2, 40, 20, 10, glyph40) << "Short PSF2 file";
    // A count of zero is valid and gives an empty font.
    QTest::newRow("no glyphs") << psf2(0, 40, 20, 10, QByteArray()) << "";
}

void TestFontLoad::psf2Header()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);

    Font font;
    QCOMPARE(font.loadFontData(data, QStringLiteral("f.psf")), error.isEmpty() ? QByteArray("lfn") : QByteArray());
    QCOMPARE(font.errorString, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(font.metrics.height, 20);
    if (font.characterList().isEmpty()) {
        QCOMPARE(font.metrics.baseline, 0);
        return;
    }
    // Without a table, glyph 0 is found at code point 0.
    const Glyph *glyph = font.at(QChar(0));
    QCOMPARE(glyph->width, 10);
    // Two bytes a row, the most significant bit first: 0x01 0x01 is column 7.
    QCOMPARE(picture(*glyph, 0, 0, 10, 1), QStringList() << ".......#..");
}

void TestFontLoad::psf2Table()
{
    // Glyph 0: A and U+00FF (C3 BF) and a code point beyond 16 bits; glyph 1:
    // a sequence mark, then B; glyph 2: bad UTF-8 ends the table.
    QByteArray glyphs = rows8({ "#" }, 4) + rows8({ ".#" }, 4) + rows8({ "..#" }, 4);
    // Glyph 0's list ends at the first FF, glyph 1's at the second, and glyph 2's list is cut by
    // the bad byte 80, so C is mapped but D is not.
    const QByteArray table = hex("41 C3BF F09F9880 FF FE 42 FF 43 80 44 FF");
    Font font;
    QCOMPARE(font.loadFontData(psf2(3, 4, 4, 8, glyphs, table), QStringLiteral("f.psf")), QByteArray("lfn"));
    QCOMPARE(characters(font), QString("ABC") + QChar(0xFF));
    // The code point beyond 16 bits is left out rather than folded into a 16-bit character.
    QVERIFY(!font.at(QChar(0xF600)));
    // U+00FF shares glyph 0 with A.
    QCOMPARE(picture(*font.at(QChar(0xFF)), 0, 0, 3, 1), QStringList() << "#..");
    // B follows the sequence mark and still maps to glyph 1.
    QCOMPARE(picture(*font.at('B'), 0, 0, 3, 1), QStringList() << ".#.");

    // A sequence cut by the end of the table keeps what came before.
    QCOMPARE(font.loadFontData(psf2(1, 4, 4, 8, rows8({ "#" }, 4), hex("41 E282")), QStringLiteral("f.psf")),
             QByteArray("lfn"));
    // Loading again replaces the whole font: B, C and U+00FF from the first load are gone.
    QCOMPARE(characters(font), QStringLiteral("A"));
}

void TestFontLoad::psf2Baseline()
{
    // E comes first without ink; only M, W or E count, and only while the
    // baseline is still 0: M decides with its lowest ink in row 12.
    QByteArray glyphs;
    // One byte per row, 16 rows: height 16, width 8.
    glyphs += QByteArray(16, '\0');                                            // E
    QByteArray m(16, '\0');
    // M has ink in rows 3 and 12; its lowest ink, 12, becomes the baseline.
    m[3] = m[12] = '\x80';
    glyphs += m;                                                               // M
    QByteArray a(16, '\0');
    // The third glyph's only ink is row 14; W lists it after M has set the baseline, so the result
    // stays 12 rather than 14.
    a[14] = '\x80';
    glyphs += a;                                                               // A, W
    Font font;
    QCOMPARE(font.loadFontData(psf2(3, 16, 16, 8, glyphs, hex("45 FF 4D FF 41 57 FF")), QStringLiteral("f.psf")),
             QByteArray("lfn"));
    QCOMPARE(font.metrics.baseline, 12);

    // No reference glyph: 0, not height - 1.
    QCOMPARE(font.loadFontData(psf2(1, 16, 16, 8, a, hex("41 FF")), QStringLiteral("f.psf")), QByteArray("lfn"));
    QCOMPARE(font.metrics.baseline, 0);
}

// Debian's Unifont console font (a gzip-compressed PC Screen Font of 512
// glyphs with a table) loads with the code points its table lists.
void TestFontLoad::unifont()
{
    const QString path = QStringLiteral("/usr/share/consolefonts/Unifont-APL8x16.psf.gz");
    // Guarded by the requirement macro on whether the installed console font exists.
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(path), "psf-unifont");

    // The table, read here the plain way from the output of gzip itself.
    TestChild::Options options;
    options.timeoutMs = 30000;
    // gzip -dc writes the unpacked font to standard output, giving bytes to parse apart from the
    // loader; 30 seconds are allowed.
    const TestChild::Run gunzip = TestChild::run(QStringLiteral("gzip"), { "-dc", path }, options);
    QCOMPARE(gunzip.exitCode, 0);
    const QByteArray data = gunzip.out;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData());
    QSet<uint> listed;
    int height = 0;
    // PSF1: bit 1 of the mode byte must be set, and the table starts after 4 header bytes and
    // count × height glyph bytes.
    if (p[0] == 0x36 && p[1] == 0x04) {
        QVERIFY(p[2] & 2);   // with a table
        height = p[3];
        const int count = (p[2] & 1) ? 512 : 256;
        for (int at = 4 + count * height; at + 2 <= data.size(); at += 2) {
            const uint entry = qFromLittleEndian<quint16>(p + at);
            // Separators and sequence marks are skipped, but code points inside sequences are
            // collected, as the loader maps them too (see psf1Font).
            if (entry != 0xFFFF && entry != 0xFFFE)
                listed.insert(entry);
        }
    } else {
        QCOMPARE(qFromLittleEndian<quint32>(p), 0x864AB572u);
        QVERIFY(qFromLittleEndian<quint32>(p + 12) & 1);
        height = int(qFromLittleEndian<quint32>(p + 24));
        const int count = int(qFromLittleEndian<quint32>(p + 16));
        // The table starts at the header size stored at offset 8 plus glyph size × count.
        const int tableAt = int(qFromLittleEndian<quint32>(p + 8) + qFromLittleEndian<quint32>(p + 20) * count);
        // Lists split on FF, sequences on FE; code points above 0xFFFF are dropped as the loader
        // drops them, and the set collapses code points listed twice.
        for (const QByteArray &list : data.mid(tableAt).split('\xFF'))
            for (const QByteArray &part : list.split('\xFE'))
                for (uint code : QString::fromUtf8(part).toUcs4())
                    if (code <= 0xFFFF)
                        listed.insert(code);
    }
    // More than 256 code points shows that the table, not just glyph indices, was read.
    QVERIFY(listed.size() > 256);

    Font font;
    // loadFont unpacks the .gz file itself.
    QCOMPARE(font.loadFont(path), QByteArray("lfn"));
    QCOMPARE(font.characterList().size(), listed.size());
    for (QChar ch : font.characterList())
        QVERIFY(listed.contains(ch.unicode()));
    QCOMPARE(font.metrics.height, height);
    QCOMPARE(font.at('A')->width, 8);
    // The baseline must fall in the lower half of the glyph box.
    QVERIFY(font.metrics.baseline > height / 2 && font.metrics.baseline < height);
}

void TestFontLoad::txtFont()
{
    // Dashes before the plus give the width: 5 for A, 1 for B, 3 for C. Rows are cut to that
    // width, comment lines between rows are skipped, and a dash line without a plus ends the file,
    // so D is never read.
    static const char raw[] = "; a comment\n"
                            "-----+ \"A\n"
                            "  #\n"
                            "; a comment between the rows\n"
                            "#...#xxxx\n"
                            "-+\"B\n"
                            "#\r\n"
                            "\n"
                            "---+\"C\n"
                            "#\r\n"
                            "\0#\n"
                            "--no plus sign: the end\n"
                            "-+\"D\n"
                            "#\n";
    Font font;
    // sizeof raw − 1 keeps the embedded zero byte and drops only the terminator; the ending .TXT
    // in capitals still selects the text format.
    QCOMPARE(font.loadFontData(QByteArray(raw, sizeof raw - 1), QStringLiteral("f.TXT")), QByteArray("txt"));
    QCOMPARE(characters(font), QStringLiteral("ABC"));
    const Glyph *a = font.at('A');
    QCOMPARE(a->width, 5);
    // "xxxx" beyond width 5 is dropped; the sixth column is blank.
    QCOMPARE(picture(*a, 0, 0, 6, 2), QStringList() << "..#..." << "#...#.");
    QCOMPARE(font.at('B')->width, 1);
    // The empty line is B's blank second row; the CR of "#\r\n" is no pixel.
    QCOMPARE(picture(*font.at('B'), 0, 0, 1, 2), QStringList() << "#" << ".");
    // Line ends and zero bytes inside the width are blank.
    QCOMPARE(picture(*font.at('C'), 0, 0, 3, 2), QStringList() << "#.." << ".#.");
    // Height is the tallest glyph's row count; all three have 2.
    QCOMPARE(font.metrics.height, 2);
    QCOMPARE(font.metrics.baseline, 1);
}

void TestFontLoad::txtLimits()
{
    // 300 dashes and 300 rows of 300 characters: 256 of each are kept.
    QByteArray text = QByteArray(300, '-') + "+\"W\n";
    for (int i = 0; i < 300; ++i)
        text += QByteArray(300, '#') + '\n';
    Font font;
    QCOMPARE(font.loadFontData(text, QStringLiteral("f.txt")), QByteArray("txt"));
    const Glyph *w = font.at('W');
    // Width and rows are both capped at 256, keeping the top-left corner, so pixel (255, 255) is
    // ink.
    QCOMPARE(w->width, 256);
    QCOMPARE(w->image.size(), QSize(256, 256));
    QCOMPARE(font.metrics.height, 256);
    QVERIFY(w->pixel(255, 255));
}

void TestFontLoad::fxtFont()
{
    // Before any U+ line, 65 is A and 128, 16 and 17 are read as U+20AC, U+25B6 and U+25C0;
    // leading blanks and text after the number are ignored. 70000 and "67x" give no character, and
    // "U+41" does not replace A's decimal glyph.
    const QByteArray text = "; comment\n"
                            "65\n"
                            ".#.\n"
                            "#.#\n"
                            "; comment inside\n"
                            "###\n"
                            "128 euro before any U+ line\n"
                            "#\n"
                            "16\n"
                            "##\n"
                            "  17\tleft\n"
                            "#.\n"
                            "66\n"
                            "#.\n"
                            ".#\n"
                            "#\n"
                            "70000\n"
                            "#\n"
                            "U+41\n"
                            "##\n"
                            "U+0042 switches to Unicode\n"
                            "#..#\n"
                            "128\n"
                            "..\r\n"
                            "67x\n"
                            "#\n";
    Font font;
    // The lower-case .fxt ending gives the tag "fxt".
    QCOMPARE(font.loadFontData(text, QStringLiteral("f.fxt")), QByteArray("fxt"));
    // After U+0042 switches decimal headers to Unicode, 128 is U+0080 rather than U+20AC.
    QCOMPARE(characters(font), QString("AB") + QChar(0x80) + QChar(0x20AC) + QChar(0x25B6) + QChar(0x25C0));
    QCOMPARE(picture(*font.at('A'), 0, 0, 3, 3), QStringList() << ".#." << "#.#" << "###");
    // B of the decimal header (two rows; the short third ended it) was
    // replaced by the U+0042 glyph.
    QCOMPARE(font.at('B')->width, 4);
    // The CR of "..\r\n" does not count: width 2.
    QCOMPARE(font.at(QChar(0x80))->width, 2);
    QCOMPARE(font.at(QChar(0x20AC))->width, 1);
    // Height 3 comes from A, the tallest glyph.
    QCOMPARE(font.metrics.height, 3);
    QCOMPARE(font.metrics.baseline, 2);   // A's last row holds ink
}

void TestFontLoad::fxtLimits()
{
    // A 300-by-300 block for W, then X: W must be capped at 256 by 256 and the glyph after it
    // still read.
    QByteArray text = "U+0057\n";
    for (int i = 0; i < 300; ++i)
        text += QByteArray(300, '#') + '\n';
    text += "U+0058\n#\n";
    Font font;
    QCOMPARE(font.loadFontData(text, QStringLiteral("f.fxt")), QByteArray("fxt"));
    QCOMPARE(characters(font), QStringLiteral("WX"));
    QCOMPARE(font.at('W')->width, 256);
    QCOMPARE(font.at('W')->image.size(), QSize(256, 256));
    QCOMPARE(font.metrics.height, 256);

    // The scratch rows of a dropped or longer line do not leak into the next.
    Font next;
    // Row "##x" is dropped, and "###", longer than B's first row, ends B; B's third row must stay
    // blank.
    QCOMPARE(next.loadFontData("65\n##x\n66\n#.\n##\n###\n", QStringLiteral("f.fxt")), QByteArray("fxt"));
    QCOMPARE(picture(*next.at('B'), 0, 0, 3, 3), QStringList() << "#.." << "##." << "...");
}

void TestFontLoad::commentsOnly_data()
{
    // Each row writes a file of only comment lines; the ending picks the tag, and a name with no
    // ending is read as fxt.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("tag");
    QTest::newRow("fxt") << "only.fxt" << QByteArray("fxt");
    QTest::newRow("txt") << "only.txt" << QByteArray("txt");
    QTest::newRow("no ending") << "only" << QByteArray("fxt");
}

void TestFontLoad::commentsOnly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, tag);
    Font font;
    // One comment has a space after the semicolon, the other none.
    QCOMPARE(font.loadFont(write(name, "; one\n;two\n")), tag);
    QVERIFY(font.characterList().isEmpty());
    QCOMPARE(font.metrics.height, 0);
    // An empty text font has height 0 and baseline −1, unlike an empty PSF2 font, whose baseline
    // is 0.
    QCOMPARE(font.metrics.baseline, -1);
}

void TestFontLoad::gzipFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("tag");

    // The first 9 bytes end inside A's first row, so the two-member row splits a glyph across
    // members.
    const QByteArray font = "U+0041\n#.#\n.#.\nU+0042\n##\n";
    const QByteArray packed = gzip(font);
    // The .GZ ending in capitals is still recognised.
    QTest::newRow("capitals") << "font.fxt.GZ" << packed << QByteArray("fxt");
    QTest::newRow("two members") << "font.fxt.gz" << gzip(font.left(9)) + gzip(font.mid(9)) << QByteArray("fxt");
    QTest::newRow("psf") << "font.psf.gz" << gzip(psf1(0, 8, {})) << QByteArray("lfn");
    QByteArray crc = packed;
    // The trailer is CRC-32 then input length, 4 little-endian bytes each; size − 6 is the CRC's
    // third byte, flipped with 0x55.
    crc[crc.size() - 6] = char(crc.at(crc.size() - 6) ^ 0x55);
    QTest::newRow("bad CRC") << "font.fxt.gz" << crc << QByteArray();
    QByteArray length = packed;
    // The last byte is the top byte of the length, so the stated length is off by 2^24.
    length[length.size() - 1] = char(length.at(length.size() - 1) ^ 1);
    QTest::newRow("bad length") << "font.fxt.gz" << length << QByteArray();
    // Cutting 9 bytes removes the 8-byte trailer and the last byte of deflate data.
    QTest::newRow("truncated") << "font.fxt.gz" << packed.left(packed.size() - 9) << QByteArray();
    // Plain text under a .gz name fails rather than being read as fxt.
    QTest::newRow("not gzip") << "font.fxt.gz" << font << QByteArray();
    // Bytes after the last member that are not another member fail the load.
    QTest::newRow("garbage after a member") << "font.fxt.gz" << packed + "garbage" << QByteArray();
    QTest::newRow("empty") << "font.fxt.gz" << QByteArray() << QByteArray();
    // A valid member holding nothing fails too, as does the empty plain file below.
    QTest::newRow("empty stream") << "font.fxt.gz" << gzip(QByteArray()) << QByteArray();
    QTest::newRow("empty file") << "font.fxt" << QByteArray() << QByteArray();
}

void TestFontLoad::gzipFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, tag);

    const QString path = write(name, data);
    Font font;
    // The font starts with z and height 7 so a failed load can be seen to leave it untouched.
    draw(font, 'z', 1, { "#" });
    font.metrics.height = 7;
    // A failed read must announce no new map.
    QSignalSpy about(&font, &Font::mapAboutToChange);
    QCOMPARE(font.loadFont(path), tag);
    if (tag.isEmpty()) {
        // Nothing was parsed: the font is as it was, and no view was told.
        QCOMPARE(font.errorString, QStringLiteral("Cannot read file"));
        QCOMPARE(characters(font), QStringLiteral("z"));
        QCOMPARE(font.metrics.height, 7);
        QCOMPARE(about.count(), 0);
    } else if (tag == "fxt") {
        QCOMPARE(characters(font), QStringLiteral("AB"));
        QCOMPARE(picture(*font.at('A'), 0, 0, 3, 2), QStringList() << "#.#" << ".#.");
    } else {
        // psf1 mode 0 without a table maps all 256 glyphs.
        QCOMPARE(font.characterList().size(), 256);
    }
}

void TestFontLoad::gzipBomb()
{
    // 64 members of 16 MiB of zeros each: 1 GiB packed into about a
    // megabyte. 64 MiB of it are read, without inflating the rest.
    const QByteArray member = gzip(QByteArray(16 << 20, '\0'));
    QByteArray bomb;
    for (int i = 0; i < 64; ++i)
        bomb += member;
    QVERIFY(bomb.size() < (2 << 20));

    QBuffer source;
    source.setData(bomb);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Compression level 6 and a 65500-byte buffer.
    QtIOCompressor gz(&source, 6, 65500);
    gz.setStreamFormat(QtIOCompressor::GzipFormat);
    QVERIFY(gz.open(QIODevice::ReadOnly));
    // Filled with x so the count of zero bytes proves every byte came from the stream: 64 MiB is
    // four whole members.
    QByteArray first(64 << 20, 'x');
    QCOMPARE(gz.read(first.data(), first.size()), qint64(first.size()));
    QCOMPARE(first.count('\0'), first.size());
    // Four of 64 members should need only a small share of the input; reading past half would mean
    // inflating beyond the request.
    QVERIFY2(source.pos() < bomb.size() / 2, "the device read ahead of what was asked");
    // Frees the 64 MiB before the load.
    first.clear();

    Font font;
    // The full file loads as fxt and yields no characters; the zeros hold no glyph.
    QCOMPARE(font.loadFont(write("bomb.fxt.gz", bomb)), QByteArray("fxt"));
    QVERIFY(font.characterList().isEmpty());
}

// Reads in pieces of any size give the same bytes as one read; after the
// end, reads give 0; a damaged stream gives its bytes, then -1.
void TestFontLoad::gzipDevice()
{
    // Opens a gzip reader over packed with a 100-byte buffer, reads in pieces of the given size
    // until read returns 0 or −1, and hands back all bytes, the last return value and the error
    // string.
    auto inflateAll = [](const QByteArray &packed, int piece, qint64 *last, QString *error) {
        QBuffer source;
        source.setData(packed);
        source.open(QIODevice::ReadOnly);
        QtIOCompressor gz(&source, 6, 100);   // a small buffer crosses members mid-read
        gz.setStreamFormat(QtIOCompressor::GzipFormat);
        QByteArray out;
        if (!gz.open(QIODevice::ReadOnly))
            return out;
        QByteArray chunk(piece, '\0');
        while ((*last = gz.read(chunk.data(), piece)) > 0)
            out.append(chunk.constData(), int(*last));
        *error = gz.errorString();
        return out;
    };

    QByteArray text;
    // i × 7919 mod 1000 gives varied numbers with repeats, so deflate emits matches; the split at
    // 50000 puts the member boundary mid-text.
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i * 7919 % 1000) + ' ';
    const QByteArray packed = gzip(text.left(50000)) + gzip(text.mid(50000));
    QByteArray cut;   // what the first half of the stream gives
    // Piece sizes from 1 MiB down to one byte must all give the same bytes.
    for (int piece : { 1 << 20, 4096, 7, 1 }) {
        qint64 last = 0;
        QString error;
        QVERIFY(inflateAll(packed, piece, &last, &error) == text);
        // A complete stream ends with read returning 0, not −1.
        QCOMPARE(last, qint64(0));

        // Cut short, inside a match at some piece sizes: the same bytes in
        // every case (held output included), then the error.
        const QByteArray part = inflateAll(packed.left(packed.size() / 2), piece, &last, &error);
        QCOMPARE(last, qint64(-1));
        QCOMPARE(error, QStringLiteral("The compressed stream ends early"));
        QVERIFY(text.startsWith(part));
        // The first piece size sets the length the other sizes must match.
        if (cut.isNull())
            cut = part;
        QCOMPARE(part.size(), cut.size());
    }

    QBuffer source;
    source.setData(packed);
    source.open(QIODevice::ReadOnly);
    QtIOCompressor gz(&source);
    gz.setStreamFormat(QtIOCompressor::GzipFormat);
    QVERIFY(gz.open(QIODevice::ReadOnly));
    // A second open on an open device fails.
    QVERIFY(!gz.open(QIODevice::ReadOnly));   // already open
    gz.close();
    QtIOCompressor writer(&source);
    // A new compressor over a source open read-only cannot be opened for writing.
    QVERIFY(!writer.open(QIODevice::WriteOnly));
}

void TestFontLoad::openAndSaveErrors()
{
    Font font;
    draw(font, 'z', 1, { "#" });
    // A missing file fails with the system's message and leaves z in place.
    QCOMPARE(font.loadFont(dir.filePath("missing.lfn")), QByteArray());
    QVERIFY(font.errorString.contains(QLatin1String("No such file")));
    QCOMPARE(characters(font), QStringLiteral("z"));
    // Opening a folder fails too and keeps the font.
    QCOMPARE(font.loadFont(dir.path()), QByteArray());   // a folder
    QCOMPARE(characters(font), QStringLiteral("z"));

    // A valid header whose length is one byte short: an empty font.
    const QByteArray small = hex("0013 10 01 01 01 08 41 41 06 01 0000000000 0002 01 80");
    // Unlike a read failure, this parse failure leaves the font empty: z is gone.
    QCOMPARE(font.loadFont(write("short.cfn", small)), QByteArray());
    QCOMPARE(font.errorString, QStringLiteral("Invalid length in header"));
    QVERIFY(font.characterList().isEmpty());

    // A glyph and a stale error are set so the save can be seen to overwrite errorString.
    font.metrics.height = 8;
    draw(font, 'A', 1, { "#" });
    font.errorString = QStringLiteral("old");
    // txt can be loaded but not saved, and the refusal creates no file.
    QVERIFY(!font.saveFont(dir.filePath("f.txt"), "txt"));
    QCOMPARE(font.errorString, QStringLiteral("Format not supported"));
    // The format name in capitals is refused as well.
    QVERIFY(!font.saveFont(dir.filePath("f.LFN"), "LFN"));
    QVERIFY(!QFileInfo::exists(dir.filePath("f.txt")));
    // loadPSF given bytes without a PSF magic returns no tag.
    QCOMPARE(font.loadPSF("no psf"), QByteArray());
    QCOMPARE(font.errorString, QStringLiteral("Unsupported font format"));
}

QTEST_GUILESS_MAIN(TestFontLoad)
void TestFontLoad::refusesSpecialFile_data()
{
    // Each row names a kind of file to create, its name, and the start of the expected error.
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("pipe") << SpecialFiles::Pipe << "pipe.cfn" << "not a regular file";
    // The .gz ending does not get a pipe past the check.
    QTest::newRow("gzipped pipe") << SpecialFiles::Pipe << "pipe.psf.gz" << "not a regular file";
    QTest::newRow("endless device") << SpecialFiles::Endless << "zero.cfn" << "not a regular file";
    // An ordinary file made larger than the limit; the error starts "larger than".
    QTest::newRow("oversized") << SpecialFiles::Oversized << "huge.fxt" << "larger than";
}

// A pipe nobody writes to, a device or a file far above any font is
// refused before a byte is read, and the font shown stays as it was.
void TestFontLoad::refusesSpecialFile()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const QString path = dir.filePath(name);
    if (kind == SpecialFiles::Oversized) {
        write(name, "# a glyph\n");
        // qint64(64) << 20 is 67108864, and | 1 gives 67108865, one byte over 64 MiB; the shift
        // binds before |.
        VZ_SPECIAL_FILE(path, kind, qint64(64) << 20 | 1);
    } else {
        VZ_SPECIAL_FILE(path, kind);
    }
    Font font;
    draw(font, 'z', 1, { "#" });
    // Refused with no tag while z remains, so the refusal comes before the font is touched.
    QCOMPARE(font.loadFont(path), QByteArray());
    QVERIFY2(font.errorString.startsWith(error), qPrintable(font.errorString));
    QCOMPARE(characters(font), QStringLiteral("z"));
    // Removes the special file so the temporary folder can be cleaned.
    QFile::remove(path);
}

#include "tst_font_load.moc"
