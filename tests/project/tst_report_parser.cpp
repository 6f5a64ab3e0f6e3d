/*
 * Tests TranslationReportParser by writing XML report text into numbered files in a temporary
 * folder and parsing each file with a fresh parser. The reads rows check the whole list of
 * records, which describe flattens to one line per record, so each row is a single string
 * comparison. The errors rows check the exact error text with its line and column, and how many
 * records were kept before the failure. The last two tests cover an unreadable path and a second
 * parse on the same parser, which must not carry over anything from the first.
 */
#include "report_parser.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

// The default root carries sourcelanguage="en", which each source without its own attribute takes
// on, as in "a.ts: en->de"; the second argument swaps in another root line.
QByteArray report(const QByteArray &content, const QByteArray &root = "<TSREPORT sourcelanguage=\"en\">")
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT>\n" + root + "\n" + content + "\n</TSREPORT>\n";
}

// An empty list joins to an empty string, which is what the "no sources" row expects.
QString describe(const QList<TranslationReport> &reports)
{
    QStringList lines;
    for (const TranslationReport &r : reports)
        lines << QStringLiteral("%1: %2->%3: %4 total, %5 unfinished, %6 obsolete")
                     .arg(r.fileName, r.sourceLanguage, r.language)
                     .arg(r.total).arg(r.unfinished).arg(r.obsolete);
    return lines.join(QLatin1Char('\n'));
}

// Discards every Qt message; reads installs it only around parse, so output the parser writes for
// the odd rows does not fill the test log.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

class TestReportParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void reads_data();
    void reads();
    void errors_data();
    void errors();
    void missingFile();
    void secondParseStartsEmpty();

private:
    QString write(const QByteArray &data);

    // files counts the writes so each one gets a fresh name in the same folder.
    QTemporaryDir dir{tempBase("report")};
    int files = 0;
};

QString TestReportParser::write(const QByteArray &data)
{
    // The pre-increment makes names r1.xml, r2.xml and so on, so the two files in
    // secondParseStartsEmpty never overwrite each other.
    const QString name = dir.filePath(QStringLiteral("r%1.xml").arg(++files));
    writeAll(name, data);
    return name;
}

void TestReportParser::reads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("records");

    // Records come out in file order and duplicates are kept; the repeated a.ts without stats gets
    // all counts 0, and 4294967295 shows that total holds the full unsigned 32-bit range.
    QTest::newRow("three sources in order")
        << report("<source filename=\"a.ts\" language=\"de\"><stats total=\"10\" unfinished=\"2\" obsolete=\"1\"/></source>"
                  "<source filename=\"b.ts\" language=\"fr\" sourcelanguage=\"en_GB\"><stats total=\"4294967295\" unfinished=\"0\" obsolete=\"0\"/></source>"
                  "<source filename=\"a.ts\" language=\"de\"/>")
        << "a.ts: en->de: 10 total, 2 unfinished, 1 obsolete\n"
           "b.ts: en_GB->fr: 4294967295 total, 0 unfinished, 0 obsolete\n"
           "a.ts: en->de: 0 total, 0 unfinished, 0 obsolete";
    QTest::newRow("no sources") << report("") << "";
    QTest::newRow("root without source language")
        << report("<source filename=\"a.ts\" language=\"de\"/>", "<TSREPORT>")
        << "a.ts: ->de: 0 total, 0 unfinished, 0 obsolete";
    // A source without language gives an empty target, shown as "en->"; "many" and "-1" both read
    // as 0.
    QTest::newRow("counts that are no numbers")
        << report("<source filename=\"a\"><stats total=\"many\" unfinished=\"-1\" obsolete=\" 3\"/></source>") // Qt's number reading allows blanks
        << "a: en->: 0 total, 0 unfinished, 3 obsolete";
    // The later stats replaces the earlier one whole: total drops back to 0 instead of keeping 1.
    QTest::newRow("second stats overwrites")
        << report("<source filename=\"a\"><stats total=\"1\"/><stats unfinished=\"2\"/></source>")
        << "a: en->: 0 total, 2 unfinished, 0 obsolete";
    QTest::newRow("unknown elements skipped whole")
        << report("<other><x><y/></x></other><source filename=\"a\"><extra><z/></extra>"
                  "<stats total=\"5\"/></source>")
        << "a: en->: 5 total, 0 unfinished, 0 obsolete";
    // Whitespace, including a line break, is accepted between DOCTYPE and the name, unlike a blank
    // after the name, which the errors row "blank before bracket" refuses.
    QTest::newRow("doctype with a line break")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE\n   TSREPORT>\n<TSREPORT/>\n") << "";
}

void TestReportParser::reads()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, records);

    TranslationReportParser parser;
    // The old handler is restored before QVERIFY2, because a failing check returns at once and
    // would leave quiet installed for later tests.
    QtMessageHandler old = qInstallMessageHandler(quiet);
    const bool ok = parser.parse(write(data));
    qInstallMessageHandler(old);
    QVERIFY2(ok, qPrintable(parser.errorString()));
    QCOMPARE(describe(parser.reports), records);
}

void TestReportParser::errors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("records");

    const QString notReport = QStringLiteral("This doesn't look like a translation report file.");
    // records defaults to 0; only "stats with child" keeps a finished source before the failure.
    auto row = [](const char *name, const QByteArray &data, int line, int column,
                  const QString &message, int records = 0) {
        QTest::newRow(name) << data << line << column << message << records;
    };
    row("empty file", "", 1, 0, "(Invalid) This doesn't look like an XML file.");
    // The part in brackets names the token the reader stood on when it failed: an element in angle
    // brackets, DTD, Characters or Invalid.
    row("no doctype", "<?xml version=\"1.0\"?>\n<TSREPORT/>\n", 2, 11, "(<TSREPORT>) " + notReport);
    row("other doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE TS>\n<TSREPORT/>\n", 2, 13, "(DTD) " + notReport);
    row("blank before bracket", "<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT >\n<TSREPORT/>\n", 2, 20,
        "(DTD) " + notReport);
    row("other root", "<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT>\n<TS/>\n", 3, 5, "(<TS>) " + notReport);
    row("text in root", report("text"), 5, 1, "(Characters) Element expected.");
    row("text in source", report("<source filename=\"a\">x</source>"), 4, 23, "(Characters) Element expected.");
    // Source "a" is complete before the failing <x/> inside the stats of "b", so one record
    // survives.
    row("stats with child",
        report("<source filename=\"a\"/><source filename=\"b\"><stats total=\"1\"><x/></stats></source>"), 4, 64,
        "(<x>) End of <stats> element expected.", 1);
    row("stats with text", report("<source filename=\"a\"><stats>1</stats></source>"), 4, 30,
        "(Characters) End of <stats> element expected.");
    row("content after root", report("") + "<x/>", 6, 4, "(Invalid) End of document expected");
    row("broken XML", report("<source filename=\"a\"></sauce>"), 4, 29, "(Invalid) Element expected.");
}

void TestReportParser::errors()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    QFETCH(int, records);

    const QString file = write(data);
    TranslationReportParser parser;
    QVERIFY(!parser.parse(file));
    // The expected text puts the file path, line and column before the bracketed message, indented
    // by two blanks on its own line.
    QCOMPARE(parser.errorString(), QStringLiteral("Error reading %1, Line %2, Column %3:\n  %4")
                                       .arg(file).arg(line).arg(column).arg(message));
    QCOMPARE(parser.reports.size(), records);
}

void TestReportParser::missingFile()
{
    TranslationReportParser parser;
    QVERIFY(!parser.parse(dir.filePath(QStringLiteral("missing.xml"))));
    // Only the ending is compared, since the start of the text carries the file path.
    QVERIFY2(parser.errorString().endsWith(QStringLiteral(") No such file or directory")),
             qPrintable(parser.errorString()));
}

void TestReportParser::secondParseStartsEmpty()
{
    TranslationReportParser parser;
    QVERIFY(parser.parse(write(report("<source filename=\"a\"/>"))));
    QCOMPARE(parser.sourceLanguage, QStringLiteral("en"));
    QCOMPARE(parser.reports.size(), 1);
    // The second root has no sourcelanguage, so an empty sourceLanguage shows the field was reset,
    // not kept from the first parse.
    QVERIFY(parser.parse(write(report("", "<TSREPORT>"))));
    QVERIFY(parser.sourceLanguage.isEmpty());
    QVERIFY(parser.reports.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportParser)
#include "tst_report_parser.moc"
