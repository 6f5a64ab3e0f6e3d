// The character map: default content, the file form read and written, and
// the table model over it.
#include "charmap.h"

#include "special_file.h"
#include "test_files.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using CharMap = QMap<QChar, QChar>;
// The alias lets the map type serve as a QFETCH column, since the macro argument cannot hold the
// comma of QMap<QChar, QChar>.
Q_DECLARE_METATYPE(CharMap)

namespace {

// "65=41 192-223=410": destinations (a range of them) to hexadecimal sources.
CharMap entries(const QString &spec)
{
    // Worked spec "192-223=410": first 192, last 223, source 0x410. Destination 192 gets U+0410
    // and 223 gets U+042F. For "65=41", dests.value(1, dests[0]) makes last equal first, so one
    // entry results.
    CharMap map;
    for (const QString &item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList sides = item.split(QLatin1Char('='));
        const QStringList dests = sides[0].split(QLatin1Char('-'));
        const int first = dests[0].toInt();
        const int last = dests.value(1, dests[0]).toInt();
        const int source = sides[1].toInt(nullptr, 16);
        for (int d = first; d <= last; ++d)
            map.insert(QChar(d), QChar(source + d - first));
    }
    return map;
}

// Loads through the QIODevice form of loadMap from memory. The default content does not outlast a
// load: the empty-file row expects an empty map.
CharacterMap loaded(const QByteArray &text, bool *ok)
{
    CharacterMap map;
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    *ok = map.loadMap(buffer);
    return map;
}

} // namespace

class TestCharMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultMap();
    void load_data();
    void load();
    void loadFromFile();
    void loadRefusesSpecialFile_data();
    void loadRefusesSpecialFile();
    void save();
    void saveFailureKeepsFile();
    void modelData_data();
    void modelData();
    void modelHeaders();
    void modelSetData_data();
    void modelSetData();

private:
    // The directory lives as long as the test object and holds every file the tests write.
    QTemporaryDir tmp { TestFiles::tempBase("charmap") };
};

void TestCharMap::initTestCase()
{
    // Silences the map's debug category during the tests.
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.charmap.debug=false"));
    QVERIFY(tmp.isValid());
}

void TestCharMap::defaultMap()
{
    CharacterMap map;
    // The default holds 193 entries. Spot checks: 0xA4 maps to the euro sign, which maps to
    // itself, and the controls 0x1F and 0x80 have no entry.
    QCOMPARE(map.map.size(), 193);
    QCOMPARE(map.map.value(QChar(0xA4)), QChar(0x20AC));
    QCOMPARE(map.map.value(QChar(0x20AC)), QChar(0x20AC));
    QCOMPARE(map.map.value(QChar(0xA0)), QChar(0xA0));
    QCOMPARE(map.map.value(QChar(0x7F)), QChar(0x7F));
    QVERIFY(!map.map.contains(QChar(0x1F)));
    QVERIFY(!map.map.contains(QChar(0x80)));

    map.map.clear();
    map.map.insert(QChar(1), QChar(2));
    // reset brings back the defaults whatever the map held: the count returns to 193 and the added
    // entry is gone.
    map.reset();
    QCOMPARE(map.map.size(), 193);
    QVERIFY(!map.map.contains(QChar(1)));
}

void TestCharMap::load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<CharMap>("expected");

    // Numbers follow C notation: 65 is decimal, 0x42 is hex and 0103 is octal 67. The three lines
    // give 65→0x41, 66→0x42 and 67→0x43.
    QTest::newRow("c notation") << QByteArray("65 = 0x41\n0x42 = 66\n0103 = 0x43\n") << true << entries("65-67=41");
    // 0X10 is 16, and a bare 0 is decimal zero, not an octal prefix.
    QTest::newRow("capital X, zero") << QByteArray("0X10=0\n0 = 0XfF\n") << true << entries("16=0 0=ff");
    // The range lies on the source side: destination 192 gets 0x410, 193 gets 0x411, up to 223
    // with 0x42F, 32 entries.
    QTest::newRow("range") << QByteArray("192 = 0x410-0x42F\n") << true << entries("192-223=410");
    QTest::newRow("range spaced") << QByteArray("  65 =  0x41 - 0x43  \n") << true << entries("65-67=41");
    QTest::newRow("range of one") << QByteArray("65 = 0x41-0x41") << true << entries("65=41");
    QTest::newRow("comments and blanks")
        << QByteArray("# a map\n\n   \t\n65 = 0x41 # the letter A\n#66 = 0x42\n") << true << entries("65=41");
    QTest::newRow("later entries win")
        << QByteArray("65 = 0x41-0x43\n66 = 0x20\n65 = 1\n") << true << entries("65=1 66=20 67=43");
    QTest::newRow("crlf, no last line end") << QByteArray("65 = 0x41\r\n66 = 0x42") << true << entries("65-66=41");
    QTest::newRow("empty file") << QByteArray() << true << CharMap();
    // Destinations 65534 and 65535 exactly fill the 16-bit space, and 0xFFFF is accepted as a hex
    // destination.
    QTest::newRow("top of the range") << QByteArray("65534 = 0x41-0x42\n0xFFFF = 65535") << true
                                      << entries("65534=41 65535=ffff");

    // A bad line stops loading; what came before it stays.
    QTest::newRow("no =") << QByteArray("65 = 0x41\nhello\n66 = 0x42\n") << false << entries("65=41");
    QTest::newRow("source past 16 bits") << QByteArray("65 = 0x41\n66 = 0x10000\n") << false << entries("65=41");
    QTest::newRow("destination past 16 bits") << QByteArray("65536 = 0x41\n") << false << CharMap();
    QTest::newRow("negative source") << QByteArray("65 = 0x41\n66 = -1\n") << false << entries("65=41");
    QTest::newRow("range backwards") << QByteArray("65 = 0x43-0x41\n") << false << CharMap();
    QTest::newRow("bad octal") << QByteArray("65 = 08\n") << false << CharMap();
    QTest::newRow("bare prefix") << QByteArray("65 = 0x\n") << false << CharMap();
    QTest::newRow("sign") << QByteArray("+65 = 0x41\n") << false << CharMap();
    QTest::newRow("two numbers") << QByteArray("65 = 1 2\n") << false << CharMap();
    QTest::newRow("no destination") << QByteArray("= 0x41\n") << false << CharMap();
    QTest::newRow("no source") << QByteArray("65 =\n") << false << CharMap();
    QTest::newRow("huge number") << QByteArray("65 = 99999999999999999999\n") << false << CharMap();
    // 65535 plus a two-entry range would reach 65536, so the whole line is refused and only 65
    // stays.
    QTest::newRow("range past U+FFFF") << QByteArray("65 = 0x41\n65535 = 0x41-0x42\n") << false << entries("65=41");
    // The explicit length keeps the bytes after the embedded NUL, which splits the number 0x42.
    QTest::newRow("nul byte") << QByteArray("65 = 0x41\n66 = 0x4\0002\n", 22) << false << entries("65=41");

    // Long lines are read whole: a mapping deep inside a comment stays part
    // of the comment.
    QByteArray longComment = "# " + QByteArray(253, 'x') + "66 = 0x42\n65 = 0x41\n";
    QTest::newRow("300-byte comment") << longComment << true << entries("65=41");
    // "# " plus MaxLineLength - 2 bytes makes a line of exactly MaxLineLength bytes, which is
    // accepted.
    QByteArray atLimit = "# " + QByteArray(CharacterMap::MaxLineLength - 2, 'x') + "\n65 = 0x41";
    QTest::newRow("line at the limit") << atLimit << true << entries("65=41");
    // This line is one byte over MaxLineLength. Loading stops at it, so 66 after it is not read.
    QByteArray tooLong = "65 = 0x41\n# " + QByteArray(CharacterMap::MaxLineLength - 1, 'x') + "\n66 = 0x42\n";
    QTest::newRow("line over the limit") << tooLong << false << entries("65=41");

    // Ranges may make sixteen full maps' worth of entries, no more.
    const QByteArray fullRange = "0 = 0-0xFFFF\n";
    // Each line maps all 65536 destinations, so sixteen of them make 1,048,576 range entries. A
    // single mapping after them still loads, while a range of just one more entry does not, and
    // the map keeps everything before it.
    QTest::newRow("ranges at the limit") << fullRange.repeated(16) + "65 = 0x20" << true
                                         << entries("0-65535=0 65=20");
    QTest::newRow("ranges over the limit") << fullRange.repeated(16) + "65 = 0x20\n0 = 0x20-0x20" << false
                                           << entries("0-65535=0 65=20");
}

void TestCharMap::load()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(CharMap, expected);
    // result starts as the opposite of the expected value, so the check fails if loaded never
    // wrote it.
    bool result = !ok;
    const CharacterMap map = loaded(text, &result);
    QCOMPARE(result, ok);
    QCOMPARE(map.map, expected);
}

void TestCharMap::loadFromFile()
{
    CharacterMap map;
    // A file that cannot be opened, or a directory, fails before the map is emptied.
    QVERIFY(!map.loadMap(tmp.filePath(QStringLiteral("missing.chMap"))));
    QCOMPARE(map.map.size(), 193);   // untouched
    QVERIFY(!map.loadMap(tmp.path()));
    QCOMPARE(map.map.size(), 193);

    const QString path = tmp.filePath(QStringLiteral("cyrillic.chMap"));
    TestFiles::writeAll(path, "# Cyrillic capitals\n192 = 0x410-0x42F\n");
    QVERIFY(map.loadMap(path));
    QCOMPARE(map.map, entries("192-223=410"));
}

void TestCharMap::loadRefusesSpecialFile_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("pipe") << SpecialFiles::Pipe << "pipe.chMap";
    QTest::newRow("endless device") << SpecialFiles::Endless << "zero.chMap";
    QTest::newRow("oversized") << SpecialFiles::Oversized << "huge.chMap";
}

// A pipe nobody writes to, a device or a file far above any map is refused
// at once; the map in use stays.
void TestCharMap::loadRefusesSpecialFile()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(QString, name);
    const QString path = tmp.filePath(name);
    // Valid lines at the start and at the end leave the size as the only reason to refuse the
    // file.
    if (kind == SpecialFiles::Oversized) {
        QByteArray lines;
        while (lines.size() < 4096)
            lines += "65 = 0x41\n";
        TestFiles::writeAll(path, lines);
        VZ_SPECIAL_FILE(path, kind, CharacterMap::MaxFileSize + 1);
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::Append));
        QVERIFY(huge.write("66 = 0x42\n") > 0);   // a valid end after the gap
    } else {
        VZ_SPECIAL_FILE(path, kind);
    }
    CharacterMap map;
    QVERIFY(!map.loadMap(path));
    QCOMPARE(map.map.size(), 193);   // untouched
    // Removed so that the large file does not stay in the shared directory.
    QFile::remove(path);
}

void TestCharMap::save()
{
    const QString path = tmp.filePath(QStringLiteral("default.chMap"));
    // An older, longer file is replaced whole.
    TestFiles::writeAll(path, QByteArray(10000, '#'));

    CharacterMap map;
    QVERIFY(map.saveMap(path));
    const QByteArray text = TestFiles::readAll(path);
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 194);             // 193 lines and the empty rest
    // Lines come in ascending destination order, from 32 to 8364. Each gives the destination in
    // decimal and the source as 0x with four uppercase hex digits.
    QCOMPARE(lines.first(), QByteArray("32 = 0x0020"));
    QVERIFY(lines.contains("164 = 0x20AC"));
    QVERIFY(lines.contains("255 = 0x00FF"));
    QCOMPARE(lines.at(192), QByteArray("8364 = 0x20AC"));
    QVERIFY(lines.last().isEmpty());

    CharacterMap back;
    // Emptied first, so an equal result cannot come from the defaults.
    back.map.clear();
    QVERIFY(back.loadMap(path));
    QCOMPARE(back.map, map.map);

    map.map = entries("0=0 65=e9 65535=ffff");
    // 0xE9 is written padded to 0x00E9, as small sources are in the default file.
    QCOMPARE(map.toText(), QByteArray("0 = 0x0000\n65 = 0x00E9\n65535 = 0xFFFF\n"));
    QVERIFY(map.saveMap(path));
    QVERIFY(back.loadMap(path));
    QCOMPARE(back.map, map.map);
}

void TestCharMap::saveFailureKeepsFile()
{
    CharacterMap map;
    // A folder cannot be replaced by the map.
    QVERIFY(!map.saveMap(tmp.path()));
    // Missing parent folders are not created.
    QVERIFY(!map.saveMap(tmp.filePath(QStringLiteral("no/such/folder/map.chMap"))));
}

void TestCharMap::modelData_data()
{
    QTest::addColumn<int>("dest");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("tooltip");

    // Codes up to 255 show in decimal and larger ones as U+ with hex digits. The glyph column
    // shows the character itself, and the tooltip is the Unicode name or, when there is none, the
    // U+ code.
    QTest::newRow("dest small") << 0x41 << 0 << "65" << "Latin capital letter A";
    QTest::newRow("source small") << 0x41 << 1 << "65" << "Latin capital letter A";
    QTest::newRow("glyph") << 0x41 << 2 << "A" << "Latin capital letter A";
    QTest::newRow("source large") << 0xA4 << 1 << "U+20AC" << "Euro sign";
    QTest::newRow("glyph of large") << 0xA4 << 2 << QString(QChar(0x20AC)) << "Euro sign";
    QTest::newRow("dest large") << 0x20AC << 0 << "U+20AC" << "Euro sign";
    QTest::newRow("dest 255") << 0xFF << 0 << "255" << "Latin small letter y with diaeresis";
    QTest::newRow("no name") << 0x100 << 1 << "U+FDD0" << "U+FDD0";
    QTest::newRow("no name glyph") << 0x100 << 2 << QString(QChar(0xFDD0)) << "U+FDD0";
}

void TestCharMap::modelData()
{
    QFETCH(int, dest);
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QString, tooltip);

    CharacterMap map;
    map.map.insert(QChar(0x100), QChar(0xFDD0));
    CharacterMapModel model(&map);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // 193 defaults plus the entry at 0x100 make 194 rows. Each row is the key's position in QMap's
    // ascending key order.
    QCOMPARE(model.rowCount(), 194);
    QCOMPARE(model.columnCount(), 3);
    const QModelIndex index = model.index(map.map.keys().indexOf(QChar(dest)), column);
    QVERIFY(index.isValid());
    QCOMPARE(model.data(index).toString(), display);
    QCOMPARE(model.data(index, Qt::ToolTipRole).toString(), tooltip);
    // Only the glyph column sets a font.
    const QVariant font = model.data(index, Qt::FontRole);
    if (column == 2)
        QCOMPARE(font.value<QFont>().family(), QStringLiteral("Code2000"));
    else
        QVERIFY(!font.isValid());
    QVERIFY(!model.data(index, Qt::EditRole).isValid());
    QCOMPARE(model.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Row 194 is past the end and gives no data.
    QVERIFY(!model.data(model.index(194, 0)).isValid());
}

void TestCharMap::modelHeaders()
{
    CharacterMap map;
    CharacterMapModel model(&map);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dest"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Source"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Glyph"));
    // Vertical headers count from 1: section 0 reads 1 and section 192 reads 193.
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.headerData(192, Qt::Vertical).toInt(), 193);
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // An empty map is an empty table.
    map.map.clear();
    // The model is told of the direct change to map.map only through refresh.
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
}

void TestCharMap::modelSetData_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("source");   // -1: the entry is gone

    const int edit = Qt::EditRole;
    // The source column takes u+ or U+ hex, 0x hex, leading-zero octal or a plain number. 65534 is
    // accepted, while 65535 in any form, words and non-Latin digits are refused. An empty text
    // removes the entry.
    QTest::newRow("source u+") << 1 << QVariant("u+00e9") << edit << true << 0xE9;
    QTest::newRow("source U+") << 1 << QVariant("U+20AC") << edit << true << 0x20AC;
    QTest::newRow("source hex") << 1 << QVariant("0x42") << edit << true << 0x42;
    QTest::newRow("source octal") << 1 << QVariant("0101") << edit << true << 0x41;
    QTest::newRow("source decimal") << 1 << QVariant(233) << edit << true << 0xE9;
    QTest::newRow("source 65534") << 1 << QVariant("65534") << edit << true << 0xFFFE;
    QTest::newRow("source 65535") << 1 << QVariant("65535") << edit << false << 0x41;
    QTest::newRow("source U+FFFF") << 1 << QVariant("U+FFFF") << edit << false << 0x41;
    QTest::newRow("source word") << 1 << QVariant("A") << edit << false << 0x41;
    QTest::newRow("source non-Latin") << 1 << QVariant(QString(QChar(0x661))) << edit << false << 0x41;
    QTest::newRow("source empty") << 1 << QVariant("") << edit << true << -1;
    // The glyph column takes exactly one character, or an empty text to remove the entry. The
    // destination column and the display role refuse any edit.
    QTest::newRow("glyph one") << 2 << QVariant(QString(QChar(0x410))) << edit << true << 0x410;
    QTest::newRow("glyph empty") << 2 << QVariant("") << edit << true << -1;
    QTest::newRow("glyph two") << 2 << QVariant("ab") << edit << false << 0x41;
    QTest::newRow("dest") << 0 << QVariant("66") << edit << false << 0x41;
    QTest::newRow("display role") << 1 << QVariant("66") << int(Qt::DisplayRole) << false << 0x41;
}

void TestCharMap::modelSetData()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(bool, accepted);
    QFETCH(int, source);

    CharacterMap map;
    CharacterMapModel model(&map);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const int row = map.map.keys().indexOf(QChar(0x41));

    QCOMPARE(model.setData(model.index(row, column), value, role), accepted);
    // Each accepted edit resets the model once, and a refused one not at all.
    QCOMPARE(resets.size(), accepted ? 1 : 0);
    if (source < 0) {
        QVERIFY(!map.map.contains(QChar(0x41)));
        // Removing the entry for 0x41 leaves 192 rows.
        QCOMPARE(model.rowCount(), 192);
    } else {
        QCOMPARE(map.map.value(QChar(0x41)), QChar(source));
        QCOMPARE(model.rowCount(), 193);
        QCOMPARE(model.data(model.index(row, 2)).toString(), QString(QChar(source)));
    }
    // An edit past the last row is refused.
    QVERIFY(!model.setData(model.index(193, 1), QStringLiteral("65")));
}

QTEST_MAIN(TestCharMap)
#include "tst_charmap.moc"
