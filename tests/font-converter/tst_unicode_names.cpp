// The compiled-in character names: lookups, the table's shape, and that the
// committed table is what the generator makes of the Unicode data files.
#include "unicode-lut.h"

#include "child_process.h"
#include "requirement.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

// Three independent checks on unicode_name(): chosen code points against expected names, counts
// over the whole table for U+0000 to U+FFFF, and a byte-for-byte rerun of the generator script
// against the committed table source.
class TestUnicodeNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void tableShape();
    void generatorReproducesTable();
};

void TestUnicodeNames::names_data()
{
    QTest::addColumn<uint>("codepoint");
    QTest::addColumn<QString>("name");   // null: no name

    // Rows sit on both sides of range edges, so an off-by-one shows up as a wrong row. For
    // example, U+4DB5 is named but U+4DB6 is not, and U+9FA5 is named but U+9FA6 is not. U+10000
    // and 0xFFFFFFFF check that values past U+FFFF give no name.
    const struct { uint cp; const char *name; } rows[] = {
        { 0x0000, "Null" },
        { 0x0001, "Start of heading" },
        { 0x0009, "Character tabulation" },
        { 0x000A, "Line feed (lf)" },
        { 0x007F, "Delete" },
        { 0x0080, nullptr },
        { 0x0081, nullptr },
        { 0x0084, nullptr },
        { 0x0085, "Next line (nel)" },
        { 0x0099, nullptr },
        { 0x009F, "Application program command" },
        { 0x0041, "Latin capital letter A" },
        { 0x0061, "Latin small letter a" },
        { 0x00C4, "Latin capital letter A with diaeresis" },
        { 0x00C6, "Latin capital letter Ae" },
        { 0x0391, "Greek capital letter Alpha" },
        { 0x03B1, "Greek small letter alpha" },
        { 0x0410, "Cyrillic capital letter A" },
        { 0x10A0, "Georgian capital letter An" },
        { 0x24B6, "Circled latin capital letter A" },
        { 0xFF21, "Fullwidth latin capital letter A" },
        { 0x0262, "Latin letter small capital G" },
        { 0x1E9E, "Latin capital letter sharp S" },
        { 0x2C00, "Glagolitic capital letter azu" },
        { 0xA640, "Cyrillic capital letter zemlya" },
        { 0xA7AA, "Latin capital letter h with hook" },
        { 0x10C7, "Georgian capital letter yn" },
        { 0x0531, "Armenian capital letter ayb" },
        { 0xF900, "Cjk compatibility ideograph-f900" },
        { 0xFE0F, "Variation selector-16" },
        { 0x28FF, "Braille pattern dots-12345678" },
        { 0x20AC, "Euro sign" },
        { 0x20BA, "Turkish lira sign" },
        { 0x061C, nullptr },                       // newer than the table
        { 0x3400, "Cjk ideograph extension a" },
        { 0x4DB5, "Cjk ideograph extension a" },
        { 0x4DB6, nullptr },
        { 0x4E00, "Cjk ideograph" },
        { 0x9FA5, "Cjk ideograph" },
        { 0x9FA6, nullptr },
        { 0x9FCC, nullptr },
        { 0xAC01, "Hangul syllable" },
        { 0xD7A3, "Hangul syllable" },
        { 0xD800, "Non private use high surrogate" },
        { 0xDB80, "Private use high surrogate" },
        { 0xDFFF, "Low surrogate" },
        { 0xE000, "Private use" },
        { 0xF8FF, "Private use" },
        { 0x09E4, "<reserved>" },
        { 0x2073, "<reserved>" },
        { 0xFDD0, nullptr },
        { 0xFFFD, "Replacement character" },
        { 0xFFFE, nullptr },
        { 0xFFFF, nullptr },
        { 0x10000, nullptr },
        { 0xFFFFFFFFu, nullptr },
    };
    // The row tag is the code point in at least four hex digits, for example "U+00C4" or
    // "U+10000". A nullptr name becomes a null QString, which names() reads as "expect no name".
    for (const auto &row : rows)
        QTest::addRow("U+%04X", row.cp) << row.cp << (row.name ? QString::fromLatin1(row.name) : QString());
}

void TestUnicodeNames::names()
{
    QFETCH(uint, codepoint);
    QFETCH(QString, name);
    const char *found = unicode_name(codepoint);
    // When no name is expected, the pointer itself is compared, so any returned string fails the
    // row, even an empty one.
    if (name.isNull())
        QCOMPARE(found, static_cast<const char *>(nullptr));
    else
        QCOMPARE(QString::fromLatin1(found), name);
}

// Every code point's entry, counted: set entries, and distinct strings when
// equal names share one.
void TestUnicodeNames::tableShape()
{
    int set = 0;
    // Pointers and contents are collected apart. If the sizes match, no two separate strings hold
    // the same text, so equal names share storage.
    QSet<const char *> strings;
    QSet<QByteArray> texts;
    // Only code points up to U+FFFF are walked, so the counts below cover that range alone.
    for (uint cp = 0; cp < 0x10000; ++cp) {
        const char *name = unicode_name(cp);
        if (!name)
            continue;
        ++set;
        strings.insert(name);
        texts.insert(QByteArray(name));
        // Each byte must be a plain space or above 0x20, so tabs and control bytes fail. Where
        // char is signed, bytes of 0x80 and above are negative and fail too.
        for (const char *p = name; *p; ++p)
            QVERIFY2(*p > 0x20 || *p == ' ', qPrintable(QString::number(cp, 16)));
    }
    // Exact totals: any change to the data or the generator that adds, drops or merges entries
    // changes one of them.
    QCOMPARE(set, 63147);
    QCOMPARE(strings.size(), 16033);
    QCOMPARE(texts.size(), strings.size());
}

void TestUnicodeNames::generatorReproducesTable()
{
    const QString data = QStringLiteral("/usr/share/unicode");
    bool files = true;
    // All three data files must be present. The && stops checking after the first missing one.
    for (const char *file : { "NamesList.txt", "UnicodeData.txt", "DerivedAge.txt" })
        files = files && QFile::exists(data + QLatin1Char('/') + QLatin1String(file));
    VZ_REQUIRE_PROGRAM(files, "The Unicode data (package unicode-data)");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    VZ_REQUIRE_PROGRAM(!python.isEmpty(), "python3");

    const QString dir = QStringLiteral(VZ_SOURCE_DIR "/font-converter/");
    // The generator reads the data folder given by --data. Its standard output is the table
    // source, and its stderr becomes the failure message.
    const TestChild::Run run = TestChild::run(python, { dir + QStringLiteral("gen_unicode_lut.py"),
                                                        QStringLiteral("--data"), data });
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QFile committed(dir + QStringLiteral("unicode-lut-table.cpp"));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    const QByteArray expected = committed.readAll();
    // Sizes are compared first, so a mismatch prints two lengths instead of a bare false.
    QCOMPARE(run.out.size(), expected.size());
    QVERIFY(run.out == expected);
}

QTEST_GUILESS_MAIN(TestUnicodeNames)
#include "tst_unicode_names.moc"
