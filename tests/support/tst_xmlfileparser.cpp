// The XML reader base: token filtering, element text, typed attributes,
// skipping, and error texts with file, line and column.
#include "forked_child.h"
#include "special_file.h"
#include "xml_file_parser.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestXmlFileParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readNextSkipsCommentsAndLayout();
    void readCharacters_data();
    void readCharacters();
    void attributes_data();
    void attributes();
    void skipElementDepth_data();
    void skipElementDepth();
    void ignoreElementSkipsContent();
    void expectStartElementDoesNotMove();
    void firstErrorSurvives();
    void errorTexts_data();
    void errorTexts();
    void missingFile();
    void refusedFiles_data();
    void refusedFiles();
    void traceWritesTokens();

private:
    // Writes `content` to a fresh file and opens it, standing on the root's start.
    QString fixture(const QByteArray &content);
    bool openAtRoot(XmlFileParser &parser, const QByteArray &content);

    QTemporaryDir dir;
    int count = 0;
};

void TestXmlFileParser::initTestCase()
{
    QVERIFY(dir.isValid());
}

QString TestXmlFileParser::fixture(const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("f%1.xml").arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

bool TestXmlFileParser::openAtRoot(XmlFileParser &parser, const QByteArray &content)
{
    if (!parser.openFile(fixture(content)))
        return false;
    while (!parser.atEnd() && parser.readNext() != QXmlStreamReader::StartElement) {
    }
    return parser.tokenType() == QXmlStreamReader::StartElement;
}

void TestXmlFileParser::readNextSkipsCommentsAndLayout()
{
    XmlFileParser parser;
    QVERIFY(parser.openFile(fixture("<?xml version=\"1.0\"?>\n<!-- head -->\n<root>\n  <?pi data?>\n"
                                    "  <!-- c -->\n  <a>text</a>\n  <b/>\n</root>\n<!-- tail -->\n")));
    QStringList seen;
    for (;;) {
        const auto type = parser.readNext();
        if (type == QXmlStreamReader::Invalid || type == QXmlStreamReader::NoToken)
            break;
        QString entry = parser.tokenString();
        if (type == QXmlStreamReader::StartElement || type == QXmlStreamReader::EndElement)
            entry += QLatin1Char(':') + parser.name();
        if (type == QXmlStreamReader::Characters)
            entry += QLatin1Char(':') + parser.text();
        seen << entry;
        if (type == QXmlStreamReader::EndDocument)
            break;
    }
    QCOMPARE(seen, QStringList({ "StartDocument", "StartElement:root", "StartElement:a", "Characters:text",
                                 "EndElement:a", "StartElement:b", "EndElement:b", "EndElement:root",
                                 "EndDocument" }));
}

void TestXmlFileParser::readCharacters_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty tag") << QByteArray("<a/>") << "" << "";
    QTest::newRow("empty pair") << QByteArray("<a></a>") << "" << "";
    QTest::newRow("spaces kept") << QByteArray("<a>   </a>") << "   " << "";
    QTest::newRow("text") << QByteArray("<a> x &amp; y </a>") << " x &amp; y " << "";
    QTest::newRow("comment after text") << QByteArray("<a>x<!-- c --></a>") << "x" << "";
    QTest::newRow("child element") << QByteArray("<a><b/></a>") << ""
                                   << "(<b>) Characters for a element expected.";
    QTest::newRow("comment first") << QByteArray("<a><!-- c -->x</a>") << ""
                                   << "(Comment) Characters for a element expected.";
    QTest::newRow("text then child") << QByteArray("<a>x<b/></a>") << ""
                                     << "(<b>) End of a element expected.";
    // A syntax error inside the text keeps the stream reader's own message.
    QTest::newRow("undeclared entity") << QByteArray("<a>x &bogus; y</a>") << ""
                                       << "Entity 'bogus' not declared.";
    QTest::newRow("unclosed") << QByteArray("<a>x") << "" << "Premature end of document.";
}

void TestXmlFileParser::readCharacters()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    QFETCH(QString, error);

    XmlFileParser parser;
    QVERIFY(openAtRoot(parser, xml));
    // The stream reader resolves the entity; the expected text is written raw.
    QCOMPARE(parser.readCharacters(), QString(text).replace(QLatin1String("&amp;"), QLatin1String("&")));
    if (error.isEmpty()) {
        QVERIFY2(!parser.hasError(), qPrintable(parser.errorString()));
        QCOMPARE(parser.tokenType(), QXmlStreamReader::EndElement);
        QCOMPARE(parser.name().toString(), QStringLiteral("a"));
    } else {
        QVERIFY(parser.hasError());
        QVERIFY2(parser.errorString().endsWith(QLatin1String(":\n  ") + error), qPrintable(parser.errorString()));
    }
}

void TestXmlFileParser::attributes_data()
{
    QTest::addColumn<QByteArray>("value");      // attribute text; "-" for absent
    QTest::addColumn<int>("tristate");
    QTest::addColumn<int>("boolean");            // with default true; -1 for error
    QTest::addColumn<QString>("tristateError");

    QTest::newRow("absent") << QByteArray("-") << -1 << 1 << "";
    QTest::newRow("empty") << QByteArray("") << -1 << 1 << "";
    QTest::newRow("Yes") << QByteArray("Yes") << 1 << 1 << "";
    QTest::newRow("TRUE") << QByteArray("TRUE") << 1 << 1 << "";
    QTest::newRow("1") << QByteArray("1") << 1 << 1 << "";
    QTest::newRow("No") << QByteArray("No") << 0 << 0 << "";
    QTest::newRow("FALSE") << QByteArray("FALSE") << 0 << 0 << "";
    QTest::newRow("0") << QByteArray("0") << 0 << 0 << "";
    QTest::newRow("2") << QByteArray("2") << -1 << -1 << "Expected \"flag\" to be a boolean attribute, but got \"2\"";
    QTest::newRow("On") << QByteArray("On") << -1 << -1 << "Expected \"flag\" to be a boolean attribute, but got \"on\"";
    QTest::newRow("blank") << QByteArray(" true") << -1 << -1
                           << "Expected \"flag\" to be a boolean attribute, but got \" true\"";
}

void TestXmlFileParser::attributes()
{
    QFETCH(QByteArray, value);
    QFETCH(int, tristate);
    QFETCH(int, boolean);
    QFETCH(QString, tristateError);

    const QByteArray xml = value == "-" ? QByteArray("<Target/>")
                                        : "<Target flag=\"" + value + "\"/>";
    {
        XmlFileParser parser;
        QVERIFY(openAtRoot(parser, xml));
        QCOMPARE(parser.tristateAttribute("flag"), tristate);
        QCOMPARE(parser.hasError(), !tristateError.isEmpty());
        if (!tristateError.isEmpty())
            QVERIFY2(parser.errorString().endsWith(QLatin1String(":\n  (<Target>) ") + tristateError),
                     qPrintable(parser.errorString()));
    }
    {
        XmlFileParser parser;
        QVERIFY(openAtRoot(parser, xml));
        const bool result = parser.boolAttribute("flag", true);
        if (boolean < 0) {
            QVERIFY(result);  // the default
            QVERIFY(parser.errorString().contains(QLatin1String("Expected \"flag\" to be a bool, but got \"")
                                                  + QString::fromLatin1(value).toLower() + QLatin1Char('"')));
        } else {
            QCOMPARE(result, boolean == 1);
            QVERIFY(!parser.hasError());
        }
    }
}

void TestXmlFileParser::skipElementDepth_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("ok");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("20") << 20 << true;
    QTest::newRow("21") << 21 << false;
}

void TestXmlFileParser::skipElementDepth()
{
    QFETCH(int, levels);
    QFETCH(bool, ok);

    QByteArray xml = "<root>";
    for (int i = 0; i < levels; ++i)
        xml += "<e a=\"1\">text<!-- c -->";
    for (int i = 0; i < levels; ++i)
        xml += "</e>";
    xml += "<after/></root>";

    XmlFileParser parser;
    QVERIFY(openAtRoot(parser, xml));
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QCOMPARE(parser.skipElement(), ok);
    if (ok) {
        QCOMPARE(parser.tokenType(), QXmlStreamReader::EndElement);
        QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
        QCOMPARE(parser.name().toString(), QStringLiteral("after"));
        // The depth is back to 0: the same limit holds again.
        QCOMPARE(parser.skipElement(), true);
    } else {
        QVERIFY(parser.errorString().endsWith(QLatin1String("(<e>) File too deeply nested")));
        // A document read next through the same parser starts from depth 0.
        QByteArray twenty = "<root>";
        for (int i = 0; i < 20; ++i)
            twenty += "<e>";
        for (int i = 0; i < 20; ++i)
            twenty += "</e>";
        twenty += "</root>";
        QBuffer buffer(&twenty);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        parser.setDevice(&buffer);
        QCOMPARE(parser.readNext(), QXmlStreamReader::StartDocument);
        QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
        QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
        QVERIFY(parser.skipElement());
        parser.setDevice(nullptr);
    }
}

void TestXmlFileParser::ignoreElementSkipsContent()
{
    XmlFileParser parser;
    QVERIFY(openAtRoot(parser, "<root><unknown><x>1</x></unknown><known/></root>"));
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QTest::ignoreMessage(QtDebugMsg, "[Debug] <unknown> element ignored");
    QVERIFY(parser.ignoreElement());
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QCOMPARE(parser.name().toString(), QStringLiteral("known"));
}

void TestXmlFileParser::expectStartElementDoesNotMove()
{
    XmlFileParser parser;
    QVERIFY(openAtRoot(parser, "<root><child/></root>"));
    QVERIFY(parser.expectStartElement("root"));
    QVERIFY(parser.expectStartElement("root"));
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QVERIFY(parser.expectNextEndElement("child"));
    QVERIFY(parser.expectNextEndElement("root"));
    QVERIFY(!parser.hasError());
}

void TestXmlFileParser::firstErrorSurvives()
{
    XmlFileParser parser;
    QVERIFY(openAtRoot(parser, "<root><child/></root>"));
    QVERIFY(!parser.expectStartElement("Project"));
    const QString first = parser.errorString();
    QVERIFY2(first.endsWith(QLatin1String(":\n  (<root>) <Project> expected.")), qPrintable(first));
    QVERIFY(!parser.expectNextEndElement("root"));
    QCOMPARE(parser.errorString(), first);
    QCOMPARE(parser.readNext(), QXmlStreamReader::Invalid);
}

void TestXmlFileParser::errorTexts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tail");    // the whole text after the file name

    QTest::newRow("bad int") << QByteArray("<root>\n  <Target Count=\"12x\"/>\n</root>")
                             << ", Line 2, Column 23:\n  (<Target>) Expected \"Count\" to be a number, but got \"12x\"";
    QTest::newRow("bad bool") << QByteArray("<root>\n<Target Enabled=\"Maybe\"/></root>")
                              << ", Line 2, Column 25:\n  (<Target>) Expected \"Enabled\" to be a bool, but got \"maybe\"";
    QTest::newRow("wrong end") << QByteArray("<root>\n<Target/>\n<Other/></root>")
                               << ", Line 3, Column 8:\n  (<Other>) End of <root> expected.";
    // A syntax error keeps the stream reader's own message.
    QTest::newRow("syntax") << QByteArray("<root>\n<Target>\n</root>")
                            << ", Line 3, Column 7:\n  Opening and ending tag mismatch.";
}

void TestXmlFileParser::errorTexts()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tail);

    // A small reader in the way the file readers use the base.
    XmlFileParser parser;
    const QString path = fixture(xml);
    QVERIFY(parser.openFile(path));
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartDocument);
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QVERIFY(parser.expectStartElement("root"));
    bool ok = parser.readNext() == QXmlStreamReader::StartElement && parser.expectStartElement("Target");
    if (ok) {
        QCOMPARE(parser.intAttribute("Count", -1), parser.hasError() ? -1 : -1);
        parser.boolAttribute("Enabled", false);
        ok = !parser.hasError() && parser.expectNextEndElement("Target") && parser.expectNextEndElement("root");
    }
    QVERIFY(!ok);
    QCOMPARE(parser.errorString(), QStringLiteral("Error reading ") + path + tail);
}

void TestXmlFileParser::missingFile()
{
    XmlFileParser parser;
    const QString path = dir.filePath(QStringLiteral("missing.xml"));
    QVERIFY(!parser.openFile(path));
    QVERIFY(parser.hasError());
    QCOMPARE(parser.errorString(), QStringLiteral("Error reading , Line 1, Column 0:\n  (NoToken) Failed to open input file ")
                                       + path + QLatin1Char('.'));
    QVERIFY(parser.fileName().isEmpty());
}

void TestXmlFileParser::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("named pipe") << "pipe" << "not a regular file";
    QTest::newRow("device") << "device" << "not a regular file";
    QTest::newRow("folder") << "folder" << "not a regular file";
    QTest::newRow("above the limit") << "large" << "larger than 16MB";
}

// Only a regular file of a size a real one may have is opened: a pipe would
// block the reader until a writer came, a device might never end. The open
// runs in a child, so that a reader that blocks fails the test in time.
void TestXmlFileParser::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = dir.filePath(kind);
    if (kind == QLatin1String("pipe")) {
        VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    } else if (kind == QLatin1String("device")) {
        VZ_SPECIAL_FILE(path, SpecialFiles::Endless);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        VZ_SPECIAL_FILE(path, SpecialFiles::Oversized, XmlFileParser::MaxFileSize + 1);
        // Exactly the limit still opens.
        const QString limit = path + QStringLiteral(".limit");
        VZ_SPECIAL_FILE(limit, SpecialFiles::Oversized, XmlFileParser::MaxFileSize);
        XmlFileParser parser;
        QVERIFY(parser.openFile(limit));
    }

    TestChild::Forked child;
    QVERIFY(child.start([&](QByteArray *text) {
        XmlFileParser parser;
        const bool opened = parser.openFile(path);
        *text = parser.errorString().toUtf8();
        return opened ? 1 : 0;
    }));
    QCOMPARE(child.finish(20000), 0);
    QCOMPARE(QString::fromUtf8(child.text()), QStringLiteral("Error reading , Line 1, Column 0:\n  (NoToken) Failed to open input file ")
                                                 + path + QStringLiteral(": ") + reason + QLatin1Char('.'));
}

void TestXmlFileParser::traceWritesTokens()
{
    XmlFileParser parser;
    QVERIFY(parser.openFile(fixture("<a>x</a>")));
    parser.setTrace(true);
    QTest::ignoreMessage(QtDebugMsg, "tt=StartDocument name=\"\" text=\"\"");
    QTest::ignoreMessage(QtDebugMsg, "tt=StartElement name=\"a\" text=\"\"");
    QTest::ignoreMessage(QtDebugMsg, "tt=Characters name=\"\" text=\"x\"");
    QTest::ignoreMessage(QtDebugMsg, "tt=EndElement name=\"a\" text=\"\"");
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartDocument);
    QCOMPARE(parser.readNext(), QXmlStreamReader::StartElement);
    QCOMPARE(parser.readCharacters(), QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestXmlFileParser)
#include "tst_xmlfileparser.moc"
