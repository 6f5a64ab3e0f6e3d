// The controllers' font formats byte by byte: both headers, the small formats
// of type 1 and 2, the large format; every reader error and writer refusal;
// saves that fail; write, read and write again.

#include "file_size_limit.h"
#include "font-fixture.h"
#include "forked_child.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace FontFixture;

namespace {

// Appends numbers in the byte orders of the formats.
struct Bytes
{
    // The bytes appended so far; each method appends to it and returns the object, so calls can be
    // chained.
    QByteArray data;
    // Appends the bytes the FontFixture hex() helper makes from the text.
    Bytes &raw(const char *hexText) { data += hex(hexText); return *this; }
    Bytes &zeros(int n) { data += QByteArray(n, '\0'); return *this; }
    // Keeps only the low 16 bits, so -1 becomes FF FF.
    Bytes &le16(int v) { uchar b[2]; qToLittleEndian<quint16>(quint16(v), b); data.append(reinterpret_cast<char *>(b), 2); return *this; }
    Bytes &le32(quint32 v) { uchar b[4]; qToLittleEndian<quint32>(v, b); data.append(reinterpret_cast<char *>(b), 4); return *this; }
    // Appends the text without its terminating zero; largeMixedBytes adds that zero itself.
    Bytes &latin1(const char *text) { data += text; return *this; }
};

// Builds the 64-byte large header: a fixed leading word and the length (32 bits each), the two
// widths, height and baseline (16 bits each), first and last code (one byte each), two zero bytes,
// the code table, Unicode table and name offsets (32 bits each), then 32 zero bytes.
QByteArray headerBytes(quint32 length, int minw, int maxw, int height, int baseline, int first, int last,
                       quint32 codeTable, quint32 unicodeTable, quint32 nameAt)
{
    Bytes b;
    b.le32(0x43400100).le32(length).le16(minw).le16(maxw).le16(height).le16(baseline);
    b.data.append(char(first)).append(char(last));
    b.zeros(2).le32(codeTable).le32(unicodeTable).le32(nameAt).zeros(32);
    return b.data;
}

// The font of ten rows: column bytes of two, a gap at B, odd cfn body; a
// glyph of width 0 and one above U+00FF that the small formats leave out.
void tenRows(Font &font)
{
    font.metrics.height = 10;
    font.metrics.baseline = 7;
    draw(font, QChar(1), 0, {});
    draw(font, 'A', 2, { "#.", "..", "..", "..", "..", "..", "..", "..", ".#", "#." });
    draw(font, 'C', 3, { "...", "...", "...", ".#." });
    draw(font, 'D', 1, { ".", "#" });
    draw(font, QChar(0x20AC), 3, { "###" });
}

// Ink left of the cell: type 1 refuses it, type 2 keeps it.
void negativeJ(Font &font)
{
    font.metrics.height = 8;
    font.metrics.baseline = 6;
    draw(font, 'j', 3, { "..#", "...", "#.." }, -1);
}

// The only glyph of a nine-row font, columns 1 to 4 inked.
void largeA(Font &font)
{
    font.metrics.height = 9;
    font.metrics.baseline = 7;
    draw(font, 'A', 6, { ".####.", ".#..#.", ".#..#.", ".####.", ".#..#.", ".#..#.", ".#..#.", "......", ".#..#." });
}

// A name of seven characters, a blank of width 5, a glyph of width 0 and two
// glyphs above U+00FF.
void largeMixed(Font &font)
{
    font.metrics.height = 2;
    font.metrics.baseline = 1;
    font.name = QStringLiteral("Mono7ch");
    draw(font, ' ', 5, {});
    draw(font, 'i', 1, { "#", "#" });
    draw(font, QChar(0x100), 0, { "#" });
    draw(font, QChar(0x141), 1, { ".", "#" });
    draw(font, QChar(0x20AC), 2, { "#.", ".#" });
}

// Only one glyph above U+00FF, and a name of four characters.
void largeEuro(Font &font)
{
    font.metrics.height = 2;
    font.metrics.baseline = 1;
    font.name = QStringLiteral("Euro");
    draw(font, QChar(0x20AC), 2, { "#.", ".#" });
}

// Lets a fixture function be a test data column; it is registered below with Q_DECLARE_METATYPE.
typedef void (*FontMaker)(Font &);

// The length field set to the size, as a reader's caller has checked it.
QByteArray withLength(QByteArray data)
{
    uchar *p = reinterpret_cast<uchar *>(data.data());
    if (data.size() > 2 && p[2] == 16)
        qToBigEndian<quint16>(quint16(data.size()), p);
    else
        qToLittleEndian<quint32>(quint32(data.size()), p + 4);
    return data;
}

// The expected lfn file for largeMixed: name at 64 (seven characters and a zero), code table at 72
// with 0x69 - 0x20 + 1 = 74 entries of four bytes, so the Unicode table starts at 72 + 296 = 368.
QByteArray largeMixedBytes()
{
    Bytes b;
    b.data = headerBytes(432, 1, 5, 2, 1, 0x20, 0x69, 72, 368, 64);
    b.latin1("Mono7ch").zeros(1);
    for (int c = 0x20; c <= 0x69; ++c)
        b.le32(c == 0x20 ? 394 : c == 0x69 ? 402 : 0);
    // U+0100 has width 0 and so no entry; only U+0141 and U+20AC are listed.
    b.le16(0x141).le16(0x20AC).le32(410).le32(418);
    b.zeros(12);
    b.zeros(2).raw("0500 0500 0000");                       // blank: lb 5, no bits
    b.zeros(2).raw("0000 0100 0000 03");                    // i
    b.raw("00").raw("0000 0100 0000 02");                   // U+0141
    b.raw("00").raw("0000 0200 0000 09");                   // U+20AC
    b.zeros(3).zeros(4);
    return b.data;
}

bool save(Font &font, const QByteArray &format, const QString &path)
{
    // Clearing first keeps a message left by an earlier save from passing for this one's.
    font.errorString.clear();
    if (format == "cfn")
        return font.saveCFN(path);
    if (format == "tfn")
        return font.saveTFN(path);
    // Any format other than cfn and tfn is written as the large format.
    return font.saveLarge(path);
}

} // namespace

Q_DECLARE_METATYPE(FontMaker)

class TestFontFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void smallHeader_data();
    void smallHeader();
    void largeHeader_data();
    void largeHeader();
    void files_data();
    void files();
    void readerErrors_data();
    void readerErrors();
    void overlappingRecords();
    void writerRefusals_data();
    void writerRefusals();
    void failedSaveKeepsOldFile();

private:
    // Every file the tests write goes into this directory, which QTemporaryDir removes when the
    // test object is destroyed.
    QTemporaryDir dir{ TestFiles::tempBase("font-formats") };
};

void TestFontFormats::initTestCase()
{
    QVERIFY(dir.isValid());
    // Every glyph read writes a diagnostic line; not wanted here.
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
}

void TestFontFormats::smallHeader_data()
{
    // The 16-byte small header: length big-endian, 16, mode, max width, min width, height, first
    // code, last code, baseline, bytes per column, five ignored bytes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("valid") << hex("0123 10 01 08 08 0C 20 7E 09 02 0000000000") << true;
    QTest::newRow("bytes 11 to 15 ignored") << hex("0123 10 02 08 08 0C 20 7E 09 02 FFEEDDCCBB") << true;
    QTest::newRow("baseline at the height") << hex("0123 10 01 08 08 0C 20 7E 0C 02 0000000000") << false;
    // With 12 rows, two bytes per column are valid and one is refused.
    QTest::newRow("one byte per column") << hex("0123 10 01 08 08 0C 20 7E 09 01 0000000000") << false;
    QTest::newRow("min above max") << hex("0123 10 01 08 09 0C 20 7E 09 02 0000000000") << false;
    QTest::newRow("max 0") << hex("0123 10 01 00 00 0C 20 7E 09 02 0000000000") << false;
    QTest::newRow("height 0") << hex("0123 10 01 08 08 00 20 7E 00 00 0000000000") << false;
    QTest::newRow("first after last") << hex("0123 10 01 08 08 0C 7F 7E 09 02 0000000000") << false;
    // Mode 3 is refused in a small header; only the rows with modes 1 and 2 are valid.
    QTest::newRow("mode 3") << hex("0123 10 03 08 08 0C 20 7E 09 02 0000000000") << false;
    QTest::newRow("byte 2 not 16") << hex("0123 11 01 08 08 0C 20 7E 09 02 0000000000") << false;
    // A header one byte short of 16 is refused.
    QTest::newRow("15 bytes") << hex("0123 10 01 08 08 0C 20 7E 09 02 00000000") << false;
}

void TestFontFormats::smallHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    FontHeader header;
    QCOMPARE(header.decodeSmall(bytes), valid);
    // The generic decode gives the same verdict as decodeSmall for every row.
    QCOMPARE(FontHeader().decode(bytes), valid);
    if (!valid)
        return;
    QCOMPARE(header.length, 0x123);
    QCOMPARE(header.maxwidth, 8);
    QCOMPARE(header.minwidth, 8);
    QCOMPARE(header.height, 12);
    QCOMPARE(header.first_char, 32);
    QCOMPARE(header.last_char, 126);
    QCOMPARE(header.baseline, 9);
    QCOMPARE(header.bytes_per_column, 2);
    QCOMPARE(header.char_table_offset, 16);
    // The character offsets table begins right after the 16-byte header.
    QCOMPARE(header.structsize(), 16);
    // Encoding writes bytes 0 to 10 back and zeros in 11 to 15, so the noise of the second row
    // does not survive.
    QCOMPARE(header.encode(), bytes.left(11) + QByteArray(5, '\0'));
}

void TestFontFormats::largeHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    // A length and a Unicode offset with the top bit set check that the 32-bit fields come back
    // whole when cast to quint32.
    const QByteArray good = headerBytes(0x9ABCDEF0, 3, 9, 16, 12, 0x20, 0x7E, 0x40, 0x80000000, 0x44);
    QTest::newRow("valid") << good << true;
    QByteArray noise = good;
    // Bytes 18, 40 and 63 lie in the ignored ranges named in the row.
    noise[18] = 'x';
    noise[40] = 'y';
    noise[63] = 'z';
    QTest::newRow("bytes 18, 19, 32 to 63 ignored") << noise << true;
    QByteArray magic = good;
    // Byte 3 belongs to the leading word; any change there fails the decode.
    magic[3] = 0x44;
    QTest::newRow("magic") << magic << false;
    QTest::newRow("63 bytes") << good.left(63) << false;
    QTest::newRow("max 0") << headerBytes(64, 0, 0, 16, 12, 0, 0, 0, 0, 0) << false;
    QTest::newRow("min above max") << headerBytes(64, 10, 9, 16, 12, 0, 0, 0, 0, 0) << false;
    QTest::newRow("height 0") << headerBytes(64, 1, 9, 0, 0, 0, 0, 0, 0, 0) << false;
    QTest::newRow("first after last") << headerBytes(64, 1, 9, 16, 12, 2, 1, 0, 0, 0) << false;
    QTest::newRow("baseline at the height") << headerBytes(64, 1, 9, 16, 16, 0, 0, 0, 0, 0) << false;
}

void TestFontFormats::largeHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    FontHeader header;
    QCOMPARE(header.decodeLarge(bytes), valid);
    QCOMPARE(FontHeader().decode(bytes), valid);
    if (!valid)
        return;
    QCOMPARE(quint32(header.length), 0x9ABCDEF0u);
    // A large header reads as mode 3 with bytes_per_column 0 and a 64-byte structure.
    QCOMPARE(header.mode, 3);
    QCOMPARE(header.minwidth, 3);
    QCOMPARE(header.maxwidth, 9);
    QCOMPARE(header.height, 16);
    QCOMPARE(header.baseline, 12);
    QCOMPARE(header.first_char, 0x20);
    QCOMPARE(header.last_char, 0x7E);
    QCOMPARE(header.char_table_offset, 0x40);
    QCOMPARE(quint32(header.unicode_table_offset), 0x80000000u);
    QCOMPARE(header.name_offset, 0x44);
    QCOMPARE(header.bytes_per_column, 0);
    QCOMPARE(header.structsize(), 64);
    // The compare is against fresh header bytes, not the input, so the noise row shows that encode
    // writes zeros over the ignored bytes.
    QCOMPARE(header.encode(), headerBytes(0x9ABCDEF0, 3, 9, 16, 12, 0x20, 0x7E, 0x40, 0x80000000, 0x44));
}

// Each fixture font is measured as the scanner would and written; the bytes
// are the layout's; reading them gives the same glyphs; writing what was read
// gives the same bytes again.
void TestFontFormats::files_data()
{
    QTest::addColumn<FontMaker>("maker");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("bytes");   // empty: only the round trip

    // Length 40 = 16 header + 8 offsets for A to D + 15 record bytes + 1 zero; offsets count from
    // the table start, so A lies at 24, B has 0, C at 16 + 13; A's column 0 has rows 0 and 9
    // inked, bits 9 and 0, written 02 01.
    QTest::newRow("cfn, ten rows") << FontMaker(tenRows) << QByteArray("cfn")
                                   << hex("0028 10 01 03 01 0A 41 44 07 02 0000000000"
                                          "0008 0000 000D 0014"
                                          "02 0201 0100"
                                          "03 0000 0008 0000"
                                          "01 0002"
                                          "00");
    // Type 2 records hold lb, width and rb, then only the width - lb - rb ink columns: A keeps 2 -
    // 0 - 0 = 2, C keeps 3 - 1 - 1 = 1.
    QTest::newRow("tfn, ten rows") << FontMaker(tenRows) << QByteArray("tfn")
                                   << hex("0029 10 02 03 01 0A 41 44 07 02 0000000000"
                                          "0008 0000 000F 0014"
                                          "00 02 00 0201 0100"
                                          "01 03 01 0008"
                                          "00 01 00 0002");
    QTest::newRow("lfn, ten rows") << FontMaker(tenRows) << QByteArray("lfn") << QByteArray();
    // Bearings are signed bytes: FF is lb -1, so 3 - (-1) - 1 = 3 columns follow.
    QTest::newRow("tfn, negative bearing") << FontMaker(negativeJ) << QByteArray("tfn")
                                           << hex("0018 10 02 03 03 08 6A 6A 06 01 0000000000"
                                                  "0002"
                                                  "FF 03 01 04 00 01");
    QTest::newRow("lfn, negative bearing") << FontMaker(negativeJ) << QByteArray("lfn") << QByteArray();
    QTest::newRow("lfn, one glyph")
        << FontMaker(largeA) << QByteArray("lfn")
        << headerBytes(88, 6, 6, 9, 7, 0x41, 0x41, 64, 0, 0) + hex("46000000"
                                                                   "0000 0100 0600 0100 9FF99909 09 000000"
                                                                   "00000000");
    QTest::newRow("lfn, name and Unicode pairs") << FontMaker(largeMixed) << QByteArray("lfn") << largeMixedBytes();
    // With no glyph below U+0100, first and last are 0 and the code table at 72 holds one empty
    // entry; the name lies at 64 and the Unicode table at 76.
    QTest::newRow("lfn, only a Unicode glyph")
        << FontMaker(largeEuro) << QByteArray("lfn")
        << headerBytes(104, 2, 2, 2, 1, 0, 0, 72, 76, 64) + hex("4575726F 00000000"
                                                                "00000000"
                                                                "AC20 0000 5A000000 00000000"
                                                                "0000 0000 0200 0000 09 000000"
                                                                "00000000");
}

void TestFontFormats::files()
{
    QFETCH(FontMaker, maker);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);

    Font font;
    maker(font);
    measure(font);
    const QList<QChar> characters = font.characterList();
    // Each row writes its own file, named after its data tag.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(save(font, format, path), qPrintable(font.errorString));
    // Saving must not add or drop characters from the font.
    QCOMPARE(font.characterList(), characters);
    const QByteArray written = TestFiles::readAll(path);
    if (!bytes.isEmpty())
        QCOMPARE(written.toHex(' '), bytes.toHex(' '));

    Font read;
    // loadControllerFont returns the format it recognised, so the written bytes must be taken for
    // the format they were saved in.
    QCOMPARE(loadControllerFont(read, written), format);
    QCOMPARE(read.metrics.height, font.metrics.height);
    QCOMPARE(read.metrics.baseline, font.metrics.baseline);
    QCOMPARE(read.name, format == "lfn" ? font.name : QString());
    QList<QChar> stored;
    // Only glyphs of nonzero width are stored, and the small formats keep only codes below 256.
    for (QChar ch : font.characterList())
        if (font.at(ch)->width > 0 && (format == "lfn" || ch.unicode() < 256))
            stored << ch;
    QCOMPARE(read.characterList(), stored);
    for (QChar ch : stored) {
        const Glyph *original = font.at(ch);
        const Glyph *loaded = read.at(ch);
        QCOMPARE(loaded->codepoint, ch);
        QCOMPARE(loaded->width, original->width);
        // Type 1 stores the whole cell, the others the ink columns.
        QCOMPARE(loaded->ox, format == "cfn" ? 0 : original->lb);
        // The picture spans two columns either side of the cell, so ink left of it, as in
        // negativeJ, is compared too.
        QCOMPARE(picture(*loaded, -2, 0, original->width + 4, font.metrics.height),
                 picture(*original, -2, 0, original->width + 4, font.metrics.height));
    }

    // The read font is measured again before the second save, as the original was before the
    // first.
    measure(read);
    const QString again = path + QLatin1String(".again");
    QVERIFY2(save(read, format, again), qPrintable(read.errorString));
    QCOMPARE(TestFiles::readAll(again).toHex(' '), written.toHex(' '));
}

void TestFontFormats::readerErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("kept");   // glyphs read before the failure

    // Small files: header, offsets table, records.
    QTest::newRow("offsets table past the end")
        << hex("0014 10 01 03 01 08 41 FF 06 01 0000000000 0000 0000 01") << "Glyph index invalid" << "";
    QTest::newRow("cfn record past the end")
        << hex("0016 10 01 03 01 08 41 42 06 01 0000000000 0004 0009 01 80") << "Glyph index invalid" << "A";
    // B's record starts exactly at the end of the file, which gives a different message from
    // starting past it.
    QTest::newRow("cfn record at the end")
        << hex("0016 10 01 03 01 08 41 42 06 01 0000000000 0004 0006 01 80") << "Glyph runs over end of file"
        << "A";
    // B's record says width 3 but no column bytes follow.
    QTest::newRow("cfn columns past the end")
        << hex("0017 10 01 03 01 08 41 42 06 01 0000000000 0004 0006 01 80 03") << "Glyph runs over end of file"
        << "A";
    // Only two bytes remain at offset 18 where the three-byte record head should be.
    QTest::newRow("tfn record head past the end")
        << hex("0016 10 02 03 01 08 41 41 06 01 0000000000 0002 00 01") << "Glyph index invalid" << "";
    // 8 - 5 - 4 = -1 columns.
    QTest::newRow("tfn runs backwards")
        << hex("0016 10 02 08 01 08 41 41 06 01 0000000000 0002 05 08 04") << "Glyph runs backwards" << "";
    // 8 - 2 - 1 = 5 columns of one byte are due; four are there.
    QTest::newRow("tfn columns past the end")
        << hex("001A 10 02 08 01 08 41 41 06 01 0000000000 0002 02 08 01 FF FF FF FF") << "Glyph runs over end of file"
        << "";

    // Large files: header, tables, records.
    QTest::newRow("name at the end") << headerBytes(64, 1, 1, 1, 0, 0, 0, 0, 0, 64) << "Name invalid" << "";
    // Codes 0x41 and 0x42 need 8 table bytes from 64; the file ends after 6.
    QTest::newRow("code table past the end")
        << headerBytes(72, 1, 1, 1, 0, 0x41, 0x42, 64, 0, 0) + hex("00000000 0000") << "Character lookup table invalid"
        << "";
    QTest::newRow("record head past the end")
        << headerBytes(74, 1, 1, 1, 0, 0x41, 0x41, 64, 0, 0) + hex("44000000 0000 0000 01") << "Glyph index invalid"
        << "";
    // An offset above 2 GiB is refused as an invalid index.
    QTest::newRow("record beyond 2 GiB")
        << headerBytes(68, 1, 1, 1, 0, 0x41, 0x41, 64, 0, 0) + hex("FFFFFFFF") << "Glyph index invalid" << "";
    QTest::newRow("runs backwards, offset of the record")
        << headerBytes(76, 1, 4, 1, 0, 0x41, 0x41, 64, 0, 0) + hex("46000000 0000 0300 0400 0200")
        << "Glyph runs backwards (ch=65 lb=3 width=4 rb=2 at offset 70)" << "";
    // 8 columns of 4 rows need 32 bits, 4 bytes, from offset 76; three are there.
    QTest::newRow("bitmap past the end, offset of the bitmap")
        << headerBytes(79, 1, 8, 4, 0, 0x41, 0x41, 64, 0, 0) + hex("46000000 0000 0000 0800 0000 FFFFFF")
        << "Glyph runs over end of file (ch=65 lb=0 width=8 rb=0 at offset 76)" << "";
    // Its own figures ask for a gigabyte; the file holds four bytes of it.
    QTest::newRow("huge record")
        << headerBytes(80, 1, 65535, 65535, 0, 0x41, 0x41, 64, 0, 0) + hex("46000000 0000 0080 FFFF 0080 00000000")
        << "Glyph runs over end of file (ch=65 lb=-32768 width=65535 rb=-32768 at offset 76)" << "";
    // Both Unicode codes point at the record at 70 and are kept; the failure comes after them,
    // where the table's end is looked for.
    QTest::newRow("Unicode table without its end")
        << headerBytes(92, 1, 1, 1, 0, 0, 0, 64, 80, 0)
               + hex("00000000 0000 0000 0100 0000 01 000000 4101 4201 46000000 46000000")
        << "Unicode lookup table invalid" << (QString(QChar(0x141)) + QChar(0x142));
}

void TestFontFormats::readerErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, kept);

    Font font;
    // A failed load returns no format name.
    QCOMPARE(loadControllerFont(font, withLength(bytes)), QByteArray());
    QCOMPARE(font.errorString, error);
    QString read;
    for (QChar ch : font.characterList())
        read += ch;
    QCOMPARE(read, kept);
}

// Records that lie over one another cannot take more bitmap than the file
// holds; one record under several codes is read once and shared.
void TestFontFormats::overlappingRecords()
{
    // A record of 64 columns by 16 rows (128 bytes) at 74; the second record
    // lies inside its bitmap, 4 bytes further on.
    Bytes shared;
    // 64 header + 8 table + 2 zero bytes + 6 head + 128 bitmap + 4 = 212 bytes.
    shared.data = headerBytes(64 + 8 + 2 + 6 + 128 + 4, 64, 64, 16, 0, 0x41, 0x42, 64, 0, 0);
    shared.le32(74).le32(74).zeros(2).raw("0000 4000 0000").zeros(128).zeros(4);
    Font font;
    QCOMPARE(loadControllerFont(font, shared.data), QByteArray("lfn"));
    QCOMPARE(font.characterList(), QList<QChar>() << 'A' << 'B');
    // The same bits pointer shows that A and B share one image.
    QCOMPARE(font.at('A')->image.constBits(), font.at('B')->image.constBits());

    Bytes laid = shared;
    // The table entry for B, at byte 68, now points to 78.
    qToLittleEndian<quint32>(78, reinterpret_cast<uchar *>(laid.data.data()) + 68);
    laid.data.replace(78, 6, hex("0000 4000 0000"));
    // B's 128-byte bitmap from 84 would end inside the 212-byte file, so the refusal comes from
    // the overlap, not the size.
    QCOMPARE(loadControllerFont(font, laid.data), QByteArray());
    QCOMPARE(font.errorString, QStringLiteral("Glyph data overlaps other glyphs (ch=66 lb=0 width=64 rb=0 at offset 78)"));
    QCOMPARE(font.characterList(), QList<QChar>() << 'A');
}

void TestFontFormats::writerRefusals_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");

    // Each row names a format, the one change made to a good font, and the exact message the save
    // must give.
    QTest::newRow("cfn, nothing below U+0100") << QByteArray("cfn") << "only euro"
                                               << "The font is empty or has no characters with codepoints < 256";
    QTest::newRow("tfn, only width 0") << QByteArray("tfn") << "widths 0"
                                       << "The font is empty or has no characters with codepoints < 256";
    QTest::newRow("lfn, only width 0") << QByteArray("lfn") << "widths 0" << "The font is empty";
    QTest::newRow("cfn, negative bearings") << QByteArray("cfn") << "negative"
                                            << "Some characters have negative bearings (106, 112).";
    QTest::newRow("cfn, height 0") << QByteArray("cfn") << "height 0"
                                   << "The font height 0 cannot be stored: this format holds heights of 1 to 255.";
    QTest::newRow("tfn, height 256") << QByteArray("tfn") << "height 256"
                                     << "The font height 256 cannot be stored: this format holds heights of 1 to 255.";
    QTest::newRow("lfn, height 65536")
        << QByteArray("lfn") << "height 65536"
        << "The font height 65536 cannot be stored: this format holds heights of 1 to 65535.";
    QTest::newRow("lfn, baseline -1")
        << QByteArray("lfn") << "baseline -1"
        << "The baseline -1 cannot be stored: it must lie within the font height (0 to 9).";
    QTest::newRow("cfn, baseline at the height")
        << QByteArray("cfn") << "baseline 10"
        << "The baseline 10 cannot be stored: it must lie within the font height (0 to 9).";
    QTest::newRow("tfn, not measured") << QByteArray("tfn") << "unmeasured"
                                       << "The widths 0 to 0 cannot be stored: this format holds widths of 1 to 255.";
    QTest::newRow("cfn, a width above the header's")
        << QByteArray("cfn") << "extremes 300"
        << "The widths 1 to 300 cannot be stored: this format holds widths of 1 to 255.";
    QTest::newRow("cfn, width 256") << QByteArray("cfn") << "width 256"
                                    << "Character 65 is 256 pixels wide: this format holds widths up to 255.";
    QTest::newRow("lfn, width 65536")
        << QByteArray("lfn") << "width 65536"
        << "Character 65 is 65536 pixels wide: this format holds widths up to 65535.";
    QTest::newRow("tfn, bearing 128")
        << QByteArray("tfn") << "lb 128"
        << "Character 65 has bearings 128 and -126: this format holds bearings of -128 to 127.";
    QTest::newRow("lfn, bearing -32769")
        << QByteArray("lfn") << "rb -32769"
        << "Character 65 has bearings 0 and -32769: this format holds bearings of -32768 to 32767.";
    QTest::newRow("tfn, stale bearings") << QByteArray("tfn") << "backwards"
                                         << "Character 65 runs backwards (lb=3 width=4 rb=2).";
    QTest::newRow("lfn, stale bearings") << QByteArray("lfn") << "backwards"
                                         << "Character 65 runs backwards (lb=3 width=4 rb=2).";
    // 256 records of a width byte and 255 one-byte columns make 65536 bytes; with 16 header bytes
    // and 512 offset bytes, 66064.
    QTest::newRow("cfn, 64 KiB") << QByteArray("cfn") << "too long"
                                 << "The font needs 66064 bytes: this format holds at most 65535.";
    QTest::newRow("lfn, beyond 64 MiB") << QByteArray("lfn") << "too long"
                                        << "The font needs 536887548 bytes: this format holds at most 67108864.";
}

void TestFontFormats::writerRefusals()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, change);
    QFETCH(QString, error);

    // A good font of ten rows, changed in one respect.
    Font font;
    font.metrics.height = 10;
    font.metrics.baseline = 7;
    draw(font, 'A', 4, { "#..#" });
    draw(font, 'j', 4, { "#..#" });
    measure(font);
    if (change == "only euro") {
        font.deleteGlyph('A');
        font.deleteGlyph('j');
        draw(font, QChar(0x20AC), 4, { "#" });
    } else if (change == "widths 0") {
        font.at('A')->width = 0;
        font.at('j')->width = 0;
    } else if (change == "negative") {
        font.at('j')->lb = -1;
        draw(font, 'p', 4, { "#" })->rb = -2;
    } else if (change.startsWith("height ")) {
        font.metrics.height = change.mid(7).toInt();
    } else if (change.startsWith("baseline ")) {
        font.metrics.baseline = change.mid(9).toInt();
    } else if (change == "unmeasured") {
        font.metrics.minWidth = font.metrics.maxWidth = 0;
    } else if (change == "extremes 300") {
        font.metrics.minWidth = 1;
        font.metrics.maxWidth = 300;
    } else if (change.startsWith("width ")) {
        font.at('A')->width = change.mid(6).toInt();
        // rb is set so that 4 ink columns remain, and maxWidth 200 keeps the header widths
        // storable, so the check of each character gives the message.
        font.at('A')->rb = font.at('A')->width - 4;
        font.metrics.maxWidth = 200;
    } else if (change == "lb 128") {
        font.at('A')->lb = 128;
        // 4 - 128 - (-126) = 2 columns remain; only the bearing's range is at fault.
        font.at('A')->rb = -126;
    } else if (change == "rb -32769") {
        font.at('A')->rb = -32769;
    } else if (change == "backwards") {
        font.at('A')->lb = 3;
        // 4 - 3 - 2 = -1 columns, the case the readers call running backwards.
        font.at('A')->rb = 2;
    } else if (change == "too long" && format == "cfn") {
        // 256 glyphs of 255 columns of one byte: 65536 bytes of records.
        font.metrics.height = 8;
        font.metrics.baseline = 7;
        for (int c = 0; c < 256; ++c) {
            Glyph *glyph = font.add(QChar(c));
            glyph->width = 255;
            // lb 255 with rb 0 leaves no ink columns; type 1 stores the whole cell anyway.
            glyph->lb = 255;
            glyph->rb = 0;
        }
        font.metrics.minWidth = font.metrics.maxWidth = 255;
    } else if (change == "too long") {
        // The bearings say every column holds ink: 65535 by 65535 bits.
        font.metrics.height = 65535;
        font.metrics.baseline = 0;
        font.at('A')->width = 65535;
        font.at('A')->lb = font.at('A')->rb = 0;
        font.metrics.maxWidth = 65535;
    }

    const QString path = dir.filePath(QStringLiteral("refused.") + QString::fromLatin1(format));
    // Removing the file first means its absence afterwards comes from this row's refusal.
    QFile::remove(path);
    QVERIFY(!save(font, format, path));
    QCOMPARE(font.errorString, error);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(path + QLatin1String(".tmp")));
}

// A save that fails on the way (here the file size limit of a child process
// that saves) leaves the old file as it was and says why.
void TestFontFormats::failedSaveKeepsOldFile()
{
    Font font;
    largeA(font);
    measure(font);
    // Each format's file for largeA is longer than 16 bytes (the lfn one is 88), so each save
    // under the limit fails.
    for (const QByteArray format : { "cfn", "tfn", "lfn" }) {
        const QString path = dir.filePath(QStringLiteral("kept.") + QString::fromLatin1(format));
        TestFiles::writeAll(path, "old font");

        QByteArray error;
        const int code = TestChild::runForked(
            [&](QByteArray *text) {
                // The limit and the save both run inside the lambda given to TestChild::runForked;
                // the error text comes back through text and the lambda's result becomes code.
                const FileSizeLimit limit(16);
                const bool saved = save(font, format, path);
                *text = font.errorString.toUtf8();
                return saved ? 0 : 1;
            },
            &error);
        QCOMPARE(code, 1);
        // The message must name the path and the system's text for EFBIG.
        QVERIFY2(error.contains(path.toUtf8()) && error.contains(strerror(EFBIG)), error.constData());
        QCOMPARE(TestFiles::readAll(path), QByteArray("old font"));
        QCOMPARE(QDir(dir.path()).entryList({ "*.tmp" }, QDir::Files), QStringList());

        // Without the limit the same save succeeds and replaces the old content.
        QVERIFY2(save(font, format, path), qPrintable(font.errorString));
        QVERIFY(TestFiles::readAll(path) != QByteArray("old font"));
    }
}

// No widgets are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestFontFormats)
#include "tst_font_formats.moc"
